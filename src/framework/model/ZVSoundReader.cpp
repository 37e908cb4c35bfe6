#include "framework/model/ZVSoundReader.h"

Frame ZVSoundReader::retrieveData(AudioBlock block)
{
    const Frame frames = std::min(block.frames(), range_.end() - position_);
    data_.read(block.first(frames), position_);
    position_ += frames;
    return frames;
}

std::shared_ptr<ZVSoundReader> ReadableSound::readFrom(Frame from, Frame to) const
{
    return ZVSoundReader::readSound(data(), from, to);
}
