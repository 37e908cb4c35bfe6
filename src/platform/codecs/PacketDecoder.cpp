#include "platform/codecs/PacketDecoder.h"

#include "platform/codecs/CodecSession.h"

PacketDecoder::PacketDecoder(const CodedFormat& format)
    : session_(std::make_unique<CodecSession>(format, CodecSession::Direction::Decode))
    , channels_(format.channels)
{
}

PacketDecoder::~PacketDecoder() = default;

void PacketDecoder::decode(std::span<const std::byte> packets, const Sink& sink)
{
    // To the library an empty packet is the end of the stream.
    if (packets.empty())
        return;

    const auto& [context, packet, frame] = *session_;
    av_packet_unref(packet.get());
    CodecSession::check(av_new_packet(packet.get(), int(packets.size())));
    std::ranges::copy(packets, reinterpret_cast<std::byte*>(packet->data));
    CodecSession::check(avcodec_send_packet(context.get(), packet.get()));

    while (CodecSession::received(avcodec_receive_frame(context.get(), frame.get()))) {
        if (frame->ch_layout.nb_channels != channels_)
            throw CodecError(AVERROR_INVALIDDATA);
        const AudioBlock block = samples_.reshape(channels_, frame->nb_samples);
        session_->readFrame(block);
        sink(block);
    }
}
