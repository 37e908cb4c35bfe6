#pragma once

#include "framework/playback/TrackSource.h"

/// A track as it is heard, in stereo: with its envelopes, effects, placement, volume and muting.
///
/// Each pull sees the track as it is at that moment, and runs the track's own effects, so this is for
/// playing, by one player at a time. To render a track, use `ZVTrackVolumeReader`.
class ZVTrackReader final : public TrackSource {
public:
    ZVTrackReader(ReadableTrackPtr track, Frame start, Frame end);
    static std::shared_ptr<ZVTrackReader> readTrack(ReadableTrackPtr track, Frame start, Frame end);

    const ReadableTrackPtr& track() const { return track_; }

    // These two on any thread.

    /// Silences this reader even though the track is not muted.
    void setMute(bool mute) { mute_ = mute; }
    /// The channels of a stereo sound to play: bit 0 for the left, bit 1 for the right.
    void setMask(unsigned mask) { mask_ = mask; }

    DKStreamDescription format() const override { return format_; }
    Frame retrieveData(AudioBlock block) override;

private:
    const ReadableTrackPtr track_;
    const DKStreamDescription format_;
    std::atomic<bool> mute_ = false;
    std::atomic<unsigned> mask_ = ~0u;
};
