#include "framework/pipeline/ZVSoundGenerator.h"

Frame ZVSoundGenerator::retrieveData(AudioBlock block)
{
    const Frame frames = std::clamp<Frame>(length_ - position_, 0, block.frames());
    if (frames > 0)
        generate(block.first(frames));
    position_ += frames;
    return frames;
}

double ZVSoundGenerator::approximatePos() const
{
    const Frame length = length_;
    return length > 0 ? std::min(double(position_) / double(length), 1.0) : 1;
}
