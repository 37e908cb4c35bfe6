#include "framework/pipeline/ZVAudioTransformer.h"

#include "framework/pipeline/ZVAudioConverter.h"

ZVAudioTransformer::ZVAudioTransformer(SourcePtr source)
    : ZVBasicAudioTransformer(source)
    , unconverted_(std::move(source))
{
}

void ZVAudioTransformer::setSource(SourcePtr source)
{
    unconverted_ = source;
    if (source && fixedFormat_)
        source = ZVAudioConverter::adapt(std::move(source), *fixedFormat_);
    ZVBasicAudioTransformer::setSource(std::move(source));
}

void ZVAudioTransformer::setFormat(const DKStreamDescription& format)
{
    fixedFormat_ = format.native();
    ZVAudioTransformer::setSource(unconverted_);
}

DKStreamDescription ZVAudioTransformer::format() const
{
    return fixedFormat_ ? *fixedFormat_ : ZVBasicAudioTransformer::format().native();
}

void ZVAudioTransformer::start()
{
    input().start();
    origin_ = input().currentPos();
    framesIntoRun_ = 0;
}

Frame ZVAudioTransformer::retrieveData(AudioBlock block)
{
    const Frame frames = input().retrieveData(block);
    if (frames > 0 && !bypass_)
        transformData(block.first(frames));
    framesIntoRun_ += frames;
    return frames;
}

void ZVAudioTransformer::jumpTo(Frame position)
{
    input().jumpTo(position);
    framesIntoRun_ = input().currentPos() - origin_;
}
