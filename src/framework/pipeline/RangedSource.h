#pragma once

#include "framework/pipeline/ZVAudioSource.h"

/// A reader of a range of frames. `start` puts it at `startPos`; `jumpTo` and `currentPos` count as the
/// range does.
class RangedSource : public ZVAudioSource {
public:
    virtual Frame startPos() const = 0;
    /// Exclusive.
    virtual Frame endPos() const = 0;

    Frame approximateFrames() const override { return std::max<Frame>(endPos() - startPos(), 0); }

    double approximatePos() const override
    {
        const Frame length = endPos() - startPos();
        return length > 0 ? std::clamp(double(currentPos() - startPos()) / double(length), 0.0, 1.0) : 1;
    }
};
