#include "platform/codecs/MediaFile.h"

#include "platform/codecs/CodecSession.h"
#include "platform/codecs/Libav.h"
#include "platform/codecs/MediaEncoderState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace libav;

namespace {

/// The encoder for our four characters, with linear PCM at the depth asked for.
const AVCodec* encoderFor(CodecID codec, int bits, bool bigEndian = false)
{
    if (codec == codec::muLaw)
        return avcodec_find_encoder_by_name("pcm_mulaw");
    if (codec == codec::aLaw)
        return avcodec_find_encoder_by_name("pcm_alaw");
    if (codec == codec::linearPCM && bigEndian)
        return avcodec_find_encoder_by_name(bits <= 16   ? "pcm_s16be"
                                            : bits <= 24 ? "pcm_s24be"
                                                         : "pcm_f32be");
    if (codec == codec::named("aac "))
        return avcodec_find_encoder_by_name("aac");
    if (codec == codec::named("alac"))
        return avcodec_find_encoder_by_name("alac");
    if (codec == codec::linearPCM)
        return avcodec_find_encoder_by_name(bits <= 16   ? "pcm_s16le"
                                            : bits <= 24 ? "pcm_s24le"
                                                         : "pcm_f32le");
    return nullptr;
}

} // namespace

void MediaEncoder::State::sendGathered()
{
    session->fillNewFrame(gathered.block().first(gatheredFrames), sentFrames);
    sentFrames += std::exchange(gatheredFrames, 0);
    send(false);
}

void MediaEncoder::State::send(bool ended)
{
    const auto& [context, packet, frame] = *session;
    CodecSession::check(avcodec_send_frame(context.get(), ended ? nullptr : frame.get()));
    while (CodecSession::received(avcodec_receive_packet(context.get(), packet.get()))) {
        if (holding)
            hand(*held);
        av_packet_unref(held.get());
        av_packet_move_ref(held.get(), packet.get());
        holding = true;
    }
    if (ended && holding) {
        if (held->pts != AV_NOPTS_VALUE && sentFrames > held->pts && held->duration > sentFrames - held->pts)
            held->duration = sentFrames - held->pts;
        hand(*held);
        holding = false;
    }
}

MediaEncoder::MediaEncoder(const EncoderSettings& settings, bool globalHeader, Sink sink)
    : state_(std::make_unique<State>())
{
    silenceLibrary();
    auto& state = *state_;
    state.sink = std::move(sink);
    const int rate = int(std::lround(settings.sampleRate));
    const AVCodec* encoder = encoderFor(settings.codec, settings.bitsPerSample, settings.bigEndian);
    if (!encoder)
        throw CodecError(AVERROR_ENCODER_NOT_FOUND);
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    if (!context)
        throw std::bad_alloc();
    state.session = std::make_unique<CodecSession>(context);
    context->sample_rate = rate;
    context->time_base = {1, rate};
    av_channel_layout_default(&context->ch_layout, settings.channels);
    context->sample_fmt = encoder->sample_fmts[0];
    if (settings.codec == codec::named("alac")) {
        const bool deep = settings.bitsPerSample > 16;
        context->sample_fmt = deep ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
        context->bits_per_raw_sample = deep ? 24 : 16;
    }
    if (settings.codec == codec::named("aac "))
        context->bit_rate = settings.bitRate;
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    CodecSession::check(avcodec_open2(context, encoder, nullptr));
    state.frameSize = context->frame_size > 0 ? context->frame_size : 4096;
    state.gathered.reshape(settings.channels, state.frameSize);
}

MediaEncoder::~MediaEncoder() = default;

std::vector<std::byte> MediaEncoder::extradata() const
{
    const AVCodecContext& context = *state_->session->context;
    const auto* bytes = reinterpret_cast<const std::byte*>(context.extradata);
    return {bytes, bytes + std::max(context.extradata_size, 0)};
}

Frame MediaEncoder::primingFrames() const
{
    return state_->session->context->initial_padding;
}

Frame MediaEncoder::framesPerPacket() const
{
    return state_->session->context->frame_size;
}

Frame MediaEncoder::framesWritten() const
{
    return state_->sentFrames + state_->gatheredFrames;
}

void MediaEncoder::write(AudioBlock samples)
{
    auto& state = *state_;
    while (samples.frames() > 0) {
        const AudioBlock room = state.gathered.block().from(state.gatheredFrames);
        const Frame frames = std::min(samples.frames(), room.frames());
        room.copyFrom(samples.first(frames));
        samples = samples.from(frames);
        state.gatheredFrames += frames;
        if (state.gatheredFrames == state.frameSize)
            state.sendGathered();
    }
}

void MediaEncoder::finish()
{
    if (state_->gatheredFrames > 0)
        state_->sendGathered();
    state_->send(true);
}

bool canEncodeMedia(CodecID codec)
{
    return encoderFor(codec, 16) != nullptr;
}
