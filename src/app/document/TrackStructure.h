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

struct MergePartner {
    std::size_t index;
    /// The partner stands before the track.
    bool before;
};

/// The neighbour that a track merges with: the next, unless it is the last, or the next has other
/// channels and the one before has the same.
std::optional<MergePartner> mergePartner(const Tracks& tracks, std::size_t index);

/// The channels of the merge of those tracks, in which the master's placement code decides: one when
/// all share the code and it is not below any of their channel counts, else two.
int mergedChannels(const Tracks& tracks, const ZVTrack& master);

/// Mixes the current track with its partner into one track, as one undo step.
void mergeTrack(ZVSoundDocument& document, const TrackPtr& master);

/// Adds an empty track of the current track's rate and sample size, or the first's, with 1 or 2
/// channels; 0 takes the current track's count, as far as 2.
void addEmptyTrack(ZVSoundDocument& document, int channels);

/// The placement code of a track converted to stereo or mono from one of that code.
int convertedPlacementCode(std::optional<int> code, bool stereo);

/// Replaces the track by one of 1 or 2 channels, as one undo step.
void convertTrackChannels(ZVSoundDocument& document, const TrackPtr& track, bool stereo);
