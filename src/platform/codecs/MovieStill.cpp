#include "platform/codecs/MediaFile.h"

#include "platform/codecs/CodecSession.h"
#include "platform/codecs/Libav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

extern "C" {
#include <libavutil/pixdesc.h>
}

using namespace libav;

namespace {

/// Planar 8-bit YUV of any subsampling, in the range of the frame, turned into RGB.
MediaPicture rgbOf(const AVFrame& frame)
{
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!layout || layout->nb_components < 3 || (layout->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))
        || !(layout->flags & AV_PIX_FMT_FLAG_PLANAR) || layout->comp[0].depth != 8
        || layout->comp[1].depth != 8 || layout->comp[2].depth != 8 || frame.width <= 0 || frame.height <= 0)
        return {};
    // Each component in a plane of its own, as in yuv420p, and not interleaved as in nv12.
    for (int component = 0; component < 3; ++component)
        if (layout->comp[component].plane != component || layout->comp[component].step != 1
            || !frame.data[component])
            return {};
    const bool full = frame.color_range == AVCOL_RANGE_JPEG
                      || AVPixelFormat(frame.format) == AV_PIX_FMT_YUVJ420P
                      || AVPixelFormat(frame.format) == AV_PIX_FMT_YUVJ422P
                      || AVPixelFormat(frame.format) == AV_PIX_FMT_YUVJ444P;
    MediaPicture picture{frame.width, frame.height, {}};
    picture.rgb.resize(std::size_t(frame.width) * std::size_t(frame.height) * 3);
    auto* out = picture.rgb.data();
    for (int row = 0; row < frame.height; ++row) {
        const std::uint8_t* luma = frame.data[0] + std::ptrdiff_t(row) * frame.linesize[0];
        const int chromaRow = row >> layout->log2_chroma_h;
        const std::uint8_t* blue = frame.data[1] + std::ptrdiff_t(chromaRow) * frame.linesize[1];
        const std::uint8_t* red = frame.data[2] + std::ptrdiff_t(chromaRow) * frame.linesize[2];
        for (int column = 0; column < frame.width; ++column) {
            const int chroma = column >> layout->log2_chroma_w;
            const double y = full ? luma[column] : (luma[column] - 16) * 255.0 / 219;
            const double scale = full ? 1 : 255.0 / 224;
            const double u = (blue[chroma] - 128) * scale;
            const double v = (red[chroma] - 128) * scale;
            const auto clamped = [](double value) {
                return std::uint8_t(std::clamp(value + 0.5, 0.0, 255.0));
            };
            *out++ = clamped(y + 1.402 * v);
            *out++ = clamped(y - 0.344136 * u - 0.714136 * v);
            *out++ = clamped(y + 1.772 * u);
        }
    }
    return picture;
}

} // namespace

MediaPicture stillOfMovie(const std::string& path)
{
    try {
        Input input = openInput(path);
        int index = -1;
        for (unsigned candidate = 0; candidate < input->nb_streams && index < 0; ++candidate)
            if (isVideo(*input->streams[candidate]))
                index = int(candidate);
        if (index < 0)
            return {};
        const AVStream& stream = *input->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
        if (!decoder)
            return {};
        AVCodecContext* context = avcodec_alloc_context3(decoder);
        if (!context)
            return {};
        CodecSession session(context);
        CodecSession::check(avcodec_parameters_to_context(context, stream.codecpar));
        CodecSession::check(avcodec_open2(context, decoder, nullptr));
        for (unsigned other = 0; other < input->nb_streams; ++other)
            input->streams[other]->discard = int(other) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

        std::int64_t target = 0;
        if (stream.duration > 0)
            target = (stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0) + stream.duration / 3;
        else if (input->duration > 0)
            target = av_rescale_q(input->duration / 3, {1, AV_TIME_BASE}, stream.time_base);
        if (target > 0)
            av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);

        // A picture at or after the moment, or the last one before the end; a few seconds of packets at most.
        const auto& [codec, packet, frame] = session;
        const std::unique_ptr<AVFrame, CodecSession::Free> shown(av_frame_alloc());
        if (!shown)
            return {};
        bool decoded = false;
        bool ended = false;
        for (int packets = 0; packets < 2000;) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == AVERROR_EOF)
                break;
            if (received >= 0) {
                decoded = true;
                av_frame_unref(shown.get());
                av_frame_move_ref(shown.get(), frame.get());
                if (shown->best_effort_timestamp == AV_NOPTS_VALUE || shown->best_effort_timestamp >= target)
                    break;
                continue;
            }
            if (received != AVERROR(EAGAIN))
                break;
            if (ended)
                break;
            av_packet_unref(packet.get());
            if (av_read_frame(input.get(), packet.get()) < 0) {
                ended = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            ++packets;
            if (packet->stream_index == index)
                avcodec_send_packet(codec.get(), packet.get());
        }
        return decoded ? rgbOf(*shown) : MediaPicture{};
    } catch (const CodecError&) {
        return {};
    }
}
