#include "framework/playback/ZVStreamer.h"

#include "platform/devices/DKStream.h"

// The list changes only between two callbacks of the streams, so that pushing, on their thread, needs no
// lock.

void ZVStreamer::addDelegate(Delegate& delegate)
{
    DKStream::betweenCallbacks([&] {
        if (std::ranges::find(delegates_, &delegate) == delegates_.end())
            delegates_.push_back(&delegate);
    });
}

void ZVStreamer::removeDelegate(Delegate& delegate)
{
    DKStream::betweenCallbacks([&] { std::erase(delegates_, &delegate); });
}

bool ZVStreamer::hasDelegates() const
{
    bool any = false;
    DKStream::betweenCallbacks([&] { any = !delegates_.empty(); });
    return any;
}

void ZVStreamer::pushData(AudioBlock block)
{
    for (Delegate* delegate : delegates_)
        delegate->pushData(*this, block);
}

void ZVStreamer::reportError(const QString& reason)
{
    for (Delegate* delegate : delegates_)
        delegate->reportError(*this, reason);
}

void ZVStreamer::icyEvent(const QVariantMap& event, Frame afterSamples)
{
    for (Delegate* delegate : delegates_)
        delegate->icyEvent(*this, event, afterSamples);
}
