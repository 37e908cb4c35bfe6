#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/devices/AudioBlock.h"
#include "platform/devices/DKStreamDescription.h"

#include <functional>

/// How a run of bytes holds sound: in packets that are all of one size. In linear PCM a packet is a frame.
struct PacketLayout {
    /// Of the decoded sound.
    DKStreamDescription format;
    std::int64_t bytesPerPacket = 0;
    Frame framesPerPacket = 1;
    /// Decodes whole packets into a block that has just the room for them, and returns the frames filled.
    std::function<Frame(std::span<const std::byte>, AudioBlock)> decode;
    /// Linear PCM, whose packets are frames of `format` as they stand.
    bool linear = false;

    /// The format's sample type and byte order count only for linear PCM. None if the rate or the channels
    /// make no sense, or if there is no decoder for them.
    static std::optional<PacketLayout> of(const DKStreamDescription& format,
                                          CodecID codec = codec::linearPCM);

    /// The frames in so many bytes that a header states; -1 for none, or for the length near 2 or 4 GiB
    /// that a program writing to a pipe, which cannot go back, leaves in place of one.
    Frame statedFrames(qint64 bytes) const;
};
