#pragma once

#include "framework/playback/TrackSource.h"

/// A track with its envelopes and volume, as it was when the reader was made: for saving and rendering.
///
/// It ignores muting, and has the sound's own channels, so a mono track is neither panned nor placed unless
/// it is forced to stereo. Where nothing changes the samples they pass exactly, and keep their sample type.
class ZVTrackVolumeReader final : public TrackSource {
public:
    ZVTrackVolumeReader(const ReadableTrack& track, Frame start, Frame end, bool forceStereo = false);

    /// A range of document frames.
    static std::shared_ptr<ZVTrackVolumeReader> readTrack(const ReadableTrack& track, Frame start, Frame end,
                                                          bool forceStereo = false);
    /// From the sound's first frame to its last.
    static std::shared_ptr<ZVTrackVolumeReader> readTrack(const ReadableTrack& track);

    // These two change the format, so they come before the reader is handed on.

    /// In place of the track's own volume.
    void setVolume(float gain) { state_.volume = gain; }
    /// Renders through copies of the track's effects, so the track may play meanwhile.
    void setApplyEffects(bool apply);

    DKStreamDescription format() const override;
    Frame retrieveData(AudioBlock block) override { return render(state_, block); }

private:
    TrackState state_;
    const TrackEffects trackEffects_;
    const bool forceStereo_;
};
