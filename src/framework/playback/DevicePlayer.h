#pragma once

#include "framework/core/ZVError.h"
#include "framework/pipeline/ZVAudioSource.h"
#include "framework/playback/PlayRange.h"
#include "framework/playback/ZVPlaying.h"

#include <QObject>
#include <QTimer>

#include <optional>

class Passage;
class PlaybackOutput;
class ReadAhead;
class ZVPlaybackRecorderDelegate;
class ZVStreamer;
struct DKDevice;

/// What the players share: it plays one source, of any format, on the chosen output device, and follows
/// that choice and the device's channel map while it plays. Main thread.
///
/// The source is started, pulled, moved and stopped on a thread of the player's own, a fraction of a second
/// ahead of what is heard, and must never wait for the main thread. A stopped player does not touch it.
class DevicePlayer : public QObject, public ZVPlaying {
    Q_OBJECT

public:
    ~DevicePlayer() override;

    /// Plays until the end or `stop`. Throws `ZVError` if there is nothing to play on.
    void start();

    bool isPlaying() const final { return bool(readAhead_); }
    void stop() override;

    /// In the source's frames. While stopped it is where playing ended, or was last sent.
    Frame position() const final;
    /// A jump to the present position takes in edits at once, and repeats nothing.
    void jumpTo(Frame position) override;

    void setVolume(float gain) override;
    void setSpeed(float octaves) override;

    /// The peaks of what is audible now; full scale is 1.
    float leftLevel() const override { return level(0); }
    float rightLevel() const override { return level(1); }

    void setStartMessage(std::function<void()> message) override { startMessage_ = std::move(message); }
    void setStopMessage(std::function<void()> message) override { stopMessage_ = std::move(message); }

    /// The device that is playing, or would play; 0 if there is none.
    unsigned deviceID() const;
    /// Stereo floats at that device's rate.
    DKStreamDescription format() const;

    /// The frames, at the device's rate, heard from the last start or jump up to a time of
    /// `microsecondsSinceBoot`. The output's latency is already taken off. 0 while stopped.
    Frame playedSamplesAtTime(std::int64_t time) const;
    Frame playedSamplesNow() const;
    /// How often the sound has broken off since `start`, because the source or the machine was too slow.
    int underruns() const;

    /// Both get every block that is played. A delegate that was replaced is no longer called.
    void setNotificationDelegate(ZVPlaybackRecorderDelegate* delegate);
    void setStreamer(std::shared_ptr<ZVStreamer> streamer);

signals:
    void playingChanged(bool playing);
    /// Playing has stopped because the source failed or the device went away.
    void failed(const QString& reason);

protected:
    explicit DevicePlayer(QObject* parent);

    /// Stops, and takes a source (or none) to play from now on.
    void load(SourcePtr source);

    /// Without a range the source is played from its own beginning to its own end.
    const std::optional<PlayRange>& range() const { return range_; }
    void setRange(const PlayRange& range);

private:
    std::optional<DKDevice> currentDevice() const;
    void begin(const DKDevice& device, std::optional<Frame> from);
    void halt();
    void playFrom(std::optional<Frame> from, double fadeSeconds);
    void followSettings();
    void watch();
    void fail(const QString& reason);
    void retireOutput();
    void connectTaps();
    void disconnectTaps();
    float level(int side) const;

    SourcePtr source_;
    std::optional<PlayRange> range_;
    std::shared_ptr<PlaybackOutput> output_;
    std::unique_ptr<ReadAhead> readAhead_;
    std::shared_ptr<Passage> passage_;
    QTimer watchTimer_;
    QTimer idleTimer_;

    mutable Frame position_ = 0;
    mutable Frame heard_ = 0;
    float volume_ = 1;
    double speed_ = 1;
    int underrunsBefore_ = 0;
    int underruns_ = 0;

    std::function<void()> startMessage_;
    std::function<void()> stopMessage_;
    ZVPlaybackRecorderDelegate* delegate_ = nullptr;
    std::shared_ptr<ZVStreamer> streamer_;
};
