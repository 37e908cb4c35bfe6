#pragma once

/// Opens a new standalone recorder window, which records from a chosen input into a file or a new
/// document.
void showRecorderWindow();

/// Closes every recorder window as its close box would, asking about an unsaved take; false when one
/// stays open because the person kept the take.
bool closeRecorderWindows();

/// Whether a recorder window is open, which may hold a take that is not saved.
bool recorderWindowsOpen();
