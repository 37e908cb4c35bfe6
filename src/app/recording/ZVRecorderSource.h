#pragma once

#include "app/recording/InputDescription.h"
#include "framework/model/ZVSoundQuality.h"
#include "framework/pipeline/ZVAudioSource.h"
#include "framework/playback/ZVPlaybackRecorderDelegate.h"
#include "platform/devices/DKDevice.h"

#include <QObject>

#include <atomic>
#include <optional>
#include <vector>

/// An input that can be recorded: a device, a stream, another document's playback. The recording engine
/// owns it and pulls planes of floats at `interRate` in the channels of `configuration`.
///
/// The engine's calls, in order: `setInterRate` when it takes the source, `setConfiguration` on every
/// change, and at each start of running `setNotificationDelegate(engine)`, `startStreaming`, then pulls
/// from its own thread until `stopStreaming` (after which a pull returns at once), and
/// `setNotificationDelegate(nullptr)`. Set-up, volumes and streaming: main thread. Levels: any thread.
/// A pull that finds the input failed throws `ZVError` with the reason, once the frames before are given.
///
/// This base answers neutrally for whatever an input may not support.
class ZVRecorderSource : public QObject, public ZVAudioSource {
    Q_OBJECT

public:
    /// Levels run from 0 to this, which is full scale.
    static constexpr float fullLevel = 25;

    /// Channels delivered in a configuration: 1 for 0 to 2, 2 for 3 and 4, configuration - 2 for 5 to 8.
    static int channelsForConfiguration(int configuration);
    /// The channels of each bus (each track of a recording), in order: [1], [2], [2, 1], [2, 2],
    /// [2, 2, 1], [2, 2, 1, 1]; none for a negative configuration.
    static std::vector<int> busesForConfiguration(int configuration);

    ZVRecorderSource();
    ~ZVRecorderSource() override;

    // Set-up, main thread.

    virtual void setConfiguration(int configuration);
    int configuration() const { return configuration_; }
    virtual void setInterRate(double rate);
    double interRate() const { return format_.sampleRate; }

    /// The input this source was made for.
    virtual void setDevice(const InputDescription& description) { device_ = description; }
    const InputDescription& device() const { return device_; }

    /// Receives the input thread's timing reports. Once this returns, the previous delegate hears no more.
    virtual void setNotificationDelegate(ZVPlaybackRecorderDelegate* delegate);

    /// The device's own format, for a person; empty when there is nothing to say.
    virtual QString hardwareQuality() const { return {}; }
    /// Frames between the sound at the input and its delivery. Any thread.
    virtual Frame latency() const { return 0; }
    /// The rate the input runs at. Any thread.
    virtual double hardwareRate() const { return 44100; }

    // Streaming, main thread.

    /// Pushed audio is accepted from now on, and the producer runs.
    virtual bool startStreaming();
    /// Ends acceptance and releases a waiting pull.
    virtual bool stopStreaming();
    /// Starts or stops the producer; the base only keeps the flag.
    virtual void setRunningState(bool running) { running_ = running; }
    bool runningState() const { return running_; }
    bool isRunning() const { return running_; }
    bool isRecording() const { return streaming_; }

    // Play-through, main thread.

    virtual void setPlayThrough(bool) {}
    virtual bool playThrough() const { return false; }
    virtual bool canPlayThrough() const { return false; }

    // Volumes, main thread. Announced by `volumesChanged`.

    virtual bool canSetLeftVolume() const { return false; }
    virtual bool canSetRightVolume() const { return false; }
    /// The setting under which the recorder keeps whether the volumes were last locked.
    static constexpr auto volumesLockedKey = "ZVInputVolumesLocked";
    virtual bool volumesLocked() const { return true; }
    virtual void setVolumesLocked(bool) {}
    virtual void setLeftVolume(float volume) { leftVolume_ = volume; }
    virtual void setRightVolume(float volume) { rightVolume_ = volume; }
    float leftVolume() const { return leftVolume_; }
    float rightVolume() const { return rightVolume_; }
    virtual double volumeInDecibelsForVolume(float /*volume*/, bool /*leftChannel*/) const { return 0; }

    // Meters, any thread.

    float leftLevel() const { return leftLevel_; }
    float rightLevel() const { return rightLevel_; }
    /// Whether a sample reached full scale since the last reset.
    bool peakedLeft() const { return peakedLeft_; }
    bool peakedRight() const { return peakedRight_; }
    void resetPeakedLeft() { peakedLeft_ = false; }
    void resetPeakedRight() { peakedRight_ = false; }
    /// Raises held peaks, left then right, to the levels, and to full scale for a side that clipped.
    void holdPeaks(std::span<float, 2> held) const;

    /// Follows `setting::outputDevice`: the chosen device, else the system's default. Main thread.
    virtual void changeOutputDevice();
    const std::optional<DKDevice>& outputDevice() const { return outputDevice_; }

    /// Takes audio from a producer thread; the base drops it.
    virtual void pushData(AudioBlock) {}

    /// Native floats, not interleaved, `interRate`, the configuration's channels.
    DKStreamDescription format() const override { return format_; }
    /// Delivers nothing in the base.
    Frame retrieveData(AudioBlock) override { return 0; }

signals:
    /// The volumes or whether they can be set changed.
    void volumesChanged();
    void volumesLockedChanged();
    void hardwareQualityChanged();
    /// A live stream told something, such as a new "streamtitle".
    void icyData(const QVariantMap& info);

protected:
    // For the input thread: report to the notification delegate, which stays valid through the call.
    void notifyReceived(AudioBlock block, std::int64_t time);
    void notifySkipped(Frame frames);

    void setLevels(float left, float right)
    {
        leftLevel_ = left;
        rightLevel_ = right;
    }
    void setPeaked(bool left, bool right)
    {
        if (left)
            peakedLeft_ = true;
        if (right)
            peakedRight_ = true;
    }

private:
    template <typename Call>
    void notify(Call call);

    int configuration_ = 3;
    DKStreamDescription format_;
    InputDescription device_;
    std::optional<DKDevice> outputDevice_;
    float leftVolume_ = 1;
    float rightVolume_ = 1;

    std::atomic<ZVPlaybackRecorderDelegate*> notificationDelegate_ = nullptr;
    std::atomic<int> notifying_ = 0;
    std::atomic<float> leftLevel_ = 0;
    std::atomic<float> rightLevel_ = 0;
    std::atomic<bool> peakedLeft_ = false;
    std::atomic<bool> peakedRight_ = false;
    std::atomic<bool> streaming_ = false;
    std::atomic<bool> running_ = false;
};
