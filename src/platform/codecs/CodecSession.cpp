#include "platform/codecs/CodecSession.h"

#include "platform/dsp/SampleCoding.h"

#include <cmath>
#include <mutex>

namespace {

SampleType sampleTypeOf(AVSampleFormat format)
{
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return SampleType::UInt8;
    case AV_SAMPLE_FMT_S16: return SampleType::Int16;
    case AV_SAMPLE_FMT_S32: return SampleType::Int32;
    case AV_SAMPLE_FMT_FLT: return SampleType::Float32;
    case AV_SAMPLE_FMT_DBL: return SampleType::Float64;
    default: throw CodecError(AVERROR(ENOTSUP));
    }
}

/// Calls `visit(bytes, layout, channels)` for each buffer of the frame, with the block's channels that it
/// holds.
void forEachBuffer(const AVFrame& frame, AudioBlock block, auto visit)
{
    const auto format = AVSampleFormat(frame.format);
    const int width = av_sample_fmt_is_planar(format) ? 1 : block.channels();
    const DKStreamDescription layout{double(frame.sample_rate), width, sampleTypeOf(format)};
    for (int index = 0; index * width < block.channels(); ++index) {
        const std::span bytes(reinterpret_cast<std::byte*>(frame.extended_data[index]),
                              block.frames() * layout.bytesPerFrame());
        visit(bytes, layout, block.channelRange(index * width, width));
    }
}

} // namespace

CodecSession::CodecSession(const CodedFormat& format, Direction direction)
{
    // Failures are thrown; the library need not print them too.
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);

    const bool encodes = direction == Direction::Encode;
    const auto find = encodes ? avcodec_find_encoder_by_name : avcodec_find_decoder_by_name;
    const auto info = codecInfo(format.codec);
    const AVCodec* codec = info ? find(info->libraryName) : nullptr;
    if (!codec || (info->maximalChannels > 0 && format.channels > info->maximalChannels))
        throw CodecError(encodes ? AVERROR_ENCODER_NOT_FOUND : AVERROR_DECODER_NOT_FOUND);

    context.reset(avcodec_alloc_context3(codec));
    if (!context || !packet || !frame)
        throw std::bad_alloc();
    context->sample_rate = int(std::lround(format.sampleRate));
    av_channel_layout_default(&context->ch_layout, format.channels);
    if (encodes)
        context->sample_fmt = codec->sample_fmts[0];
    check(avcodec_open2(context.get(), codec, nullptr));
}

CodecSession::CodecSession(AVCodecContext* opened)
    : context(opened)
{
    if (!packet || !frame)
        throw std::bad_alloc();
}

void CodecSession::check(int status)
{
    if (status < 0)
        throw CodecError(status);
}

bool CodecSession::received(int status)
{
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
        return false;
    check(status);
    return true;
}

void CodecSession::readFrame(AudioBlock block) const
{
    forEachBuffer(*frame, block, decodeSamples);
}

void CodecSession::fillFrame(AudioBlock block) const
{
    forEachBuffer(*frame, block, [](auto bytes, const auto& layout, AudioBlock channels) {
        encodeSamples(channels, layout, bytes);
    });
}

void CodecSession::fillNewFrame(AudioBlock block, std::int64_t pts) const
{
    av_frame_unref(frame.get());
    frame->format = context->sample_fmt;
    frame->sample_rate = context->sample_rate;
    frame->nb_samples = int(block.frames());
    frame->pts = pts;
    check(av_channel_layout_copy(&frame->ch_layout, &context->ch_layout));
    check(av_frame_get_buffer(frame.get(), 0));
    fillFrame(block);
}
