#include "app/formats/media/ZVAVAssetReader.h"

#include "app/formats/media/MediaSource.h"
#include "app/formats/media/ZVAVFormat.h"
#include "app/formats/mp4/Mp4Tags.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

ZVAVAssetReader::ZVAVAssetReader(const ZVAVFormat& format)
    : ZVSoundFormatReader(format)
    , avFormat_(format)
{
}

SoundFile ZVAVAssetReader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool sound = avFormat_.holdsOneStream();
    std::optional<MediaReader> reader;
    std::optional<mediaSource::Mix> mix;
    try {
        if (sound)
            reader.emplace(absolute.toStdString());
        else
            mix.emplace(absolute.toStdString());
    } catch (const CodecError&) {
        throw ZVError(localized("QuickTime cannot open file"));
    }
    const MediaDescription& description = sound ? reader->description() : mix->last();

    Metadata metadata = avFormat_.row().itemTags ? mp4Tags::read(absolute) : Metadata{};
    mediaSource::describe(description, avFormat_.codecKey(), avFormat_.bitrateKey(), metadata);
    // The sounds of the lossy codecs in these files are taken as of 16 bits, as a save in another format
    // would write them.
    if (sound && !metadata.contains(meta::bitdepth))
        metadata.insert(meta::bitdepth, 16);
    if (description.hasVideo) {
        metadata.insert(meta::quickTimeMovie, absolute);
        // A movie without a cover shows a picture of its own.
        if (!metadata.contains(meta::artwork))
            if (const MediaPicture still = stillOfMovie(absolute.toStdString()); !still.rgb.empty()) {
                const QImage image(still.rgb.data(), still.width, still.height, still.width * 3,
                                   QImage::Format_RGB888);
                QByteArray png;
                QBuffer buffer(&png);
                if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
                    metadata.insert(meta::artwork, png);
            }
    }

    Markers markers;
    for (const auto& chapter : sound ? reader->chaptersAt(description.sampleRate) : mix->chapters())
        // A movie's chapters begin with an empty one up to the first marker.
        if (chapter.start > 0 || !chapter.title.empty())
            markers.push_back({chapter.start, QString::fromStdString(chapter.title)});
    if (!markers.empty())
        setMarkers(metadata, markers);

    if (sound)
        return mediaSource::readSound(*reader, task, std::move(metadata), description.fileChannels);
    SoundFile read{mix->readTracks(task), metadata, description.fileChannels};
    read.statedFrames = mediaSource::statedBeyondPadding(mix->statedFrames(), read.tracks);
    return read;
}
