#pragma once

#include "app/recording/ZVBufferedRecorderSource.h"

/// Counts what the engine pulls, so that a test knows when its pushes have arrived.
class CountingSource final : public ZVBufferedRecorderSource {
public:
    Frame retrieveData(AudioBlock block) override
    {
        const Frame frames = ZVBufferedRecorderSource::retrieveData(block);
        pulled += frames;
        return frames;
    }

    std::atomic<Frame> pulled = 0;
};
