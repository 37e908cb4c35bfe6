#include "framework/pipeline/ZVPushThroughSource.h"

Frame ZVPushThroughSource::retrieveData(AudioBlock block)
{
    // Asked first, or frames pushed just before the end could be missed.
    const bool finished = ring_.isClosed();
    const Frame frames = ring_.read(block);
    starved_ = frames == 0 && !finished;
    return frames;
}
