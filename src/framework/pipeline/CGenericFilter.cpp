#include "framework/pipeline/CGenericFilter.h"

#include <utility>

AudioBlock CStandardProcessFilter::nextBlock(ZVAudioSource& input, bool bypass)
{
    const auto block = buffer_.reshape(input.format().channelsPerFrame, MaximalBufferSize());
    filled_ += fillBlock(input, block.from(filled_));
    if (filled_ == 0 || (filled_ < MinimalBufferSize() && input.starved()))
        return {};

    const auto output = block.first(std::exchange(filled_, 0));
    if (bypass)
        return output;

    if (ProducesOutput()) {
        const auto padded = block.first(std::max(output.frames(), MinimalBufferSize()));
        padded.from(output.frames()).clear();
        ProcessBuffer(padded);
    } else if (output.frames() >= MinimalBufferSize()) {
        const auto copy = measured_.reshape(output.channels(), output.frames());
        copy.copyFrom(output);
        ProcessBuffer(copy);
    }
    return output;
}
