#include "platform/codecs/PacketEncoder.h"

#include "platform/codecs/CodecSession.h"

#include <utility>

namespace {

/// For a codec that takes any number at a time.
constexpr int usualFrames = 8192;

} // namespace

PacketEncoder::PacketEncoder(const CodedFormat& format, Sink sink)
    : session_(std::make_unique<CodecSession>(format, CodecSession::Direction::Encode))
    , sink_(std::move(sink))
    , gathered_(format.channels,
                session_->context->frame_size > 0 ? session_->context->frame_size : usualFrames)
{
}

PacketEncoder::~PacketEncoder() = default;

void PacketEncoder::encode(AudioBlock samples)
{
    while (samples.frames() > 0) {
        const AudioBlock room = gathered_.block().from(gatheredFrames_);
        const Frame frames = std::min(samples.frames(), room.frames());
        room.copyFrom(samples.first(frames));
        samples = samples.from(frames);
        gatheredFrames_ += frames;
        if (frames == room.frames())
            sendGathered();
    }
}

void PacketEncoder::finish()
{
    if (gatheredFrames_ > 0)
        sendGathered();
    send(true);
}

void PacketEncoder::sendGathered()
{
    session_->fillNewFrame(gathered_.block().first(gatheredFrames_), sentFrames_);
    sentFrames_ += std::exchange(gatheredFrames_, 0);
    send(false);
}

void PacketEncoder::send(bool ended)
{
    const auto& [context, packet, frame] = *session_;
    CodecSession::check(avcodec_send_frame(context.get(), ended ? nullptr : frame.get()));
    while (CodecSession::received(avcodec_receive_packet(context.get(), packet.get())))
        sink_(std::as_bytes(std::span(packet->data, packet->size)));
}
