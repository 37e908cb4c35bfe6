#pragma once

#include "framework/model/ZVTrack.h"

#include <optional>

class ZVSoundDocument;

/// The placement codes of the tracks that splitting a track of that code makes, channel by channel:
/// left and right of an ordinary track are 0 and 1, of another 2 and 4; further channels get none.
std::vector<std::optional<int>> splitPlacementCodes(std::optional<int> code, int channels);

/// One mono track for each channel, each with the track's offset, envelopes and metadata. The caller
/// holds the access.
Tracks splitIntoChannels(const ZVTrack& track, ZVProcessing& task);

/// Replaces a track of several channels by one track for each, as one undo step "Split Track".
void splitTrack(ZVSoundDocument& document, const TrackPtr& track);
