#pragma once

#include "framework/playback/DeviceDescriptions.h"

#include <memory>

class ZVSoundSourceFactory;

/// One input that a person can choose to record from: a device at one of its ports, a live stream,
/// another document's playback. Main thread.
struct InputDescription {
    /// For devices: which one and where; its `id` names the input across runs.
    DeviceDescription device;
    /// For streams: where they come from.
    QString url;
    /// Makes the source; none for an input that cannot be recorded.
    std::shared_ptr<ZVSoundSourceFactory> sourceFactory;

    /// What the settings store to remember the input: the device's `id`, else the stream's address.
    QString summary() const { return device.id.isEmpty() ? url : summaryForDescription(device); }

    /// Whether both name the same input; factories are all alike for this.
    bool sameInput(const InputDescription& other) const
    {
        return device == other.device && url == other.url && bool(sourceFactory) == bool(other.sourceFactory);
    }
};
