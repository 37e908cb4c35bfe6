#include "platform/codecs/Libav.h"

#include "platform/codecs/CodecSession.h"

#include <algorithm>
#include <mutex>

namespace libav {

namespace {

/// Paths are taken as files, whatever characters they hold.
std::string urlFor(const std::string& path)
{
    return "file:" + path;
}

} // namespace

void silenceLibrary()
{
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);
}

Input openInput(const std::string& path)
{
    silenceLibrary();
    AVFormatContext* context = nullptr;
    CodecSession::check(avformat_open_input(&context, urlFor(path).c_str(), nullptr, nullptr));
    Input input(context);
    // Below this the library found no mark of the container, only bytes that might pass for a raw
    // stream of some codec: text, for one, passes for AMR. A short stream that the name agrees with is
    // taken, though.
    const char* extensions = context->iformat ? context->iformat->extensions : nullptr;
    if (context->probe_score < AVPROBE_SCORE_EXTENSION
        && !(extensions && av_match_ext(path.c_str(), extensions)))
        throw CodecError(AVERROR_INVALIDDATA);
    CodecSession::check(avformat_find_stream_info(context, nullptr));
    return input;
}

bool isVideo(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO
           && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

void setChapters(AVFormatContext& output, const std::vector<MediaChapter>& chapters, int rate, Frame end)
{
    if (chapters.empty())
        return;
    output.chapters = static_cast<AVChapter**>(av_calloc(chapters.size(), sizeof(AVChapter*)));
    if (!output.chapters)
        throw std::bad_alloc();
    for (std::size_t index = 0; index < chapters.size(); ++index) {
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!chapter)
            throw std::bad_alloc();
        output.chapters[output.nb_chapters++] = chapter;
        chapter->id = std::int64_t(index + 1);
        chapter->time_base = {1, rate};
        chapter->start = chapters[index].start;
        chapter->end =
            index + 1 < chapters.size() ? chapters[index + 1].start : std::max(end, chapter->start);
        av_dict_set(&chapter->metadata, "title", chapters[index].title.c_str(), 0);
    }
}

Output openOutput(const std::string& muxer)
{
    silenceLibrary();
    AVFormatContext* context = nullptr;
    CodecSession::check(avformat_alloc_output_context2(&context, nullptr, muxer.c_str(), nullptr));
    return Output(context);
}

void startOutput(AVFormatContext& output, const std::string& path, int timeScale)
{
    CodecSession::check(avio_open(&output.pb, urlFor(path).c_str(), AVIO_FLAG_WRITE));
    AVDictionary* options = nullptr;
    // Only in the sample rate are the chapters exact.
    av_dict_set_int(&options, "movie_timescale", timeScale, 0);
    const int status = avformat_write_header(&output, &options);
    av_dict_free(&options);
    CodecSession::check(status);
}

void endOutput(AVFormatContext& output)
{
    CodecSession::check(av_write_trailer(&output));
    CodecSession::check(avio_closep(&output.pb));
}

AVStream* copyStream(AVFormatContext& output, const AVStream& stream)
{
    AVStream* copy = avformat_new_stream(&output, nullptr);
    if (!copy)
        throw std::bad_alloc();
    CodecSession::check(avcodec_parameters_copy(copy->codecpar, stream.codecpar));
    copy->codecpar->codec_tag = 0;
    copy->time_base = stream.time_base;
    copy->disposition = stream.disposition;
    return copy;
}

Packet newPacket()
{
    Packet packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

} // namespace libav
