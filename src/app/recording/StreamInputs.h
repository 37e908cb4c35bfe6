#pragma once

#include "app/recording/InputDescription.h"

#include <vector>

// The playback of open documents as inputs to record from.

/// Whichever document plays: "Current document", id "currentDoc".
InputDescription currentDocumentInput();

/// One for each document that holds sound, named as its window is, with its streamer's identifier in
/// `url`; in the order of the streamers' registry.
std::vector<InputDescription> streamerInputs();

/// The current document, then every document.
std::vector<InputDescription> documentInputList();
