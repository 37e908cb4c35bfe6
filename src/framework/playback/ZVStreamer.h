#pragma once

#include "platform/devices/AudioBlock.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <vector>

/// Carries a live stream to whoever listens. A mixer player feeds it with everything that it plays.
class ZVStreamer {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;

        /// Stereo at the streamer's playback rate, usually on the audio thread.
        virtual void pushData(ZVStreamer& streamer, AudioBlock block) = 0;
        /// The stream ended with this reason. The pushing thread.
        virtual void reportError(ZVStreamer&, const QString& /*reason*/) {}
        /// Metadata of a live stream, such as {"icy": "StreamTitle='A';"}, that takes effect after this
        /// many frames of the next push. The pushing thread.
        virtual void icyEvent(ZVStreamer&, const QVariantMap& /*event*/, Frame /*afterSamples*/) {}
    };

    virtual ~ZVStreamer() = default;

    /// Any thread. Once `removeDelegate` has returned, the delegate is no longer called.
    virtual void addDelegate(Delegate& delegate);
    virtual void removeDelegate(Delegate& delegate);
    bool hasDelegates() const;

    virtual bool isStreaming() const { return false; }
    /// Texts that describe the stream.
    virtual QString format() const { return {}; }
    virtual QString bitrate() const { return {}; }

    double playbackRate() const { return playbackRate_; }
    void setPlaybackRate(double rate) { playbackRate_ = rate; }

    /// The player pushes only between these two, which it calls on the main thread.
    virtual void startPushing() {}
    virtual void stopPushing() {}

    /// Hands the block to each delegate in turn. On the thread of the streams' callbacks: it takes no lock.
    void pushData(AudioBlock block);

protected:
    /// For a streamer that knows more of its stream; on the pushing thread, like `pushData`.
    void reportError(const QString& reason);
    void icyEvent(const QVariantMap& event, Frame afterSamples);

private:
    std::vector<Delegate*> delegates_;
    std::atomic<double> playbackRate_ = 44100;
};
