#pragma once

#include "framework/playback/PassageRenderer.h"
#include "platform/devices/DKStream.h"

#include <array>

class ZVPlaybackRecorderDelegate;
class ZVStreamer;

/// A player's open stream to a device: it renders passages, measures them, shows them to whoever listens, and
/// routes them to the device's channels. Main thread.
class PlaybackOutput {
public:
    explicit PlaybackOutput(const DKDevice& device);

    const DKStream& stream() const { return stream_; }
    Frame audibleFrame() const;

    /// With no passage it fades to silence.
    void play(std::shared_ptr<Passage> passage, double fadeSeconds);
    void setVolume(float gain) { renderer_.setVolume(gain); }
    void setTaps(ZVPlaybackRecorderDelegate* delegate, ZVStreamer* streamer);
    /// Takes up the device's channel map from the settings.
    void updateRouting();

    /// The peak around what is audible, of the left (0) or the right side.
    float level(int side) const;
    int underruns() const { return stream_.dropouts() + renderer_.starvations(); }

private:
    static constexpr Frame peakFrames = 256;
    /// Reaches back further than any stream's latency.
    static constexpr Frame peakCount = 1024;

    void render(AudioBlock block, Frame firstFrame);
    void measure(AudioBlock stereo, Frame firstFrame);
    void route(AudioBlock stereo, AudioBlock block) const;

    PassageRenderer renderer_;
    AudioBuffer stereo_{2, DKStream::maxBlockFrames};
    std::array<int, 2> channels_{};
    ZVPlaybackRecorderDelegate* delegate_ = nullptr;
    ZVStreamer* streamer_ = nullptr;
    /// For each side, the peaks of the stream's latest runs of `peakFrames`.
    std::array<std::array<std::atomic<float>, peakCount>, 2> peaks_{};
    /// Last, since its callback uses all the rest.
    DKStream stream_;
};
