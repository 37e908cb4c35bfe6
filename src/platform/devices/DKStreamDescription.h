#pragma once

enum class SampleType { UInt8, Int8, Int16, Int24, Int32, Float32, Float64 };

constexpr int bytesPerSample(SampleType type)
{
    switch (type) {
    case SampleType::UInt8:
    case SampleType::Int8: return 1;
    case SampleType::Int16: return 2;
    case SampleType::Int24: return 3;
    case SampleType::Int32:
    case SampleType::Float32: return 4;
    case SampleType::Float64: return 8;
    }
    return 4;
}

/// Describes linear PCM.
///
/// For bytes (a file, a sound's storage, a pipe) it gives their packed, interleaved layout. Between
/// sources samples always travel as planes of floats, which hold 24 bits exactly; there `sampleType`
/// only tells the precision that the material has, and the byte order means nothing.
struct DKStreamDescription {
    double sampleRate = 44100;
    int channelsPerFrame = 2;
    SampleType sampleType = SampleType::Float32;
    bool bigEndian = false;

    int bitsPerChannel() const { return 8 * bytesPerSample(sampleType); }
    int bytesPerFrame() const { return channelsPerFrame * bytesPerSample(sampleType); }
    bool isFloat() const { return sampleType == SampleType::Float32 || sampleType == SampleType::Float64; }

    /// The same rate and channels, as 32-bit floats.
    DKStreamDescription native() const { return {sampleRate, channelsPerFrame}; }

    bool operator==(const DKStreamDescription&) const = default;
};
