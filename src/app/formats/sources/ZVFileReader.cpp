#include "app/formats/sources/ZVFileReader.h"

#include "framework/core/CFile.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

namespace {

/// Small enough for the samples to stay in the processor's cache.
constexpr qint64 bytesPerRead = 64 * 1024;

} // namespace

std::shared_ptr<ZVFileReader> ZVFileReader::readFromFile(const QString& path,
                                                         const DKStreamDescription& format, qint64 offset,
                                                         CodecID codec)
{
    const auto file = std::make_shared<CFile>(path);
    auto layout = PacketLayout::of(format, codec);
    if (!layout)
        throw ZVError(localized("no converter"));
    return std::make_shared<ZVFileReader>(file, std::move(*layout), offset, file->GetEOF() - offset);
}

ZVFileReader::ZVFileReader(std::shared_ptr<const CStream> file, PacketLayout layout, qint64 offset,
                           qint64 length)
    : file_(std::move(file))
    , layout_(std::move(layout))
    , offset_(offset)
    , packets_(length / layout_.bytesPerPacket)
{
    if (offset < 0 || length < 0)
        throw ZVError(localized("The file is shorter than its header."));
}

void ZVFileReader::start()
{
    nextPacket_ = 0;
    undelivered_ = {};
}

Frame ZVFileReader::retrieveData(AudioBlock block)
{
    while (undelivered_.frames() == 0) {
        if (nextPacket_ == packets_)
            return 0;
        decodeMore();
    }
    const Frame frames = std::min(block.frames(), undelivered_.frames());
    block.copyFrom(undelivered_.first(frames));
    undelivered_ = undelivered_.from(frames);
    return frames;
}

bool ZVFileReader::storesFramesOf(const DKStreamDescription& format) const
{
    const DKStreamDescription& stored = layout_.format;
    return layout_.linear && stored.sampleType == format.sampleType && stored.bigEndian == format.bigEndian
           && stored.channelsPerFrame == format.channelsPerFrame;
}

std::span<const std::byte> ZVFileReader::retrieveStored()
{
    if (nextPacket_ == packets_)
        return {};
    readMore();
    return bytes_;
}

void ZVFileReader::readMore()
{
    const qint64 packets =
        std::clamp<qint64>(bytesPerRead / layout_.bytesPerPacket, 1, packets_ - nextPacket_);
    bytes_.resize(packets * layout_.bytesPerPacket);
    file_->ReadBlock(bytes_.data(), offset_ + nextPacket_ * layout_.bytesPerPacket, std::ssize(bytes_));
    nextPacket_ += packets;
}

void ZVFileReader::decodeMore()
{
    readMore();
    const auto packets = std::ssize(bytes_) / layout_.bytesPerPacket;
    const AudioBlock room =
        decoded_.reshape(layout_.format.channelsPerFrame, packets * layout_.framesPerPacket);
    undelivered_ = room.first(layout_.decode(bytes_, room));
}
