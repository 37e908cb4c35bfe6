#include "framework/pipeline/ZVSourceBuffer.h"

namespace {

constexpr Frame chunkFrames = 4096;
constexpr std::chrono::milliseconds starvedPause(5);

} // namespace

ZVSourceBuffer::ZVSourceBuffer(SourcePtr source, Frame length)
    : source_(std::move(source))
    , length_(std::max<Frame>(length, 1))
    , format_(source_->format())
{
    setEffectName(source_->effectName());
}

std::shared_ptr<ZVSourceBuffer> ZVSourceBuffer::bufferSource(SourcePtr source, Frame length)
{
    return std::make_shared<ZVSourceBuffer>(std::move(source), length);
}

void ZVSourceBuffer::start()
{
    stopReading();
    source_->start();
    startReading();
}

void ZVSourceBuffer::stop()
{
    stopReading();
    source_->stop();
}

void ZVSourceBuffer::jumpTo(Frame position)
{
    const bool running = reader_.joinable();
    stopReading();
    source_->jumpTo(position);
    if (running)
        startReading();
}

Frame ZVSourceBuffer::approximateFrames() const
{
    return reader_.joinable() ? expectedFrames_ : source_->approximateFrames();
}

Frame ZVSourceBuffer::retrieveData(AudioBlock block)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !chunks_.empty() || ended_ || sourceStarved_; });
    if (chunks_.empty() && failure_)
        std::rethrow_exception(failure_);
    starved_ = chunks_.empty() && !ended_;

    Frame filled = 0;
    while (filled < block.frames() && !chunks_.empty()) {
        auto& chunk = chunks_.front();
        const Frame frames = std::min(block.frames() - filled, chunk.frames - chunk.delivered);
        block.from(filled).copyFrom(chunk.samples.block().slice(chunk.delivered, frames));
        filled += frames;
        chunk.delivered += frames;
        position_ = chunk.position + chunk.delivered;
        progress_ = chunk.progress;
        if (chunk.delivered == chunk.frames)
            chunks_.pop_front();
    }
    buffered_ -= filled;
    changed_.notify_all();
    return filled;
}

void ZVSourceBuffer::startReading()
{
    expectedFrames_ = source_->approximateFrames();
    position_ = source_->currentPos();
    progress_ = source_->approximatePos();
    ended_ = false;
    reader_ = std::jthread([this](const std::stop_token& stop) { readAhead(stop); });
}

void ZVSourceBuffer::stopReading()
{
    reader_ = {};
    chunks_.clear();
    buffered_ = 0;
    sourceStarved_ = false;
    failure_ = nullptr;
}

void ZVSourceBuffer::readAhead(const std::stop_token& stop)
{
    std::exception_ptr failure;
    try {
        while (readChunk(stop)) {}
    } catch (...) {
        failure = std::current_exception();
    }

    const std::scoped_lock lock(mutex_);
    failure_ = std::move(failure);
    ended_ = true;
    changed_.notify_all();
}

bool ZVSourceBuffer::readChunk(const std::stop_token& stop)
{
    Chunk chunk{.samples = {format_.channelsPerFrame, std::min(chunkFrames, length_)},
                .position = source_->currentPos()};
    chunk.frames = source_->retrieveData(chunk.samples.block());
    chunk.progress = source_->approximatePos();
    if (chunk.frames == 0 && !source_->starved())
        return false;

    std::unique_lock lock(mutex_);
    sourceStarved_ = chunk.frames == 0;
    changed_.notify_all();
    if (sourceStarved_) {
        changed_.wait_for(lock, stop, starvedPause, [] { return false; });
    } else {
        buffered_ += chunk.frames;
        chunks_.push_back(std::move(chunk));
        changed_.wait(lock, stop, [this] { return buffered_ < length_; });
    }
    return !stop.stop_requested();
}
