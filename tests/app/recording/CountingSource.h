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

    // Volumes and play-through as a device has them.
    bool canSetLeftVolume() const override { return true; }
    bool canSetRightVolume() const override { return true; }
    bool volumesLocked() const override { return locked; }
    void setVolumesLocked(bool on) override { locked = on; }
    bool canPlayThrough() const override { return true; }
    void setPlayThrough(bool on) override { playingThrough = on; }
    bool playThrough() const override { return playingThrough; }

    std::atomic<Frame> pulled = 0;
    bool locked = false;
    bool playingThrough = false;
};
