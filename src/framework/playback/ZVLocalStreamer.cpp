#include "framework/playback/ZVLocalStreamer.h"

#include "platform/system/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include <pthread.h>

namespace {

std::vector<std::shared_ptr<ZVLocalStreamer>>& registered()
{
    static std::vector<std::shared_ptr<ZVLocalStreamer>> streamers;
    return streamers;
}

void sortRegistry()
{
    std::ranges::stable_sort(registered(), [](const auto& first, const auto& second) {
        const int names = first->name().localeAwareCompare(second->name());
        return names != 0 ? names < 0 : first->identifier() < second->identifier();
    });
}

} // namespace

ZVLocalStreamer::Registry& ZVLocalStreamer::registry()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<ZVLocalStreamer> ZVLocalStreamer::streamerWithName(const QString& name,
                                                                   const QString& identifier)
{
    return std::make_shared<ZVLocalStreamer>(name, identifier);
}

ZVLocalStreamer::ZVLocalStreamer(QString name, QString identifier)
    : name_(std::move(name))
    , identifier_(std::move(identifier))
{
}

ZVLocalStreamer::~ZVLocalStreamer()
{
    fakePusher_ = {};
}

std::vector<std::shared_ptr<ZVLocalStreamer>> ZVLocalStreamer::allStreamers()
{
    return registered();
}

std::shared_ptr<ZVLocalStreamer> ZVLocalStreamer::streamerForIdentifier(const QString& identifier)
{
    for (const auto& streamer : registered())
        if (streamer->identifier() == identifier)
            return streamer;
    return nullptr;
}

bool ZVLocalStreamer::isRegistered() const
{
    return std::ranges::any_of(registered(), [this](const auto& streamer) { return streamer.get() == this; });
}

void ZVLocalStreamer::registerStreamer()
{
    if (isRegistered())
        return;
    registered().push_back(shared_from_this());
    sortRegistry();
    emit registry().changeList();
}

void ZVLocalStreamer::unregisterStreamer()
{
    if (!isRegistered())
        return;
    std::erase_if(registered(), [this](const auto& streamer) { return streamer.get() == this; });
    emit registry().changeList();
}

void ZVLocalStreamer::setName(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    if (isRegistered()) {
        sortRegistry();
        emit registry().changeList();
    }
}

void ZVLocalStreamer::addDelegate(Delegate& delegate)
{
    {
        const std::scoped_lock lock(pushLock_);
        ZVStreamer::addDelegate(delegate);
    }
    updateFakePusher();
}

void ZVLocalStreamer::removeDelegate(Delegate& delegate)
{
    {
        const std::scoped_lock lock(pushLock_);
        ZVStreamer::removeDelegate(delegate);
    }
    updateFakePusher();
}

void ZVLocalStreamer::startPushing()
{
    {
        const std::scoped_lock lock(stateLock_);
        pushing_ = true;
    }
    updateFakePusher();
}

void ZVLocalStreamer::stopPushing()
{
    {
        const std::scoped_lock lock(stateLock_);
        pushing_ = false;
    }
    updateFakePusher();
}

void ZVLocalStreamer::updateFakePusher()
{
    const std::scoped_lock lock(stateLock_);
    const bool wanted = hasDelegates() && !pushing_;
    if (wanted && !fakePusher_.joinable())
        fakePusher_ = std::jthread([this](const std::stop_token& stop) { fakePusher(stop); });
    else if (!wanted && fakePusher_.joinable())
        fakePusher_ = {}; // asks it to stop and waits
}

void ZVLocalStreamer::fakePusher(const std::stop_token& stop)
{
    pthread_setname_np(pthread_self(), "Silent pusher");
    AudioBuffer silence(2, silentFrames);
    silence.block().clear();
    // Paced by the clock from the start, so that the pushes keep to the rate however long each takes.
    const double periodMicroseconds = 1e6 * double(silentFrames) / std::max(1.0, playbackRate());
    const std::int64_t start = microsecondsSinceBoot();
    for (std::int64_t pushes = 1; !stop.stop_requested(); ++pushes) {
        {
            const std::scoped_lock lock(pushLock_);
            pushData(silence.block());
        }
        const auto due = start + std::int64_t(double(pushes) * periodMicroseconds);
        const auto wait = due - microsecondsSinceBoot();
        if (wait > 0) {
            std::mutex sleeping;
            std::unique_lock sleepingLock(sleeping);
            std::condition_variable_any().wait_for(sleepingLock, stop, std::chrono::microseconds(wait),
                                                   [] { return false; });
        }
    }
}
