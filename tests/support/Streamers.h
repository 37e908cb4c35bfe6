#pragma once

#include "framework/playback/ZVStreamer.h"

#include <mutex>

/// A streamer that a thread of the test pushes from, and that also tells stream titles, as a live stream
/// does. Its listeners change under the lock that its pushes hold.
class TestStreamer : public ZVStreamer {
public:
    void addDelegate(Delegate& delegate) override
    {
        const std::scoped_lock locked(lock_);
        ZVStreamer::addDelegate(delegate);
    }
    void removeDelegate(Delegate& delegate) override
    {
        const std::scoped_lock locked(lock_);
        ZVStreamer::removeDelegate(delegate);
    }
    void push(AudioBlock block)
    {
        const std::scoped_lock locked(lock_);
        pushData(block);
    }
    void title(const QVariantMap& event, Frame afterSamples)
    {
        const std::scoped_lock locked(lock_);
        icyEvent(event, afterSamples);
    }

private:
    std::mutex lock_;
};
