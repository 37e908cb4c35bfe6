#pragma once

#include "app/views/WaveformData.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

/// The serial worker of one waveform view: it collects the values to draw off the main thread. A newer
/// request makes a running collection give up; drawing waits for the latest to finish.
class WaveformCollector {
public:
    /// Runs on the worker with a snapshot of all it reads; false when it gave up or there is nothing.
    using Collect = std::function<bool(CollectedWaveform& into, const std::atomic<bool>& abandoned)>;

    WaveformCollector();
    ~WaveformCollector();
    WaveformCollector(const WaveformCollector&) = delete;
    WaveformCollector& operator=(const WaveformCollector&) = delete;

    void request(const DisplayBlock& block, Collect collect);
    /// Waits for what was requested, then hands over the latest complete values, which change with
    /// the generation. Main thread.
    void withReady(const std::function<void(const CollectedWaveform&, std::uint64_t generation)>& use);
    /// How many collections have completed.
    std::uint64_t collections() const;
    /// The block of the latest request.
    std::optional<DisplayBlock> requestedBlock() const;

private:
    void run(const std::stop_token& stop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable done_;
    std::optional<std::pair<DisplayBlock, Collect>> pending_;
    std::optional<DisplayBlock> requested_;
    bool busy_ = false;
    std::atomic<bool> abandoned_ = false;
    CollectedWaveform ready_;
    std::uint64_t generation_ = 0;
    std::jthread thread_;
};
