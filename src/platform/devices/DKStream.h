#pragma once

#include "platform/devices/DKDevice.h"

#include <atomic>
#include <functional>

struct pa_stream;

/// Floats moving between the program and one device, at the device's rate and on all its channels.
///
/// It runs from its construction, which does not wait for the server, until its destruction, after which its
/// callback is not called again. It never moves to another device: it fails instead.
class DKStream {
public:
    enum class Failure { None, NoServer, DeviceGone, AccessDenied, Other };

    /// Fills an output's block, which starts out silent, or receives an input's. `firstFrame` counts from the
    /// start of the stream. It runs on the audio thread, and so must not wait, allocate or throw.
    using Callback = std::function<void(AudioBlock block, Frame firstFrame)>;

    /// No block is longer.
    static constexpr Frame maxBlockFrames = 1024;

    /// `name` is what the desktop's volume control shows.
    DKStream(DKDevice device, const QString& name, Callback callback);
    ~DKStream();
    Q_DISABLE_COPY_MOVE(DKStream)

    /// Runs brief work between two callbacks: the way to hand them something, or to read what they wrote.
    static void betweenCallbacks(const std::function<void()>& work);

    /// The device as it was when the stream was opened.
    const DKDevice& device() const { return device_; }
    /// How much an output keeps queued, and so the most that it asks for in one go.
    Frame queuedFrames() const;

    // The rest is cheap, and safe on any thread. Times are those of `microsecondsSinceBoot`.

    Failure failure() const { return failure_; }
    /// How often an output ran dry, or an input lost frames.
    int dropouts() const { return dropouts_; }

    /// The frame that is at the device's socket at that time, with all latency accounted for.
    Frame frameAtTime(std::int64_t time) const;
    std::int64_t timeOfFrame(Frame frame) const;
    /// The frames that lie between the callback and the socket now.
    Frame latency() const;

private:
    bool isOutput() const { return device_.direction == DKDirection::Output; }
    std::size_t bytesPerFrame() const { return device_.channelPositions.size() * sizeof(float); }

    void listen();
    void connect();
    void stateChanged();
    void updateClock();
    std::int64_t epoch() const;
    void write(Frame frames);
    void read();
    void deliver(const float* samples, Frame frames);

    const DKDevice device_;
    const Callback callback_;
    pa_stream* stream_ = nullptr;
    AudioBuffer planes_;
    std::vector<float> interleaved_;

    std::atomic<Failure> failure_ = Failure::None;
    std::atomic<int> dropouts_ = 0;
    std::atomic<Frame> transferred_ = 0;
    /// When frame 0 was at the socket, had the stream never paused; 0 until the server has told.
    std::atomic<std::int64_t> epoch_ = 0;
};
