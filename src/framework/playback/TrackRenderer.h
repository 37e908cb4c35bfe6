#pragma once

#include "framework/model/ReadableTrack.h"
#include "framework/playback/Panning.h"

/// What a track sounds like at one moment. A snapshot; cheap.
struct TrackState {
    /// With the track's volume, but neither muted nor with effects.
    explicit TrackState(const ReadableTrack& track);

    SoundData data;
    Frame offset;
    Envelopes envelopes;
    std::optional<int> placementCode;
    float volume;
    TrackEffects effects;
    /// The channels of a stereo sound that are heard: bit 0 for the left, bit 1 for the right.
    unsigned mask = ~0u;
};

/// Turns a track into samples: its volume envelope, then its effects, then panning, placement and volume.
/// Each step that would change nothing is skipped. The output is aligned with the track, whatever the
/// effects' latency.
class TrackRenderer {
public:
    /// A format with other channels than the sound's is stereo.
    void render(const TrackState& track, const DKStreamDescription& format, Frame position, AudioBlock block);

    /// The next block does not follow on the last.
    void reset() { continuous_ = false; }

    /// Whether rendering to that many channels leaves every sample on the sound's grid.
    static bool isTransparent(const TrackState& track, int channels);

private:
    void prepareEffects(const TrackState& track, const DKStreamDescription& format, Frame position);
    void renderThroughEffects(const TrackState& track, Frame position, AudioBlock block);
    void readSound(const SoundData& data, Frame frame, AudioBlock block);
    void applyPanning(const ZVVolumeList& pannings, Frame frame, AudioBlock block);
    void applyLevels(StereoGain levels, AudioBlock block);
    std::span<float> valuesOf(const ZVVolumeList& envelope, Frame frame, Frame frames);

    bool continuous_ = false;
    TrackEffects chain_;
    /// How far the effects' input runs ahead of the output.
    Frame lead_ = 0;
    StereoGain levels_;
    AudioBuffer values_;
    AudioBuffer unfolded_;
    AudioBuffer discarded_;
};
