#pragma once

#include "app/recording/ZVBufferedRecorderSource.h"
#include "framework/playback/PlayThroughGraph.h"

#include <QTimer>

#include <memory>

class SleepInhibitor;

/// Records a device of the sound server: a microphone, a line input, the monitor of an output. Its
/// play-through graph brings the device's sound, routed to the configuration and at the inter rate, into
/// the ring, and plays it through the chosen output device when play-through is on. It mirrors the
/// device's input volumes and keeps the machine awake while it runs. Main thread, as its base says.
///
/// The device's rate and format are the server's: they are shown, and the graph converts from them.
/// When the device vanishes, the server goes or refuses access, the source fails with the reason.
class ZVSoundRecorderSource : public ZVBufferedRecorderSource,
                              public PlayThroughGraphDelegate,
                              private ZVPlaybackRecorderDelegate {
    Q_OBJECT

public:
    ZVSoundRecorderSource();
    ~ZVSoundRecorderSource() override;

    /// Binds the device of the description, or none when it is gone; the description then becomes the
    /// default input's.
    void setDevice(const InputDescription& description) override;
    const std::optional<DKDevice>& inputDevice() const { return device_; }

    void setConfiguration(int configuration) override;
    void setInterRate(double rate) override;
    void setRunningState(bool running) override;
    void changeOutputDevice() override;

    Frame latency() const override;
    double hardwareRate() const override;
    QString hardwareQuality() const override;

    void setPlayThrough(bool on) override;
    bool playThrough() const override;
    bool canPlayThrough() const override { return true; }

    /// Routes the device by this map from now on, instead of the one stored for it.
    void setChannelMap(const ChannelMap& map);
    const std::optional<ChannelMap>& channelMap() const { return channelMap_; }
    /// The device's channels, counted from 1, whose volumes show as left and right; 0 is the master.
    int leftChannel() const { return leftChannel_; }
    int rightChannel() const { return rightChannel_; }

    bool canSetLeftVolume() const override { return canSetVolume(leftChannel_); }
    bool canSetRightVolume() const override { return canSetVolume(rightChannel_); }
    bool volumesLocked() const override { return locked_; }
    void setVolumesLocked(bool locked) final;
    void setLeftVolume(float volume) override { setVolume(volume, true, true); }
    void setRightVolume(float volume) override { setVolume(volume, false, true); }
    double volumeInDecibelsForVolume(float volume, bool leftChannel) const override;

    const PlayThroughGraph* graph() const { return recorder_.get(); }

    /// Also what the graph delivers.
    void pushData(AudioBlock block) override { ZVBufferedRecorderSource::pushData(block); }
    /// Refused access is explained once a run.
    void graphDidFail(DKStream::Failure failure, const QString& reason) override;
    void inputRateDidChange(double rate) override;

private:
    void didReceiveSamples(AudioBlock block, std::int64_t time) override { notifyReceived(block, time); }
    void skippedSamples(Frame frames) override { notifySkipped(frames); }

    std::optional<DKDevice> currentDevice() const;
    void resetRecorder();
    void collectChannelInfo();
    void updateVolumes();
    bool canSetVolume(int channel) const;
    /// Whether a side's volume goes to the master, since its own channel has none.
    bool controlsMaster(int channel) const;
    void setVolume(float volume, bool left, bool rememberChange);
    void deviceDidChange(unsigned deviceID);

    std::unique_ptr<PlayThroughGraph> recorder_;
    std::optional<DKDevice> device_;
    std::optional<ChannelMap> channelMap_;
    std::unique_ptr<SleepInhibitor> activity_;
    int leftChannel_ = 1;
    int rightChannel_ = 2;
    bool locked_ = false;
    bool isChangingVolumes_ = false;
    QTimer changingVolumes_;
};
