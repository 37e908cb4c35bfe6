#include "plugins/ogg/ZVOggStreamDecoder.h"

#include "platform/system/Log.h"

#include <QFileInfo>
#include <QUrl>

#include <vorbis/vorbisfile.h>

namespace {

constexpr std::int64_t decodedBytesOfRoom = 3'000'000;
constexpr int pieceBytes = 4096;
/// Fewer bytes than this say nothing yet.
constexpr qsizetype leastBytes = 10;

} // namespace

ZVOggStreamDecoder::ZVOggStreamDecoder()
    : ZVStreamDecoder(decodedBytesOfRoom)
{
}

ZVOggStreamDecoder::~ZVOggStreamDecoder()
{
    stopDecoding();
    if (decoder_.joinable())
        decoder_.join();
}

ZVStreamDecoder::Recognition ZVOggStreamDecoder::canDecodeStream(const QByteArray& firstBytes,
                                                                 const QUrl& url, const QVariantMap& headers)
{
    if (firstBytes.size() < leastBytes)
        return Recognition::NeedMore;
    if (QFileInfo(url.path()).suffix().compare("ogg", Qt::CaseInsensitive) == 0) {
        qCDebug(ZVLogger) << "URL looks like Ogg...";
        return Recognition::Yes;
    }
    if (firstBytes.startsWith("OggS")) {
        qCDebug(ZVLogger) << "Yep, got an Ogg stream...";
        return Recognition::Yes;
    }
    const QString type = typeForData(headers);
    return type == "audio/ogg" || type == "application/ogg" || type == "application/x-ogg" ? Recognition::Yes
                                                                                           : Recognition::No;
}

void ZVOggStreamDecoder::feedData(const QByteArray& bytes)
{
    {
        const std::scoped_lock lock(mutex_);
        waiting_.append(bytes);
    }
    arrived_.notify_one();
}

bool ZVOggStreamDecoder::finaliseStream()
{
    decoder_ = std::thread(&ZVOggStreamDecoder::decode, this);
    return true;
}

void ZVOggStreamDecoder::stopDecoding()
{
    {
        const std::scoped_lock lock(mutex_);
        stopped_ = true;
    }
    ZVStreamDecoder::stopDecoding();
    arrived_.notify_all();
}

std::size_t ZVOggStreamDecoder::take(void* bytes, std::size_t count)
{
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return stopped_ || taken_ < waiting_.size(); });
    if (stopped_)
        return 0;
    const auto given = std::min<qsizetype>(qsizetype(count), waiting_.size() - taken_);
    std::memcpy(bytes, waiting_.constData() + taken_, std::size_t(given));
    taken_ += given;
    // Drop what was taken now and then, not at every byte.
    if (taken_ > 65'536) {
        waiting_.remove(0, taken_);
        taken_ = 0;
    }
    usedBytes_ += given;
    return std::size_t(given);
}

void ZVOggStreamDecoder::decode()
{
    const ov_callbacks callbacks{
        [](void* bytes, size_t size, size_t count, void* self) -> size_t {
            return size == 0 ? 0 : static_cast<ZVOggStreamDecoder*>(self)->take(bytes, size * count) / size;
        },
        nullptr, nullptr, nullptr};
    OggVorbis_File stream{};
    const bool opened = ov_open_callbacks(this, &stream, nullptr, 0, callbacks) == 0;

    // Without a header the stream is still announced, in the layout that is most likely, and stays silent.
    DKStreamDescription layout{44100, 2, SampleType::Int16};
    int kilobits = 0;
    const vorbis_info* info = opened ? ov_info(&stream, -1) : nullptr;
    if (info) {
        layout = {double(info->rate), info->channels, SampleType::Int16};
        kilobits = int(info->bitrate_nominal / 1000);
    }
    headerFound(layout, std::max(kilobits, 0));

    if (info) {
        char piece[pieceBytes];
        int link = 0;
        while (!stopped_) {
            const long count = ov_read(&stream, piece, pieceBytes, 0, 2, 1, &link);
            if (count == OV_HOLE)
                continue; // A gap in the stream; vorbisfile finds its way again.
            if (count <= 0) {
                if (count < 0)
                    qCDebug(ZVLogger) << "The Ogg stream failed with" << count;
                break;
            }
            // The pushed bytes have one layout; a later link in another ends the stream.
            if (const vorbis_info* now = ov_info(&stream, link);
                !now || now->channels != info->channels || now->rate != info->rate)
                break;
            pusher().pushBytes(std::as_bytes(std::span(piece, std::size_t(count))));
        }
    }
    if (opened)
        ov_clear(&stream);
    pusher().finish();
}
