#pragma once

#include "framework/playback/ChannelRouting.h"
#include "platform/devices/DKAudioBuffer.h"
#include "platform/devices/DKStream.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class Resampler;
class ZVPlaybackRecorderDelegate;

/// What the owner of a play-through graph hears from it.
class PlayThroughGraphDelegate {
public:
    virtual ~PlayThroughGraphDelegate() = default;

    /// The recorded stream: the configuration's channels at the inter rate. On the graph's own thread,
    /// which it should not hold up for long.
    virtual void pushData(AudioBlock block) = 0;
    /// The input has stopped for good, and the graph with it; all it delivered came before. Main thread.
    virtual void graphDidFail(DKStream::Failure failure, const QString& reason) = 0;
    /// The input device runs at another rate from now on. Main thread.
    virtual void inputRateDidChange(double /*rate*/) {}
};

/// Joins an input device to an output device. What comes in is routed to the channels of a recording's
/// configuration and brought to the inter rate (untouched when the rates agree), then handed to the
/// delegate: that is what is recorded. When play-through is on, the same stream goes on to the output
/// device, through a ring that takes up the difference between the two devices' clocks: while it runs
/// nearly full, the output side runs 5 % faster, and when it runs dry the output is silent until it has
/// filled again. So the output never affects what is recorded.
///
/// Main thread. The audio callbacks take no lock and allocate nothing; the routing and rate conversion run
/// on a thread of the graph's own. Streams never move to another device: when the input vanishes, or the
/// server, the graph stops and tells the delegate.
class PlayThroughGraph final : public QObject {
    Q_OBJECT

public:
    /// Frames of each ring.
    static constexpr Frame ringFrames = 40960;
    static constexpr double driftSpeedUp = 1.05;

    /// Device 0 stands for the system's default of its direction at the time.
    PlayThroughGraph(unsigned inputDevice, unsigned outputDevice, QObject* parent = nullptr);
    ~PlayThroughGraph() override;

    /// Starts the input, and the output too when play-through is on. A failure arrives at the delegate.
    void Start();
    /// Once it returns, nothing more reaches the delegates.
    void Stop();
    bool IsRunning() const { return running_; }

    /// Takes up the stored channel maps again.
    void MapChannels();
    /// Routes the input by this map instead of the stored one, or by the stored one again.
    void SetChannelMap(std::optional<ChannelMap> map);

    void SetInputDevice(unsigned deviceID);
    void SetOutputDevice(unsigned deviceID);
    void SetConfiguration(int configuration);
    int configuration() const { return configuration_; }
    /// Follows the input device when the server runs it at another rate now. A running graph keeps its rate.
    void UpdateSampleRate();
    void SetInterRate(double rate);
    double interRate() const { return interRate_; }

    /// Silence is play-through off.
    void SetSilence(bool silence);
    bool GetSilence() const { return silence_; }

    /// The rate of the input device, 0 without one. Any thread.
    double InputRate() const;
    double outputRate() const;
    /// Seconds between the input and the delivery of the recorded stream, beyond the input's own latency.
    /// Any thread.
    double GraphLatency() const;
    /// The input stream's own latency, in its frames; 0 while stopped. Any thread.
    Frame inputLatency() const;

    void SetDelegate(PlayThroughGraphDelegate* delegate);
    /// Hears of every block as it arrives from the input, and of frames lost there.
    void SetNotificationDelegate(ZVPlaybackRecorderDelegate* delegate);

    const std::optional<DKDevice>& inputDevice() const { return input_; }
    const std::optional<DKDevice>& outputDevice() const { return output_; }
    const Crosspoints& inputCrosspoints() const { return inputRoutes_; }
    const Crosspoints& outputCrosspoints() const { return outputRoutes_; }
    /// Whether the output side runs faster, to drain the ring.
    bool isDrifting() const { return drifting_; }

private:
    void bind(std::optional<DKDevice>& side, DKDirection direction, unsigned deviceID);
    void restartAround(const std::function<void()>& change);
    /// Rebuilds the routes and converters. The caller holds `workMutex_`, or the thread is not running.
    void rebuild();
    void openOutput();
    void watch();
    void fail(DKStream::Failure failure);

    // The audio threads.
    void capture(AudioBlock block, Frame firstFrame);
    void play(AudioBlock block);

    // The graph's thread.
    void work();
    void process(AudioBlock block);
    void deliver(AudioBlock block);
    void playThrough(AudioBlock block);
    void controlDrift(Frame blockFrames);

    std::optional<DKDevice> input_;
    std::optional<DKDevice> output_;
    std::optional<ChannelMap> channelMap_;
    int configuration_ = 3;
    double interRate_ = 48000;
    bool silence_ = false;
    bool running_ = false;
    PlayThroughGraphDelegate* delegate_ = nullptr;
    ZVPlaybackRecorderDelegate* notificationDelegate_ = nullptr;
    QTimer watchTimer_;

    /// Held by the graph's thread while it works on a block, and by changes to what it works with.
    mutable std::mutex workMutex_;
    Crosspoints inputRoutes_;
    Crosspoints outputRoutes_;
    struct Conversion {
        int channels = 0;
        double inputRate = 0;
        double interRate = 0;
        double outputRate = 0;
        bool operator==(const Conversion&) const = default;
    };
    std::optional<Conversion> conversion_;
    std::unique_ptr<Resampler> toInterRate_;
    std::unique_ptr<Resampler> toOutputRate_;
    AudioBuffer received_;
    AudioBuffer routed_;
    AudioBuffer converted_;
    AudioBuffer paced_;
    AudioBuffer laidOut_;
    std::atomic<bool> playing_ = false;
    std::atomic<bool> drifting_ = false;

    std::unique_ptr<DKAudioBuffer> inputRing_;
    std::unique_ptr<DKAudioBuffer> outputRing_;
    /// For the output's callback alone.
    bool refilling_ = false;
    std::thread worker_;
    std::atomic<double> inputRate_ = 0;
    /// Keeps the capture stream for readers on other threads; its callback has the server's lock instead.
    mutable std::mutex streamMutex_;
    std::unique_ptr<DKStream> capture_;
    std::unique_ptr<DKStream> playback_;
};
