#pragma once

#include "framework/model/ZVTrack.h"

/// Delivers a range of a sound from its end towards its start, each frame's channels in their order.
class ZVReverseSoundReader final : public ZVAudioSource {
public:
    ZVReverseSoundReader(SoundData sound, const ZVSoundSelection& range);

    DKStreamDescription format() const override { return sound_.quality().format(); }
    void start() override { position_ = end_; }
    Frame retrieveData(AudioBlock block) override;
    /// Counts from the end: a position moves back towards the start as frames are delivered.
    void jumpTo(Frame position) override { position_ = std::clamp(position, start_, end_); }
    Frame currentPos() const override { return position_; }
    Frame approximateFrames() const override { return end_ - start_; }
    double approximatePos() const override;

private:
    const SoundData sound_;
    const Frame start_;
    const Frame end_;
    Frame position_;
};

/// Plays the effect range of the selection backwards into the track, as one undo step. False for sounds of
/// more than two channels, which it leaves alone. On a worker.
bool reverseTrack(ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task);
