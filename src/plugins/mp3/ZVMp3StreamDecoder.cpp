#include "plugins/mp3/ZVMp3StreamDecoder.h"

#include "platform/system/ChildProcess.h"
#include "plugins/mp3/ZVMp3Reader.h"

#include <QUrl>

namespace {

constexpr std::int64_t decodedBytesOfRoom = 6'000'000;
constexpr qint64 pieceBytes = 61'440;

} // namespace

ZVMp3StreamDecoder::ZVMp3StreamDecoder()
    : ZVStreamDecoder(decodedBytesOfRoom)
{
}

ZVMp3StreamDecoder::~ZVMp3StreamDecoder()
{
    stopDecoding();
    for (std::thread* thread : {&feeder_, &decoder_}) {
        if (thread->joinable())
            thread->join();
    }
}

ZVStreamDecoder::Recognition ZVMp3StreamDecoder::canDecodeStream(const QByteArray&, const QUrl& url,
                                                                 const QVariantMap& headers)
{
    if (url.path().endsWith(".mp3", Qt::CaseInsensitive))
        return Recognition::Yes;
    return typeForData(headers) == "audio/mpeg" ? Recognition::Yes : Recognition::No;
}

void ZVMp3StreamDecoder::feedData(const QByteArray& bytes)
{
    {
        const std::scoped_lock lock(mutex_);
        waiting_.append(bytes);
    }
    arrived_.notify_one();
}

bool ZVMp3StreamDecoder::finaliseStream()
{
    try {
        tool_ = ZVMp3Reader::readingTask("-", true, [this] {
            if (stopped_)
                throw Cancelled();
        });
    } catch (const ZVError&) {
        return false;
    }
    feeder_ = std::thread(&ZVMp3StreamDecoder::feed, this);
    decoder_ = std::thread(&ZVMp3StreamDecoder::decode, this);
    return true;
}

void ZVMp3StreamDecoder::stopDecoding()
{
    stopped_ = true;
    ZVStreamDecoder::stopDecoding();
    arrived_.notify_all();
    if (tool_)
        tool_->terminate();
}

void ZVMp3StreamDecoder::feed()
{
    try {
        while (!stopped_) {
            QByteArray bytes;
            {
                std::unique_lock lock(mutex_);
                arrived_.wait(lock, [this] { return stopped_ || !waiting_.isEmpty(); });
                std::swap(bytes, waiting_);
            }
            if (!bytes.isEmpty() && !tool_->write(bytes.constData(), bytes.size()))
                break;
            fedBytes_ += bytes.size();
        }
    } catch (const Cancelled&) {
    }
}

void ZVMp3StreamDecoder::decode()
{
    bool hasHeader = false;
    QByteArray piece(pieceBytes, '\0');
    try {
        while (const qint64 count = tool_->read(piece.data(), piece.size())) {
            if (!hasHeader) {
                try {
                    if (const auto header = ZVMp3Reader::interpretOutput(tool_->errorText())) {
                        headerFound({header->rate, header->channels, SampleType::Float32},
                                    header->metadata.value(meta::bitrate).toInt());
                        hasHeader = true;
                    }
                } catch (const ZVError&) {
                    // Another header may follow once mpg123 has found its way into the stream.
                }
            }
            pusher().pushBytes(std::as_bytes(std::span(piece.constData(), std::size_t(count))));
        }
    } catch (const Cancelled&) {
    } catch (const std::exception&) {
    }
    pusher().finish();
}
