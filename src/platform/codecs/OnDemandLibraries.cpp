// The FFmpeg libraries bring some 130 libraries of their own, whose loading and binding cost every start of
// the program tens of milliseconds, while most starts never decode or encode with them. So they are not
// linked: each function the program calls is defined here, and opens its library the first time it is
// called. The declarations come from the libraries' own headers, which keeps each signature checked.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {

constexpr auto avutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr auto avcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr auto avformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

/// Any thread; a library is opened once and stays open.
template <typename Function>
Function resolve(const char* library, const char* name)
{
    // The system keeps one count per library, so opening it again for each function costs little.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (!function) {
        const char* reason = dlerror();
        throw std::runtime_error(std::string("The codec library ") + library + " could not be loaded"
                                 + (reason ? std::string(": ") + reason : std::string()));
    }
    return reinterpret_cast<Function>(function);
}

} // namespace

#define FORWARD(library, result, name, parameters, arguments)                                                \
    extern "C" result name parameters                                                                        \
    {                                                                                                        \
        static const auto function = resolve<decltype(&::name)>(library, #name);                             \
        return function arguments;                                                                           \
    }

FORWARD(avutil, void*, av_calloc, (size_t nmemb, size_t size), (nmemb, size))
FORWARD(avutil, enum AVChannel, av_channel_layout_channel_from_index,
        (const AVChannelLayout* channel_layout, unsigned int idx), (channel_layout, idx))
FORWARD(avutil, int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src))
FORWARD(avutil, void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
        (ch_layout, nb_channels))
FORWARD(avutil, void, av_dict_free, (AVDictionary * *m), (m))
FORWARD(avutil, AVDictionaryEntry*, av_dict_get,
        (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
        (m, key, prev, flags))
FORWARD(avutil, int, av_dict_set, (AVDictionary * *pm, const char* key, const char* value, int flags),
        (pm, key, value, flags))
FORWARD(avutil, int, av_dict_set_int, (AVDictionary * *pm, const char* key, int64_t value, int flags),
        (pm, key, value, flags))
FORWARD(avformat, int, av_find_best_stream,
        (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
         const AVCodec** decoder_ret, int flags),
        (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
FORWARD(avutil, AVFrame*, av_frame_alloc, (), ())
FORWARD(avutil, void, av_frame_free, (AVFrame * *frame), (frame))
FORWARD(avutil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
FORWARD(avutil, void, av_frame_move_ref, (AVFrame * dst, AVFrame* src), (dst, src))
FORWARD(avutil, void, av_frame_unref, (AVFrame * frame), (frame))
FORWARD(avutil, enum AVSampleFormat, av_get_packed_sample_fmt, (enum AVSampleFormat sample_fmt), (sample_fmt))
FORWARD(avformat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
FORWARD(avutil, void, av_log_set_level, (int level), (level))
FORWARD(avutil, void, av_free, (void* ptr), (ptr))
FORWARD(avutil, void, av_freep, (void* ptr), (ptr))
FORWARD(avutil, void*, av_malloc, (size_t size), (size))
FORWARD(avutil, void*, av_mallocz, (size_t size), (size))
FORWARD(avcodec, int, av_new_packet, (AVPacket * pkt, int size), (pkt, size))
FORWARD(avcodec, AVPacket*, av_packet_alloc, (), ())
FORWARD(avcodec, void, av_packet_free, (AVPacket * *pkt), (pkt))
FORWARD(avcodec, uint8_t*, av_packet_get_side_data,
        (const AVPacket* pkt, enum AVPacketSideDataType type, size_t* size), (pkt, type, size))
FORWARD(avcodec, void, av_packet_move_ref, (AVPacket * dst, AVPacket* src), (dst, src))
FORWARD(avcodec, void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
        (pkt, tb_src, tb_dst))
FORWARD(avcodec, void, av_packet_unref, (AVPacket * pkt), (pkt))
FORWARD(avutil, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
FORWARD(avformat, int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
FORWARD(avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
FORWARD(avutil, int64_t, av_rescale_q_rnd, (int64_t a, AVRational bq, AVRational cq, enum AVRounding rnd),
        (a, bq, cq, rnd))
FORWARD(avutil, int, av_sample_fmt_is_planar, (enum AVSampleFormat sample_fmt), (sample_fmt))
FORWARD(avformat, int, av_seek_frame, (AVFormatContext * s, int stream_index, int64_t timestamp, int flags),
        (s, stream_index, timestamp, flags))
FORWARD(avutil, int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size),
        (errnum, errbuf, errbuf_size))
FORWARD(avformat, int, av_write_trailer, (AVFormatContext * s), (s))
FORWARD(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
FORWARD(avcodec, const AVCodecDescriptor*, avcodec_descriptor_get, (enum AVCodecID id), (id))
FORWARD(avcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
FORWARD(avcodec, const AVCodec*, avcodec_find_decoder_by_name, (const char* name), (name))
FORWARD(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
FORWARD(avcodec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
FORWARD(avcodec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
FORWARD(avcodec, int, avcodec_open2, (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
        (avctx, codec, options))
FORWARD(avcodec, int, avcodec_parameters_copy, (AVCodecParameters * dst, const AVCodecParameters* src),
        (dst, src))
FORWARD(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters * par, const AVCodecContext* codec),
        (par, codec))
FORWARD(avcodec, int, avcodec_parameters_to_context, (AVCodecContext * codec, const AVCodecParameters* par),
        (codec, par))
FORWARD(avcodec, int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame* frame), (avctx, frame))
FORWARD(avcodec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt), (avctx, avpkt))
FORWARD(avcodec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame), (avctx, frame))
FORWARD(avcodec, int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt))
FORWARD(avformat, int, avformat_alloc_output_context2,
        (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name,
         const char* filename),
        (ctx, oformat, format_name, filename))
FORWARD(avformat, AVFormatContext*, avformat_alloc_context, (), ())
FORWARD(avformat, void, avformat_close_input, (AVFormatContext * *s), (s))
FORWARD(avformat, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options),
        (ic, options))
FORWARD(avformat, void, avformat_free_context, (AVFormatContext * s), (s))
FORWARD(avformat, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
FORWARD(avformat, int, avformat_open_input,
        (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
        (ps, url, fmt, options))
FORWARD(avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary** options), (s, options))
FORWARD(avformat, AVIOContext*, avio_alloc_context,
        (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
         int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
         int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
         int64_t (*seek)(void* opaque, int64_t offset, int whence)),
        (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
FORWARD(avformat, int, avio_closep, (AVIOContext * *s), (s))
FORWARD(avformat, void, avio_context_free, (AVIOContext * *s), (s))
FORWARD(avformat, int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))
FORWARD(avformat, int64_t, avio_seek, (AVIOContext * s, int64_t offset, int whence), (s, offset, whence))
FORWARD(avformat, int64_t, avio_size, (AVIOContext * s), (s))

#undef FORWARD
