#include "framework/pipeline/SourceGroup.h"

void SourceGroup::start()
{
    std::size_t started = 0;
    try {
        for (; started < members_.size(); ++started)
            members_[started]->start();
    } catch (...) {
        while (started > 0)
            members_[--started]->stop();
        throw;
    }
}

void SourceGroup::stop()
{
    for (const auto& member : members_)
        member->stop();
}

bool SourceGroup::starved() const
{
    return std::ranges::any_of(members_, &ZVAudioSource::starved);
}

void SourceGroup::jumpTo(Frame position)
{
    for (const auto& member : members_)
        member->jumpTo(position);
}
