#pragma once

#include "app/recording/ZVRecorderSource.h"
#include "framework/playback/ZVStreamer.h"
#include "platform/devices/DKAudioBuffer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/// Records a live stream of pushed audio: a streamer calls it back with stereo frames at the streamer's
/// rate, which a ring keeps. The ring has two heads: the play head is drained at the stream's pace, so
/// that the meters follow what is heard; the recording head trails it and feeds the engine, converted to
/// the recording rate. The source also keeps the stream's metadata and tells each title when the
/// recording reaches it, as `icyData` with "streamtitle".
///
/// The streamer's thread may be a sound server's callback, which must never wait nor allocate: what it
/// pushes goes into a lock-free inbox, and the source's own thread moves it on into the ring.
///
/// Subclasses name the streamer of an input (`createStreamerForDevice`). Without one, a running source
/// fails its pulls with a reason rather than wait for audio that cannot come.
class ZVStreamSource : public ZVRecorderSource, public ZVStreamer::Delegate {
    Q_OBJECT

public:
    /// Frames of the ring at first, its growth, and the fill of the play head that the source keeps.
    struct Sizes {
        Frame initial;
        Frame additional;
        Frame optimal;
    };
    enum Head { playHead = 0, recordingHead = 1 };

    /// 60000 frames at first, growing by 10000, keeping 10000.
    ZVStreamSource();
    explicit ZVStreamSource(Sizes sizes);
    ~ZVStreamSource() override;

    /// The streamer of the input; none in this base, which logs that it is missing.
    virtual std::shared_ptr<ZVStreamer> createStreamerForDevice(const InputDescription& device);
    /// Leaves the old streamer and listens to the new one.
    virtual void setStreamer(std::shared_ptr<ZVStreamer> streamer);
    const std::shared_ptr<ZVStreamer>& streamer() const { return streamer_; }

    /// Running: listening to the streamer, with the play head drained; stopped: no streamer.
    void setRunningState(bool running) override;
    /// A recording pass: the recording head starts at the play head, with no titles pending.
    bool startStreaming() override;
    bool stopStreaming() override;
    /// The recording rate; the ring is emptied.
    void setInterRate(double rate) override;
    QString hardwareQuality() const override;
    bool isStreaming() const { return streamer_ && streamer_->isStreaming(); }

    /// The rate of the frames in the ring: the streamer's.
    double streamRate() const;
    Frame bufferSize() const;
    Frame framesInBufferForHead(Head head) const;

    /// Writes stereo frames at the stream rate into the ring, growing it when the play head lags.
    void pushData(AudioBlock block) override;
    /// The recording head, at the recording rate in the configuration's channels. Waits a while for
    /// frames, and answers none when there are none yet.
    Frame retrieveData(AudioBlock block) override;
    /// The ring itself, at the stream rate, in one or two channels (one gets the left).
    Frame retrieveRaw(AudioBlock block, Head head);

    /// Waits, at most a second, until the play head holds its fill; whether it does.
    bool synchronizeStream();

    // From the streamer, on its thread. The push takes no lock, allocates nothing and never waits; what
    // finds the inbox full is lost.
    void pushData(ZVStreamer& streamer, AudioBlock block) override;
    void reportError(ZVStreamer& streamer, const QString& reason) override;
    void icyEvent(ZVStreamer& streamer, const QVariantMap& event, Frame afterSamples) override;

    /// The fields of a metadata text such as "StreamTitle='A';StreamUrl='B';", names in lower case.
    static QVariantMap parseIcy(const QString& text);

private:
    class Stage;

    void startMoving();
    void stopMoving();
    void move(const std::stop_token& stop);
    /// Adds the frames to the ring. With the lock.
    void writeLocked(AudioBlock block);
    void extendBuffer();
    void emptyRing();
    void startPulling();
    void stopPulling();
    void pull(const std::stop_token& stop);
    /// Tells the titles that the recording head has passed. Main thread.
    void flushEvents();
    Frame availableLocked(Head head) const;

    const Sizes sizes_;
    std::shared_ptr<ZVStreamer> streamer_;
    // For the pulling threads, which do not touch `streamer_`.
    std::atomic<bool> hasStreamer_ = false;
    std::atomic<double> streamRate_ = 44100;

    // Guarded by the lock of all rings.
    std::array<std::vector<float>, 2> ring_;
    Frame bufferSize_ = 0;
    Frame writePos_ = 0;
    std::array<Frame, 2> readPos_{};
    Frame receivedSamples_ = 0;
    Frame usedSamples_ = 0;
    std::deque<QVariantMap> icyEvents_; // oldest first
    bool flushScheduled_ = false;
    std::condition_variable_any moved_;

    // The recording pull's own: the stage that converts to the recording rate.
    std::unique_ptr<Stage> stage_;
    std::atomic<bool> resetStage_ = true;

    std::jthread puller_;

    // From the streamer's thread to the mover's, which alone writes the ring while a streamer is set.
    DKAudioBuffer inbox_;
    std::atomic<std::int64_t> lostFrames_ = 0;
    // What the inbox took, on the streamer's thread; and of that, under the lock, what reached the ring.
    std::atomic<Frame> pushedFrames_ = 0;
    Frame movedFrames_ = 0;
    std::jthread mover_;
};

/// Records the playback of one open document, chosen by its streamer's identifier in `url`.
class ZVLocalStreamSource : public ZVStreamSource {
    Q_OBJECT

public:
    ZVLocalStreamSource();

    std::shared_ptr<ZVStreamer> createStreamerForDevice(const InputDescription& device) override;
    bool canPlayThrough() const override { return false; }
};

/// Records whichever document plays, following the controller's current streamer; before any has
/// played, a streamer of its own that carries silence.
class ZVCurrentStreamSource final : public ZVLocalStreamSource {
    Q_OBJECT

public:
    ZVCurrentStreamSource();

    std::shared_ptr<ZVStreamer> createStreamerForDevice(const InputDescription& device) override;

private:
    std::shared_ptr<ZVStreamer> defaultStreamer_;
};
