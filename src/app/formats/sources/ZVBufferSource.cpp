#include "app/formats/sources/ZVBufferSource.h"

ZVBufferSource::ZVBufferSource(DKAudioBuffer& buffer, double rate, Frame frames)
    : buffer_(buffer)
    , rate_(rate)
    , totalFrames_(frames)
{
}

Frame ZVBufferSource::retrieveData(AudioBlock block)
{
    return buffer_.read(block, DKRing::Wait::Yes);
}
