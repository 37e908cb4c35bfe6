#include "app/formats/sources/PacketLayout.h"

#include "platform/codecs/PacketDecoder.h"
#include "platform/dsp/SampleCoding.h"

namespace {

/// Far above any rate in use, and low enough for arithmetic in integers.
constexpr double maximalRate = 1e9;

PacketLayout linearPackets(const DKStreamDescription& format)
{
    return {format, format.bytesPerFrame(), 1,
            [format](std::span<const std::byte> bytes, AudioBlock block) {
                decodeSamples(bytes, format, block);
                return block.frames();
            },
            true};
}

PacketLayout codedPackets(const CodecInfo& info, double rate, int channels)
{
    const auto decoder = std::make_shared<PacketDecoder>(CodedFormat{info.id, rate, channels});
    return {{rate, channels, SampleType::Int16},
            info.packetBytesPerChannel * channels,
            info.framesPerPacket,
            [decoder](std::span<const std::byte> bytes, AudioBlock block) {
                Frame filled = 0;
                decoder->decode(bytes, [&](AudioBlock samples) {
                    samples = samples.first(std::min(samples.frames(), block.frames() - filled));
                    block.from(filled).copyFrom(samples);
                    filled += samples.frames();
                });
                return filled;
            }};
}

} // namespace

std::optional<PacketLayout> PacketLayout::of(const DKStreamDescription& format, CodecID codec)
{
    if (format.channelsPerFrame < 1 || !(format.sampleRate >= 1 && format.sampleRate <= maximalRate))
        return std::nullopt;
    if (codec == codec::linearPCM)
        return linearPackets(format);

    const auto info = codecInfo(codec);
    if (!info || info->framesPerPacket == 0)
        return std::nullopt;
    try {
        return codedPackets(*info, format.sampleRate, format.channelsPerFrame);
    } catch (const CodecError&) {
        return std::nullopt;
    }
}

Frame PacketLayout::statedFrames(qint64 bytes) const
{
    constexpr qint64 placeholders = 0x7F00'0000;
    if (bytes <= 0 || bytes >= placeholders || bytesPerPacket <= 0)
        return -1;
    return bytes / bytesPerPacket * framesPerPacket;
}
