#include "app/views/WaveformCollector.h"

WaveformCollector::WaveformCollector()
    : thread_([this](const std::stop_token& stop) { run(stop); })
{
}

WaveformCollector::~WaveformCollector()
{
    abandoned_ = true;
    thread_.request_stop();
    wake_.notify_all();
}

void WaveformCollector::request(const DisplayBlock& block, Collect collect)
{
    {
        const std::scoped_lock lock(mutex_);
        pending_.emplace(block, std::move(collect));
        requested_ = block;
        abandoned_ = true;
    }
    wake_.notify_all();
}

void WaveformCollector::withReady(const std::function<void(const CollectedWaveform&, std::uint64_t)>& use)
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !pending_ && !busy_; });
    use(ready_, generation_);
}

std::uint64_t WaveformCollector::collections() const
{
    const std::scoped_lock lock(mutex_);
    return generation_;
}

std::optional<DisplayBlock> WaveformCollector::requestedBlock() const
{
    const std::scoped_lock lock(mutex_);
    return requested_;
}

void WaveformCollector::run(const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        wake_.wait(lock, stop, [&] { return pending_.has_value(); });
        if (stop.stop_requested())
            break;
        auto [block, collect] = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        abandoned_ = false;
        lock.unlock();

        CollectedWaveform result;
        result.block = block;
        const bool complete = collect(result, abandoned_);

        lock.lock();
        busy_ = false;
        if (complete && !pending_) {
            ready_ = std::move(result);
            ++generation_;
        } else if (!complete && !pending_) {
            // Nothing to show here: keep the block, so that drawing does not ask again and again.
            ready_ = {block, {}};
            ++generation_;
        }
        done_.notify_all();
    }
}
