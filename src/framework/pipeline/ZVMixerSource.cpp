#include "framework/pipeline/ZVMixerSource.h"

#include "framework/pipeline/ZVAudioConverter.h"

ZVMixerSource::ZVMixerSource(const DKStreamDescription& format, std::vector<SourcePtr> sources)
    : format_(format)
{
    setSources(std::move(sources));
}

void ZVMixerSource::setSources(std::vector<SourcePtr> sources)
{
    for (auto& source : sources)
        source = ZVAudioConverter::adapt(source, format_);
    setMembers(std::move(sources));
}

Frame ZVMixerSource::retrieveData(AudioBlock block)
{
    Frame mixed = 0;
    for (const auto& source : members()) {
        if (mixed == 0) {
            mixed = fillBlock(*source, block);
            block.from(mixed).clear();
            continue;
        }

        auto addend = addend_.reshape(block.channels(), block.frames());
        addend = addend.first(fillBlock(*source, addend));
        for (int channel = 0; channel < block.channels(); ++channel) {
            const auto sum = block.channel(channel);
            std::ranges::transform(addend.channel(channel), sum, sum.begin(), std::plus());
        }
        mixed = std::max(mixed, addend.frames());
    }
    return mixed;
}

Frame ZVMixerSource::currentPos() const
{
    Frame furthest = 0;
    for (const auto& source : members())
        furthest = std::max(furthest, source->currentPos());
    return furthest;
}

Frame ZVMixerSource::approximateFrames() const
{
    Frame longest = 0;
    for (const auto& source : members()) {
        const Frame frames = source->approximateFrames();
        if (frames == unknownLength)
            return unknownLength;
        longest = std::max(longest, frames);
    }
    return longest;
}

double ZVMixerSource::approximatePos() const
{
    double slowest = 1;
    for (const auto& source : members())
        slowest = std::min(slowest, source->approximatePos());
    return slowest;
}
