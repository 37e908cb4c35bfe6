#include "app/formats/media/ZVAVAssetWriter.h"

#include "app/formats/media/MediaSource.h"
#include "app/formats/mp4/Mp4Tags.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {

[[noreturn]] void failed(const CodecError& error)
{
    throw ZVError(localized("Unspecified error while writing file.") + " (" + QString::fromUtf8(error.what())
                  + ")");
}

} // namespace

ZVAVAssetWriter::ZVAVAssetWriter(const ZVAVFormat& format)
    : ZVSoundFormatWriter(format)
    , avFormat_(format)
{
}

ZVAVAssetWriter::~ZVAVAssetWriter() = default;

std::vector<MediaChapter> ZVAVAssetWriter::chaptersFor(Markers markers)
{
    std::vector<MediaChapter> chapters;
    if (markers.empty())
        return chapters;
    std::ranges::stable_sort(markers, {}, &ZVMarker::position);
    if (markers.front().position > 0)
        chapters.push_back({0, ""});
    for (const auto& marker : markers)
        chapters.push_back({std::max<Frame>(marker.position, 0), marker.name.toStdString()});
    return chapters;
}

void ZVAVAssetWriter::startWriteFile(const QString& path, const Metadata& metadata)
{
    path_ = path;
    metadata_ = metadata;
}

DKStreamDescription ZVAVAssetWriter::blockFormat(const DKStreamDescription& sound)
{
    encoding_ = avFormat_.encodingFor(metadata_, ZVSoundQuality::qualityWithFormat(sound));
    metadata_[meta::originalSampleRate] = sound.sampleRate;
    const double rate = ZVAVFormat::encodableRate(encoding_.codec, sound.sampleRate);
    return DKStreamDescription{rate, std::clamp(sound.channelsPerFrame, 1, 2), SampleType::Float32}.native();
}

void ZVAVAssetWriter::startWriteData(Frame, const DKStreamDescription& blocks)
{
    MediaLayout layout{.muxer = avFormat_.row().muxer,
                       .codec = encoding_.codec,
                       .sampleRate = blocks.sampleRate,
                       .channels = blocks.channelsPerFrame,
                       .bitsPerSample = encoding_.bitDepth,
                       .bitRate = encoding_.bitRate,
                       .bigEndian = std::string_view(avFormat_.row().muxer) == "au"};
    if (avFormat_.row().canMarkers)
        layout.chapters = chaptersFor(markersAtRate(metadata_, blocks.sampleRate));
    if (avFormat_.row().canMovie) {
        layout.videoFrom = metadata_.value(meta::quickTimeMovie).toString().toStdString();
        // Players of movies show the cover as a picture track.
        if (const QImage cover = QImage::fromData(metadata_.value(meta::artwork).toByteArray());
            !cover.isNull()) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            if (cover.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90)) {
                const auto* bytes = reinterpret_cast<const std::byte*>(jpeg.constData());
                layout.stillJPEG.assign(bytes, bytes + jpeg.size());
                layout.stillWidth = cover.width();
                layout.stillHeight = cover.height();
            }
        }
    }
    channels_ = blocks.channelsPerFrame;
    try {
        writer_.emplace(path_.toStdString(), layout);
    } catch (const CodecError& error) {
        failed(error);
    }
}

void ZVAVAssetWriter::writeBlock(std::span<const std::byte> bytes)
{
    try {
        writer_->write(mediaSource::planarBlock(bytes, channels_, planar_));
    } catch (const CodecError& error) {
        failed(error);
    }
}

void ZVAVAssetWriter::endWriteData()
{
    try {
        writer_->finish();
    } catch (const CodecError& error) {
        failed(error);
    }
    writer_.reset();
    if (avFormat_.row().itemTags)
        mp4Tags::write(path_, metadata_);
}

void ZVAVAssetWriter::endWrite() noexcept
{
    writer_.reset();
}
