#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/devices/AudioBlock.h"

#include <functional>
#include <memory>

struct CodecSession;

/// Turns samples into a codec's packets. One thread at a time; failures throw `CodecError`.
class PacketEncoder {
public:
    /// One packet, or several where they are all of one size. Valid only during the call.
    using Sink = std::function<void(std::span<const std::byte> packets)>;

    PacketEncoder(const CodedFormat& format, Sink sink);
    ~PacketEncoder();

    /// Any number of frames, with the format's channels.
    void encode(AudioBlock samples);
    /// Hands on all that is still held back. A codec of whole packets fills its last with silence.
    void finish();

private:
    void sendGathered();
    void send(bool ended);

    const std::unique_ptr<CodecSession> session_;
    const Sink sink_;
    AudioBuffer gathered_;
    Frame gatheredFrames_ = 0;
    Frame sentFrames_ = 0;
};
