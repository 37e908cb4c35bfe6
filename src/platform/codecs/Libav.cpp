#include "platform/codecs/Libav.h"

#include "platform/codecs/CodecSession.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace libav {

namespace {

struct Atom {
    std::int64_t start;
    std::int64_t body;
    std::int64_t end;
};

/// Paths are taken as files, whatever characters they hold.
std::string urlFor(const std::string& path)
{
    return "file:" + path;
}

/// The first atom of that name within [start, end) of the file, found by the atoms' headers alone.
std::optional<Atom> findAtom(int file, std::int64_t start, std::int64_t end, const char* name)
{
    for (std::int64_t position = start; end - position >= 8;) {
        std::array<unsigned char, 16> header{};
        const auto read = pread(file, header.data(), header.size(), position);
        if (read < 8)
            return std::nullopt;
        std::uint64_t size = AV_RB32(header.data());
        std::int64_t headerBytes = 8;
        if (size == 1) {
            if (read < 16)
                return std::nullopt;
            size = AV_RB64(header.data() + 8);
            headerBytes = 16;
        } else if (size == 0) {
            size = std::uint64_t(end - position);
        }
        if (size < std::uint64_t(headerBytes) || size > std::uint64_t(end - position))
            return std::nullopt;
        if (std::memcmp(header.data() + 4, name, 4) == 0)
            return Atom{position, position + headerBytes, position + std::int64_t(size)};
        position += std::int64_t(size);
    }
    return std::nullopt;
}

/// The last free-form item of the list that gives the encoder's priming, which the library skips on
/// decoding.
std::optional<Atom> primingItem(int file, const Atom& list)
{
    std::optional<Atom> found;
    for (auto item = findAtom(file, list.body, list.end, "----"); item;
         item = findAtom(file, item->end, list.end, "----")) {
        // A full box: a version and flags come before the name's letters.
        constexpr std::string_view primingName = "itunsmpb";
        const auto name = findAtom(file, item->body, item->end, "name");
        if (!name || name->end - name->body != 4 + std::int64_t(primingName.size()))
            continue;
        std::string letters(primingName.size(), '\0');
        if (pread(file, letters.data(), letters.size(), name->body + 4) != std::int64_t(letters.size()))
            continue;
        std::ranges::transform(letters, letters.begin(),
                               [](char letter) { return char(std::tolower(letter)); });
        if (letters == primingName)
            found = item;
    }
    return found;
}

/// Bytes that libavformat reads in place of the file's own.
struct Overlay {
    std::int64_t start = 0;
    std::vector<std::uint8_t> bytes;
};

/// The tag list of an MPEG-4 file's movie (its user data holds metadata, and that the list) turned to
/// free space, but for the item that gives the priming; none for a file of another kind.
std::optional<Overlay> itemListHidden(int file, std::int64_t fileBytes)
{
    const auto movie = findAtom(file, 0, fileBytes, "moov");
    const auto userData = movie ? findAtom(file, movie->body, movie->end, "udta") : std::nullopt;
    const auto metadata = userData ? findAtom(file, userData->body, userData->end, "meta") : std::nullopt;
    // A full box: a version and flags come first.
    const auto list = metadata ? findAtom(file, metadata->body + 4, metadata->end, "ilst") : std::nullopt;
    if (!list)
        return std::nullopt;
    const auto priming = primingItem(file, *list);
    if (!priming)
        return Overlay{list->start + 4, {'f', 'r', 'e', 'e'}};

    // The list keeps that item alone, and free space fills the rest of its room.
    constexpr std::int64_t headerBytes = 8;
    constexpr std::int64_t largestItem = 65536;
    const std::int64_t itemBytes = priming->end - priming->start;
    const std::int64_t kept = headerBytes + itemBytes;
    const std::int64_t rest = list->end - list->start - kept;
    // A list with little else is quick to read as it stands.
    if (itemBytes > largestItem || rest < headerBytes || rest > std::int64_t(UINT32_MAX))
        return std::nullopt;
    Overlay overlay{list->start, std::vector<std::uint8_t>(std::size_t(kept + headerBytes))};
    std::uint8_t* bytes = overlay.bytes.data();
    AV_WB32(bytes, std::uint32_t(kept));
    std::memcpy(bytes + 4, "ilst", 4);
    if (pread(file, bytes + headerBytes, std::size_t(itemBytes), priming->start) != itemBytes)
        return std::nullopt;
    AV_WB32(bytes + kept, std::uint32_t(rest));
    std::memcpy(bytes + kept + 4, "free", 4);
    return overlay;
}

/// A file that libavformat reads through us, with some of its bytes read otherwise.
struct MaskedFile {
    int descriptor = -1;
    std::int64_t size = 0;
    std::int64_t position = 0;
    Overlay overlay;

    static int read(void* opaque, std::uint8_t* bytes, int count)
    {
        auto& file = *static_cast<MaskedFile*>(opaque);
        const auto read =
            TEMP_FAILURE_RETRY(pread(file.descriptor, bytes, std::size_t(count), file.position));
        if (read < 0)
            return AVERROR(errno);
        if (read == 0)
            return AVERROR_EOF;
        const Overlay& overlay = file.overlay;
        const std::int64_t from = std::max(file.position, overlay.start);
        const std::int64_t to =
            std::min(file.position + read, overlay.start + std::int64_t(overlay.bytes.size()));
        if (from < to)
            std::memcpy(bytes + (from - file.position), overlay.bytes.data() + (from - overlay.start),
                        std::size_t(to - from));
        file.position += read;
        return int(read);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto& file = *static_cast<MaskedFile*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return file.size;
        case SEEK_SET: break;
        case SEEK_CUR: offset += file.position; break;
        case SEEK_END: offset += file.size; break;
        default: return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        return file.position = offset;
    }
};

constexpr int maskedBufferBytes = 65536;

/// None where the file has no tag list, or cannot be opened here (the library then says why).
AVIOContext* maskedInput(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    auto overlay =
        fstat(descriptor, &status) == 0 ? itemListHidden(descriptor, status.st_size) : std::nullopt;
    if (!overlay) {
        ::close(descriptor);
        return nullptr;
    }
    auto* file = new MaskedFile{descriptor, status.st_size, 0, std::move(*overlay)};
    auto* buffer = static_cast<unsigned char*>(av_malloc(maskedBufferBytes));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, maskedBufferBytes, 0, file, MaskedFile::read,
                                                  nullptr, MaskedFile::seek)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        ::close(descriptor);
        delete file;
        throw std::bad_alloc();
    }
    return io;
}

} // namespace

void FreeInput::operator()(AVFormatContext* context) const
{
    const bool ours = context->flags & AVFMT_FLAG_CUSTOM_IO;
    AVIOContext* io = context->pb;
    avformat_close_input(&context);
    if (ours)
        freeMaskedIO(io);
}

void freeMaskedIO(AVIOContext* io)
{
    if (!io)
        return;
    auto* file = static_cast<MaskedFile*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
    if (file)
        ::close(file->descriptor);
    delete file;
}

void silenceLibrary()
{
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);
}

Input openInput(const std::string& path)
{
    silenceLibrary();
    AVFormatContext* context = nullptr;
    // The library files each tag with a search through those it has, which grows with the square of their
    // count; the tags of these files are read apart, so it is spared the list of them.
    if (auto masked = maskedInput(path)) {
        context = avformat_alloc_context();
        if (!context) {
            freeMaskedIO(masked);
            throw std::bad_alloc();
        }
        context->pb = masked;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        // On failure the library frees the context, though not what reads for it.
        if (const int status = avformat_open_input(&context, urlFor(path).c_str(), nullptr, nullptr);
            status < 0) {
            freeMaskedIO(masked);
            CodecSession::check(status);
        }
    } else {
        CodecSession::check(avformat_open_input(&context, urlFor(path).c_str(), nullptr, nullptr));
    }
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
