#include "app/recording/ZVBufferedRecorderSource.h"

#include "framework/core/ZVError.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"

#include <cmath>

struct ZVBufferedRecorderSource::Ring {
    Ring(int channels)
        : frames(ringFrames, channels)
    {
    }

    DKAudioBuffer frames;
    std::atomic<int> users = 0;
};

/// Holds the current ring for the length of a push or a pull.
class ZVBufferedRecorderSource::RingUse {
public:
    explicit RingUse(std::atomic<Ring*>& current)
    {
        // Counted before it is checked, so that a replacement that comes between sees the use.
        for (;;) {
            ring_ = current.load();
            if (!ring_)
                return;
            ++ring_->users;
            if (current.load() == ring_)
                return;
            leave();
        }
    }
    ~RingUse()
    {
        if (ring_)
            leave();
    }
    Q_DISABLE_COPY_MOVE(RingUse)

    DKAudioBuffer* operator->() const { return &ring_->frames; }
    DKAudioBuffer& operator*() const { return ring_->frames; }
    explicit operator bool() const { return ring_ != nullptr; }

private:
    void leave()
    {
        if (--ring_->users == 0)
            ring_->users.notify_all();
    }

    Ring* ring_ = nullptr;
};

ZVBufferedRecorderSource::ZVBufferedRecorderSource()
{
    // Nothing streams yet, so there is nothing to stop and start again around the new ring.
    makeRing();
}

ZVBufferedRecorderSource::~ZVBufferedRecorderSource()
{
    replaceRing(nullptr);
}

void ZVBufferedRecorderSource::setConfiguration(int configuration)
{
    ZVRecorderSource::setConfiguration(configuration);
    resetBuffer();
}

void ZVBufferedRecorderSource::resetBuffer()
{
    const bool wasRunning = runningState();
    stopStreaming();
    makeRing();
    if (wasRunning)
        startStreaming();
}

void ZVBufferedRecorderSource::makeRing()
{
    const int channels = channelsForConfiguration(configuration());
    replaceRing(channels > 0 ? std::make_unique<Ring>(channels) : nullptr);
}

void ZVBufferedRecorderSource::replaceRing(std::unique_ptr<Ring> ring)
{
    ring_ = ring.get();
    std::swap(ownedRing_, ring);
    if (!ring)
        return;
    ring->frames.close();
    for (int users = ring->users; users != 0; users = ring->users)
        ring->users.wait(users);
}

bool ZVBufferedRecorderSource::startStreaming()
{
    if (RingUse ring{ring_}) {
        ring->open();
        ring->flush();
    }
    {
        QMutexLocker locker(&failureLock_);
        failure_.clear();
        failed_ = false;
    }
    return ZVRecorderSource::startStreaming();
}

bool ZVBufferedRecorderSource::stopStreaming()
{
    ZVRecorderSource::stopStreaming();
    if (RingUse ring{ring_}) {
        ring->close();
        ring->flush();
    }
    return true;
}

namespace {

struct Peak {
    float level = 0;
    bool clipped = false;
};

Peak peakOf(std::span<const float> samples)
{
    float largest = 0;
    for (const float sample : samples)
        largest = std::max(largest, std::abs(sample));
    return {std::min(ZVRecorderSource::fullLevel, ZVRecorderSource::fullLevel * std::sqrt(largest)),
            largest > 0.99999f};
}

} // namespace

void ZVBufferedRecorderSource::pushData(AudioBlock block)
{
    if (block.channels() == 0 || failed_)
        return;
    const auto left = peakOf(block.channel(0));
    const auto right = block.channels() >= 2 ? peakOf(block.channel(1)) : left;
    setLevels(left.level, right.level);
    setPeaked(left.clipped, right.clipped);

    RingUse ring{ring_};
    if (!ring || !isRecording() || ring->isClosed() || block.channels() != ring->channels())
        return;
    if (ring->write(block) < block.frames())
        ++overruns_;
}

Frame ZVBufferedRecorderSource::retrieveData(AudioBlock block)
{
    Frame frames = 0;
    {
        RingUse ring{ring_};
        if (!ring || block.channels() != ring->channels())
            return 0;
        logOverruns(*ring);
        if (isRecording() || failed_)
            frames = ring->read(block, isRecording() ? DKRing::Wait::Yes : DKRing::Wait::No);
    }
    if (frames == 0 && failed_) {
        QMutexLocker locker(&failureLock_);
        throw ZVError(failure_);
    }
    return frames;
}

void ZVBufferedRecorderSource::fail(const QString& reason)
{
    {
        QMutexLocker locker(&failureLock_);
        if (failed_)
            return;
        failure_ = reason;
        failed_ = true;
    }
    // An input that has failed hears nothing, so that its meters do not hold their last level.
    setLevels(0, 0);
    if (RingUse ring{ring_})
        ring->close();
}

void ZVBufferedRecorderSource::logOverruns(const DKAudioBuffer& ring)
{
    // Reported here rather than where they happen, since that is a real-time thread.
    if (overruns_ == 0)
        return;
    const auto now = microsecondsSinceBoot();
    if (now - lastOverrunReport_ <= 500'000)
        return;
    qCInfo(ZVLogger).noquote() << QString("buffer overrun (%1 times)...").arg(overruns_.exchange(0));
    qCInfo(ZVLogger).noquote()
        << QString("  buffer size = %1, current location = %2").arg(ring.capacity()).arg(ring.count());
    lastOverrunReport_ = now;
}
