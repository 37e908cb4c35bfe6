#pragma once

#include "framework/playback/Passage.h"

#include <memory>

/// Joins passages into one stream without clicks: whatever begins fades in, and whatever ends, is left or
/// runs dry fades out. In between, at a volume of 1, the samples pass unchanged.
///
/// One thread at a time. `render` neither locks, allocates nor frees.
class PassageRenderer {
public:
    static constexpr double startStopFadeSeconds = 0.010;
    static constexpr double jumpFadeSeconds = 0.005;

    explicit PassageRenderer(double rate);

    /// Goes over to a passage as soon as it is ready, or with none to silence at once.
    /// Returns a passage that is no longer needed, for the caller to let go of.
    std::shared_ptr<Passage> play(std::shared_ptr<Passage> passage, double fadeSeconds);

    /// Any thread.
    void setVolume(float gain) { wantedVolume_ = gain; }
    int starvations() const { return starvations_; }

    /// Overwrites a stereo block, which begins at that frame of the device's stream.
    void render(AudioBlock block, Frame streamFrame);

private:
    void advance();
    Frame renderCurrent(AudioBlock block, Frame streamFrame);
    void applyGain(AudioBlock block, Frame available);

    const double rate_;
    /// The change in gain from frame to frame, at the end of the material and for a new volume.
    const float gentleStep_;

    std::shared_ptr<Passage> current_;
    /// The passage to come while `changing_`; afterwards, the one that was left.
    std::shared_ptr<Passage> other_;
    bool changing_ = false;
    bool leaving_ = false;
    bool flowing_ = false;

    float fade_ = 0;
    float fadeStep_ = 1;
    float volume_ = 1;
    std::atomic<float> wantedVolume_ = 1;
    std::atomic<int> starvations_ = 0;
};
