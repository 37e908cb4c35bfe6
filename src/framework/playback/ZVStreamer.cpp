#include "framework/playback/ZVStreamer.h"

void ZVStreamer::addDelegate(Delegate& delegate)
{
    const std::scoped_lock lock(mutex_);
    if (std::ranges::find(delegates_, &delegate) == delegates_.end())
        delegates_.push_back(&delegate);
}

void ZVStreamer::removeDelegate(Delegate& delegate)
{
    const std::scoped_lock lock(mutex_);
    std::erase(delegates_, &delegate);
}

bool ZVStreamer::hasDelegates() const
{
    const std::scoped_lock lock(mutex_);
    return !delegates_.empty();
}

void ZVStreamer::pushData(AudioBlock block)
{
    const std::scoped_lock lock(mutex_);
    for (Delegate* delegate : delegates_)
        delegate->pushData(*this, block);
}
