#pragma once

// For tests that run on a private desktop, whose sound server has the sink "out".

#include "platform/devices/DKAudioBuffer.h"
#include "platform/devices/DKStream.h"
#include "support/Signals.h"

#include <QProcess>
#include <QTemporaryDir>

/// Runs the server's control tool, and returns what it printed.
QString pactl(const QStringList& arguments);

/// Waits for the device to be listed. Throws if it never is.
DKDevice awaitDevice(const QString& uid);

/// One more sink, until it is destroyed or unplugged.
class PluggedSink {
public:
    explicit PluggedSink(const QString& name, int rate = 44100, int channels = 2);
    ~PluggedSink() { unplug(); }
    Q_DISABLE_COPY_MOVE(PluggedSink)

    void unplug();

private:
    QString module_;
};

/// Captures what a sink plays, bit for bit, from its construction on and for up to a minute between two
/// looks.
class SinkMonitor {
public:
    explicit SinkMonitor(const QString& sink = "out");

    const DKStream& stream() const { return stream_; }

    /// All that has arrived, silence included.
    const Planes& captured();
    /// Waits for sound and for the silence after it, and returns the sound alone. The next call goes on from
    /// there.
    Planes awaitSound();
    /// Waits for that many more frames and returns them.
    Planes listen(Frame frames);

private:
    explicit SinkMonitor(const DKDevice& monitor);

    bool isSilent(Frame frame) const;
    Planes slice(Frame from, Frame to) const;

    DKAudioBuffer ring_;
    Planes captured_;
    Frame consumed_ = 0;
    DKStream stream_;
};

/// Plays planes on a sink once, then silence.
class Playing {
public:
    Playing(const QString& sink, Planes planes);
    Q_DISABLE_COPY_MOVE(Playing)

    bool done() const { return position_ >= std::ssize(planes_[0]); }
    Frame position() const { return position_; }
    const DKStream& stream() const { return stream_; }

private:
    void fill(AudioBlock block);

    Planes planes_;
    std::atomic<Frame> position_ = 0;
    DKStream stream_;
};

/// Checks that the monitored sink heard more than half of that many frames when play-through was on, and
/// nothing when it was off.
void expectPlayedThrough(SinkMonitor& heard, bool playThrough, Frame frames);

/// Two programs with binaries and process groups of their own, playing on the default output for half a
/// minute: pacat 440 Hz at 0.25, and ffmpeg 1000 Hz at 0.5. Once made, both streams are on the server.
/// Without groups of their own they share one, as programs that one script starts do.
class TwoPlayers {
public:
    explicit TwoPlayers(bool ownGroups = true);
    ~TwoPlayers();
    Q_DISABLE_COPY_MOVE(TwoPlayers)

    int firstProcessID() const { return int(first_.processId()); }

private:
    QTemporaryDir folder_;
    QProcess first_;
    QProcess second_;
};
