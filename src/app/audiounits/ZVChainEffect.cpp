#include "app/audiounits/ZVChainEffect.h"

ZVChainEffect::ZVChainEffect(std::vector<TransformerPtr> chain)
    : chain_(std::move(chain))
{
}

void ZVChainEffect::setSource(SourcePtr source)
{
    SourcePtr previous = source;
    for (const TransformerPtr& transformer : chain_) {
        transformer->setSource(previous);
        previous = transformer;
    }
    ZVBasicAudioTransformer::setSource(std::move(source));
}

ZVAudioSource& ZVChainEffect::last() const
{
    return chain_.empty() ? input() : *chain_.back();
}

DKStreamDescription ZVChainEffect::format() const
{
    return last().format();
}

void ZVChainEffect::start()
{
    last().start();
}

void ZVChainEffect::stop()
{
    last().stop();
}

Frame ZVChainEffect::retrieveData(AudioBlock block)
{
    return last().retrieveData(block);
}

bool ZVChainEffect::starved() const
{
    return last().starved();
}

void ZVChainEffect::jumpTo(Frame position)
{
    last().jumpTo(position);
}

Frame ZVChainEffect::currentPos() const
{
    return last().currentPos();
}

Frame ZVChainEffect::approximateFrames() const
{
    return last().approximateFrames();
}

double ZVChainEffect::approximatePos() const
{
    return last().approximatePos();
}
