#include "framework/pipeline/ZVLoopSource.h"

ZVLoopSource::ZVLoopSource(std::shared_ptr<RangedSource> reader)
    : reader_(std::move(reader))
{
}

std::shared_ptr<ZVLoopSource> ZVLoopSource::loop(std::shared_ptr<RangedSource> reader)
{
    return std::make_shared<ZVLoopSource>(std::move(reader));
}

void ZVLoopSource::start()
{
    reader_->start();
    position_ = reader_->currentPos();
}

Frame ZVLoopSource::retrieveData(AudioBlock block)
{
    Frame frames = reader_->retrieveData(block);
    if (frames == 0 && block.frames() > 0) {
        reader_->stop();
        reader_->start();
        frames = reader_->retrieveData(block);
    }
    position_ += frames;
    return frames;
}

void ZVLoopSource::jumpTo(Frame position)
{
    const Frame start = reader_->startPos();
    const Frame end = std::max(reader_->endPos(), start + 1);
    position = std::max(position, start);
    if (position > end)
        position = start + (position - end) % (end - start);
    reader_->jumpTo(position);
    position_ = reader_->currentPos();
}
