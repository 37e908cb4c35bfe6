#pragma once

#include "app/recording/InputDescription.h"

#include <vector>

/// The inputs that are no device of the sound server, in the order in which they are offered: what other
/// applications play, then the playback of open documents.
std::vector<InputDescription> otherInputList();
