#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

/// A codec's four characters, the first in the highest byte.
using CodecID = std::uint32_t;

namespace codec {

consteval CodecID named(const char (&name)[5])
{
    return CodecID(name[0]) << 24 | CodecID(name[1]) << 16 | CodecID(name[2]) << 8 | CodecID(name[3]);
}

/// Integers or floats as they are, which need neither a decoder nor an encoder.
inline constexpr CodecID linearPCM = named("lpcm");
inline constexpr CodecID aLaw = named("alaw");
inline constexpr CodecID muLaw = named("ulaw");
inline constexpr CodecID ima4 = named("ima4");
inline constexpr CodecID mace3 = named("MAC3");
inline constexpr CodecID mace6 = named("MAC6");
inline constexpr CodecID gsm = named("agsm");

} // namespace codec

struct CodecInfo {
    CodecID id;
    /// For the person, and for files that spell it out.
    const char* name;
    /// What libavcodec calls it.
    const char* libraryName;
    /// Both 0 where packets vary.
    int packetBytesPerChannel = 0;
    int framesPerPacket = 0;
    /// 0 for no limit.
    int maximalChannels = 0;
};

/// None for a codec that is unknown here, and for linear PCM.
std::optional<CodecInfo> codecInfo(CodecID id);

/// Describes a stream of packets.
struct CodedFormat {
    CodecID codec = 0;
    double sampleRate = 44100;
    int channels = 2;
};

/// A decoder or an encoder cannot be made, or has failed.
class CodecError : public std::runtime_error {
public:
    /// The status is one of libavcodec's.
    explicit CodecError(int status);

    int status() const { return status_; }

private:
    int status_;
};
