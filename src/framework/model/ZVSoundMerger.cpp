#include "framework/model/ZVSoundMerger.h"

namespace {

/// Gives each of its channels one of the source's, or silence.
class ChannelRouter final : public ZVBasicAudioTransformer {
public:
    using Routes = std::vector<std::optional<int>>;

    ChannelRouter(SourcePtr source, Routes routes)
        : ZVBasicAudioTransformer(std::move(source))
        , routes_(std::move(routes))
    {
    }

    DKStreamDescription format() const override
    {
        DKStreamDescription format = input().format();
        format.channelsPerFrame = int(routes_.size());
        return format;
    }

    Frame retrieveData(AudioBlock block) override
    {
        const AudioBlock all = scratch_.reshape(input().format().channelsPerFrame, block.frames());
        const AudioBlock pulled = all.first(input().retrieveData(all));
        block.clear();
        for (int channel = 0; channel < block.channels(); ++channel) {
            if (const auto route = routes_[std::size_t(channel)])
                std::ranges::copy(pulled.channel(*route), block.channel(channel).begin());
        }
        return pulled.frames();
    }

private:
    Routes routes_;
    AudioBuffer scratch_;
};

} // namespace

ZVSoundMerger::ZVSoundMerger(SourcePtr selected, SourcePtr untouched, const ZVSoundSelection& selection)
    : ZVBasicAudioTransformer(std::move(selected))
    , untouched_(std::move(untouched))
    , selection_(selection)
{
}

void ZVSoundMerger::start()
{
    input().start();
    untouched_->start();
}

void ZVSoundMerger::stop()
{
    untouched_->stop();
    input().stop();
}

Frame ZVSoundMerger::retrieveData(AudioBlock block)
{
    const AudioBlock other = scratch_.reshape(block.channels(), block.frames());
    const Frame selectedFrames = fillBlock(input(), block);
    const Frame otherFrames = fillBlock(*untouched_, other);
    block.from(selectedFrames).clear();
    other.from(otherFrames).clear();

    for (int channel = 0; channel < block.channels(); ++channel) {
        if (!selection_.channelSelected(channel))
            std::ranges::copy(other.channel(channel), block.channel(channel).begin());
    }
    return std::max(selectedFrames, otherFrames);
}

SourcePtr pickSelectedChannels(SourcePtr source, const ZVSoundSelection& selection)
{
    ChannelRouter::Routes routes;
    for (int channel = 0; channel < source->format().channelsPerFrame; ++channel) {
        if (selection.channelSelected(channel))
            routes.emplace_back(channel);
    }
    return std::make_shared<ChannelRouter>(std::move(source), std::move(routes));
}

SourcePtr spreadToSelectedChannels(SourcePtr source, const ZVSoundSelection& selection, int channels)
{
    ChannelRouter::Routes routes;
    for (int channel = 0, next = 0; channel < channels; ++channel)
        routes.push_back(selection.channelSelected(channel) ? std::optional(next++) : std::nullopt);
    return std::make_shared<ChannelRouter>(std::move(source), std::move(routes));
}
