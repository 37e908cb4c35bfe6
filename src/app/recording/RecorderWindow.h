#pragma once

#include "framework/model/ZVTrack.h"

/// Opens a new standalone recorder window, which records from a chosen input into a file or a new
/// document.
void showRecorderWindow();

/// Closes every recorder window as its close box would, asking about an unsaved take; false when one
/// stays open because the person kept the take.
bool closeRecorderWindows();

/// Whether a recorder window is open, which may hold a take that is not saved.
bool recorderWindowsOpen();

/// Whether a recorder window is recording or holds a take that was neither saved nor opened.
bool recorderHoldsUnsavedTake();

/// The tracks of each take in a recorder window that was neither saved nor opened; a take that is still
/// recording is stopped first.
std::vector<Tracks> unsavedTakes();
