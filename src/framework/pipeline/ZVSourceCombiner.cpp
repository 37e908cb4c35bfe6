#include "framework/pipeline/ZVSourceCombiner.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <cmath>

ZVSourceCombiner::ZVSourceCombiner(std::vector<SourcePtr> sources)
{
    if (!sources.empty())
        format_.sampleRate = sources.front()->format().sampleRate;
    for (const auto& source : sources) {
        if (std::abs(source->format().sampleRate - format_.sampleRate) > 0.1)
            throw ZVError(localized("One of the sources has a different sample rate..."));
        format_.channelsPerFrame += source->format().channelsPerFrame;
    }
    setMembers(std::move(sources));
}

std::shared_ptr<ZVSourceCombiner> ZVSourceCombiner::combine(std::vector<SourcePtr> sources)
{
    return std::make_shared<ZVSourceCombiner>(std::move(sources));
}

Frame ZVSourceCombiner::retrieveData(AudioBlock block)
{
    if (block.channels() != format_.channelsPerFrame)
        throw ZVError(localized("Should have exactly %d buffers...", format_.channelsPerFrame));

    // Each source fills its share, so that a short pull cannot shift one channel against another.
    Frame frames = members().empty() ? 0 : block.frames();
    int firstChannel = 0;
    for (const auto& source : members()) {
        const int channels = source->format().channelsPerFrame;
        frames = fillBlock(*source, block.channelRange(firstChannel, channels).first(frames));
        firstChannel += channels;
    }
    return frames;
}

Frame ZVSourceCombiner::currentPos() const
{
    return members().empty() ? 0 : members().back()->currentPos();
}

Frame ZVSourceCombiner::approximateFrames() const
{
    Frame shortest = unknownLength;
    for (const auto& source : members()) {
        const Frame frames = source->approximateFrames();
        if (frames != unknownLength && (shortest == unknownLength || frames < shortest))
            shortest = frames;
    }
    return shortest;
}

double ZVSourceCombiner::approximatePos() const
{
    double furthest = 0;
    for (const auto& source : members())
        furthest = std::max(furthest, source->approximatePos());
    return furthest;
}
