#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/devices/AudioBlock.h"

#include <functional>
#include <memory>

struct CodecSession;

/// Turns a codec's packets into samples. One thread at a time; failures throw `CodecError`.
class PacketDecoder {
public:
    /// The samples have the format's channels, and are valid only during the call.
    using Sink = std::function<void(AudioBlock samples)>;

    explicit PacketDecoder(const CodedFormat& format);
    ~PacketDecoder();

    /// One packet, or any number of them where they are all of one size.
    void decode(std::span<const std::byte> packets, const Sink& sink);

private:
    const std::unique_ptr<CodecSession> session_;
    const int channels_;
    AudioBuffer samples_;
};
