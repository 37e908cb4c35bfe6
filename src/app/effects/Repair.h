#pragma once

#include "framework/model/SoundData.h"
#include "framework/model/ZVSoundSelection.h"

#include <span>

/// Where a stretch of sound best matches a short block, and the gain and offset that fit it there.
struct Match {
    Frame position = 0;
    float gain = 1;
    float offset = 0;
};

/// Fits each window of the search over the block by least squares, with the fit passing through the
/// block's last sample (anchored left) or its first, and prefers gains near ±1. The first of equal ones wins.
Match bestMatch(std::span<const float> block, std::span<const float> search, bool anchoredLeft);

/// Sound for the selection made from the material around it: for each channel chosen (bit 0 the first, bit 1
/// the second), what follows the best match of the frames before the gap, crossfaded into what precedes the
/// best match of the frames after it. The other channel stays as it was. At most two channels.
SoundData interpolate(const SoundData& sound, const ZVSoundSelection& selection, unsigned channelChoice = 3);
