#include "framework/pipeline/ZVBytesPushThroughSource.h"

#include "platform/dsp/SampleCoding.h"

Frame ZVBytesPushThroughSource::retrieveData(AudioBlock block)
{
    // Asked first, or bytes pushed just before the end could be missed.
    const bool ended = finished();
    const auto layout = format();
    const Frame frames = std::min(block.frames(), ring_.count() / layout.bytesPerFrame());
    starved_ = frames == 0 && !ended;

    bytes_.resize(frames * layout.bytesPerFrame());
    ring_.read(bytes_);
    decodeSamples(bytes_, layout, block.first(frames));
    return frames;
}
