#pragma once

#include "app/recording/InputDescription.h"

#include <vector>

/// The inputs that are no device of the sound server, in the order in which they are offered: what other
/// applications play, and the like.
std::vector<InputDescription> otherInputList();
