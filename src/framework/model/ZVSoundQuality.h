#pragma once

#include "platform/devices/DKStreamDescription.h"

#include <QVariantMap>

namespace setting {
/// The quality of new sounds.
inline constexpr auto defaultRate = "ZVDefaultRate";
inline constexpr auto defaultDepth = "ZVDefaultDepth";
inline constexpr auto defaultChannels = "ZVDefaultChannels";
} // namespace setting

/// How a sound stores its samples: interleaved, in the machine's byte order.
struct ZVSoundQuality {
    float rate = 44100;
    /// Per sample: 1 to 3 are signed integers, 4 is a float.
    int bytes = 2;
    int channels = 2;

    /// What the person chose for new sounds.
    static ZVSoundQuality defaultQuality();
    static ZVSoundQuality defaultCDQuality() { return {44100, 2, 2}; }
    /// Samples wider than 24 bits become floats.
    static ZVSoundQuality qualityWithFormat(const DKStreamDescription& format)
    {
        return {float(format.sampleRate), std::min(bytesPerSample(format.sampleType), 4),
                format.channelsPerFrame};
    }

    /// The stored form, with "rate", "bits" and "channels". What is missing or absurd is the default's.
    static ZVSoundQuality fromDictionary(const QVariantMap& dictionary);
    QVariantMap dictionary() const;

    int bytesPerFrame() const { return bytes * channels; }
    ZVSoundQuality withChannels(int count) const { return {rate, bytes, count}; }

    DKStreamDescription format() const
    {
        using enum SampleType;
        return {rate, channels, bytes == 1 ? Int8 : bytes == 2 ? Int16 : bytes == 3 ? Int24 : Float32};
    }
    DKStreamDescription nativeFormat() const { return format().native(); }

    bool operator==(const ZVSoundQuality&) const = default;
};
