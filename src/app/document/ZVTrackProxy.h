#pragma once

#include "framework/model/ReadableTrack.h"

/// The frames start..end of a sound, counted from 0. Shares the samples; copies nothing.
class ZVSoundProxy final : public ReadableSound {
public:
    ZVSoundProxy(const SoundData& data, Frame start, Frame end);

    SoundData data() const override { return data_; }
    Frame start() const { return start_; }
    Frame end() const { return end_; }

private:
    SoundData data_;
    Frame start_;
    Frame end_;
};

/// A track as far as it lies in the document frames start..end, for writing a range as if it were a
/// whole document: its sound, gaps and envelopes counted from the range's start, its offset from there.
/// Any thread, over a snapshot of the track. The writer never sees the track's own marker list.
class ZVTrackProxy final : public ReadableTrack {
public:
    ZVTrackProxy(ReadableTrackPtr track, Frame start, Frame end);

    const ReadableSound& sound() const override { return sound_; }
    Frame offset() const override;
    QVariantMap metadataObjects() const override { return metadata_; }
    Gaps gaps() const override;
    Envelopes envelopes() const override;
    TrackEffects effects() const override { return track_->effects(); }

private:
    ReadableTrackPtr track_;
    Frame start_;
    ZVSoundProxy sound_;
    QVariantMap metadata_;
};
