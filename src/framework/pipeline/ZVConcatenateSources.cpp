#include "framework/pipeline/ZVConcatenateSources.h"

#include "framework/pipeline/ZVAudioConverter.h"

ZVConcatenateSources::ZVConcatenateSources(std::vector<SourcePtr> sources)
    : sources_(std::move(sources))
    , format_(sources_.empty() ? DKStreamDescription() : sources_.front()->format())
{
    for (auto& source : sources_) {
        source = ZVAudioConverter::adapt(source, format_);
        if (source->format().sampleType != format_.sampleType)
            format_ = format_.native();
    }
}

std::shared_ptr<ZVConcatenateSources> ZVConcatenateSources::concatenate(std::vector<SourcePtr> sources)
{
    return std::make_shared<ZVConcatenateSources>(std::move(sources));
}

void ZVConcatenateSources::start()
{
    position_ = 0;
    expectedFrames_ = approximateFrames();
    run(0);
}

void ZVConcatenateSources::stop()
{
    running_.reset();
}

void ZVConcatenateSources::run(std::size_t index)
{
    running_.reset();
    current_ = index;
    if (index < sources_.size())
        running_.emplace(*sources_[index]);
}

Frame ZVConcatenateSources::retrieveData(AudioBlock block)
{
    while (running_ && block.frames() > 0) {
        const Frame frames = sources_[current_]->retrieveData(block);
        position_ += frames;
        if (frames > 0 || starved())
            return frames;
        run(current_ + 1);
    }
    return 0;
}

bool ZVConcatenateSources::starved() const
{
    return running_ && sources_[current_]->starved();
}

Frame ZVConcatenateSources::approximateFrames() const
{
    Frame total = 0;
    for (const auto& source : sources_) {
        const Frame frames = source->approximateFrames();
        if (frames == unknownLength)
            return unknownLength;
        total += frames;
    }
    return total;
}

double ZVConcatenateSources::approximatePos() const
{
    if (current_ >= sources_.size())
        return 1;
    if (expectedFrames_ > 0)
        return std::min(double(position_) / double(expectedFrames_), 1.0);
    return (double(current_) + sources_[current_]->approximatePos()) / double(sources_.size());
}
