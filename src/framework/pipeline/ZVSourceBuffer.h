#pragma once

#include "framework/pipeline/ZVAudioSource.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/// Reads ahead from a source on a thread of its own. A failure of the source is thrown once all that
/// came before it has been delivered. Position and progress are those of what has been delivered.
class ZVSourceBuffer final : public ZVAudioSource {
public:
    ZVSourceBuffer(SourcePtr source, Frame length);

    static std::shared_ptr<ZVSourceBuffer> bufferSource(SourcePtr source, Frame length);

    DKStreamDescription format() const override { return format_; }
    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;
    bool starved() const override { return starved_; }
    void jumpTo(Frame position) override;
    Frame currentPos() const override { return position_; }
    Frame approximateFrames() const override;
    double approximatePos() const override { return progress_; }

private:
    struct Chunk {
        AudioBuffer samples;
        Frame frames = 0;
        Frame delivered = 0;
        Frame position = 0;
        double progress = 0;
    };

    void startReading();
    void stopReading();
    void readAhead(const std::stop_token& stop);
    bool readChunk(const std::stop_token& stop);

    const SourcePtr source_;
    const Frame length_;
    const DKStreamDescription format_;
    Frame expectedFrames_ = unknownLength;
    std::atomic<Frame> position_ = 0;
    std::atomic<double> progress_ = 0;
    bool starved_ = false;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Chunk> chunks_;
    Frame buffered_ = 0;
    bool sourceStarved_ = false;
    bool ended_ = true;
    std::exception_ptr failure_;

    /// Last, so that it ends before what it uses is destroyed.
    std::jthread reader_;
};
