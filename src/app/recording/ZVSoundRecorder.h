#pragma once

#include "app/recording/InputDescription.h"
#include "app/recording/ZVTempFileRack.h"
#include "framework/model/SoundSummary.h"
#include "framework/model/ZVTrack.h"
#include "framework/playback/ZVPlaybackRecorderDelegate.h"

#include <QObject>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

class ZVRecorderSource;

/// The engine behind every recording. It pulls one recorder source on a thread of its own, splits the
/// channels into up to four tracks by the configuration, and appends each to temporary files in the
/// stored sample format, keeping its overview as it grows. Running without recording feeds the meters
/// and a ring of the last five seconds, part of which goes in front of the take when recording starts.
///
/// Each take is stored apart and is never lost: it ends, keeping what was written, when the source or
/// the disk fails, and `failed` then tells why. Set-up, recording commands and results: main thread.
/// `currentLength` and `sampleLocationAtTime`: any thread.
class ZVSoundRecorder final : public QObject, public ZVPlaybackRecorderDelegate {
    Q_OBJECT

public:
    static constexpr Frame blockFrames = 4096;
    static constexpr int maxTracks = 4;

    /// The placement code of each track of a configuration; none above 8.
    static std::vector<int> trackTypesForConfiguration(int configuration);

    ZVSoundRecorder();
    ~ZVSoundRecorder() override;

    /// Whether the owner wants the engine running, which it then is whenever it has a source.
    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }

    /// Takes the source, gives it the rate and configuration, and runs it if wanted.
    void setRecorder(std::unique_ptr<ZVRecorderSource> source);
    ZVRecorderSource* recorder() const { return source_.get(); }

    /// Makes the input's source through its factory, with the settings or else those stored for it.
    /// Refused while recording; nothing changes for the same input.
    void setInputDevice(const InputDescription& description, std::optional<QVariantMap> settings = {});
    const InputDescription& inputDesc() const { return inputDesc_; }
    /// The input that the settings hold, else the system's default.
    void updateInputDevice();

    /// The rate and sample size of the take; refused while recording.
    void setQuality(const ZVSoundQuality& quality);
    const ZVSoundQuality& quality() const { return quality_; }
    /// Refused while recording.
    void setConfiguration(int configuration);
    int configuration() const { return configuration_; }

    void toggleVolumesLocked();
    double hardwareRate() const;
    Frame latency() const;

    /// Seconds of what came before that go in front of the take.
    void setDumpLength(float seconds) { dumpLength_ = seconds; }
    float dumpLength() const { return dumpLength_; }

    /// Starts a new take, paused or not; only while running. Throws `ZVError` when its files cannot be made.
    void startRecording() { startRecordingWithPauseValue(false); }
    void startRecordingPaused() { startRecordingWithPauseValue(true); }
    void startRecordingWithPauseValue(bool paused);
    /// Ends the take; its sounds are then ready.
    void stopRecording();
    void togglePause() { paused_ = !paused_; }
    bool isRecording() const { return recording_; }
    bool isPaused() const { return paused_; }

    /// The sounds of the last take, one for each track of its configuration; none for others.
    SoundPtr soundForIndex(int index) const;
    SoundPtr sound() const { return soundForIndex(0); }
    /// A new track for each sound of the last take, with its placement code.
    std::vector<TrackPtr> tracks() const;

    /// The take's frames, estimated up to this moment.
    Frame currentLength() const;
    Frame unadjustedLength() const { return size_; }
    /// The frame of the take that corresponds to the moment; see `didReceiveSamples`.
    Frame sampleLocationAtTime(std::int64_t time) const;
    Frame sampleLocationNow() const;

    void didReceiveSamples(AudioBlock block, std::int64_t time) override;
    void skippedSamples(Frame frames) override;

signals:
    void recordingStarted();
    void recordingStopped();
    /// The take ended before it was asked to, keeping what was written; or the input stopped. An empty
    /// reason is one the person was told before.
    void failed(const QString& reason);

private:
    struct TrackTake {
        int channels = 0;
        int firstChannel = 0;
        std::unique_ptr<ZVTempFileRack> rack;
        SoundSummary summary{1};
    };

    void startRunningNow();
    void stopRunningNow();
    void recordSound();
    void pass(AudioBlock block, Frame frames, bool& first);
    void appendToTake(AudioBlock block);
    void addToRing(AudioBlock block);
    void dumpRing();
    void endTake(const QString& reason);
    void finishTake();
    std::vector<int> trackChannels() const;
    int totalChannels() const;

    std::unique_ptr<ZVRecorderSource> source_;
    InputDescription inputDesc_;
    ZVSoundQuality quality_;
    int configuration_ = 3;
    float dumpLength_ = 0;

    // The take, guarded by `mutex_`; the engine's thread is its only writer while recording.
    mutable std::recursive_mutex mutex_;
    std::vector<TrackTake> take_;
    bool takeFailed_ = false;
    std::array<SoundPtr, maxTracks> sounds_;
    std::vector<int> soundTypes_;

    // The ring of what came before, in planes of all channels.
    AudioBuffer ring_;
    Frame ringSize_ = 0;
    Frame ringPos_ = 0;
    Frame ringRecorded_ = 0;
    Frame dumpSize_ = 0;

    std::thread thread_;
    std::atomic<bool> wanted_ = false;
    std::atomic<bool> running_ = false;
    std::atomic<bool> recording_ = false;
    std::atomic<bool> paused_ = false;
    std::atomic<bool> dumped_ = false;
    std::atomic<Frame> size_ = 0;
    std::atomic<std::int64_t> posTime_ = 0;

    // The input's timing, written together under an odd `timingVersion_`.
    std::atomic<std::uint64_t> timingVersion_ = 0;
    std::atomic<Frame> swallowedSamples_ = 0;
    std::atomic<Frame> receivedSamples_ = 0;
    std::atomic<Frame> skippedSamples_ = 0;
    std::atomic<Frame> curBuffer_ = 0;
    std::atomic<std::int64_t> receivedTime_ = 0;
};
