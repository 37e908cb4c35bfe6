#pragma once

// The working state of a media encoder, which the media writer also reads: it copies the codec's
// parameters into its stream.

#include "platform/codecs/CodecSession.h"
#include "platform/codecs/Libav.h"
#include "platform/codecs/MediaFile.h"

struct MediaEncoder::State {
    std::unique_ptr<CodecSession> session;
    Sink sink;
    AudioBuffer gathered;
    Frame gatheredFrames = 0;
    Frame sentFrames = 0;
    Frame frameSize = 0;
    // The encoder's last packet claims its padding too; it waits to be cut to the true end.
    libav::Packet held = libav::newPacket();
    bool holding = false;

    void sendGathered();
    void send(bool ended);
    void hand(const AVPacket& packet) const
    {
        sink({std::as_bytes(std::span(packet.data, std::size_t(packet.size))), packet.pts, packet.duration});
    }
};
