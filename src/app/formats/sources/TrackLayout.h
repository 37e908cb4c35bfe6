#pragma once

#include "framework/model/ZVSoundQuality.h"
#include "framework/model/ZVTrack.h"

/// Which channels of a file make a track, and the speaker placement code that the track gets.
struct TrackLayout {
    int channels = 1;
    int type = 2;
    int first = 0;
    int second = 1;

    bool operator==(const TrackLayout&) const = default;
};

/// Pulls the source to its end on the calling thread, and fills one sound per track, in samples of
/// `bytesPerSample`: each on a thread of its own once the sound outgrows what the tracks' rings hold,
/// else on the calling thread at the end. A file whose samples are stored as the one track of all its
/// channels keeps them goes into it on the calling thread, without decoding. Progress goes to the task; a
/// cancel or a failure stops and awaits all threads before it leaves.
Tracks readIntoTracks(ZVAudioSource& source, const std::vector<TrackLayout>& layouts, int bytesPerSample,
                      ZVProcessing& task);
