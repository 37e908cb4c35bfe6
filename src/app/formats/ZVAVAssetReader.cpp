#include "app/formats/ZVAVAssetReader.h"

#include "app/formats/Mp4Tags.h"
#include "app/formats/TrackLayout.h"
#include "app/formats/ZVAVFormat.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/pipeline/ZVAudioSource.h"
#include "platform/codecs/MediaFile.h"

#include <QFileInfo>

namespace {

/// The decoded samples as a source for `readIntoTracks`.
class MediaSource final : public ZVAudioSource {
public:
    explicit MediaSource(MediaReader& reader)
        : reader_(reader)
    {
    }

    DKStreamDescription format() const override
    {
        const auto& description = reader_.description();
        return {description.sampleRate, description.channels, SampleType::Float32};
    }

    Frame retrieveData(AudioBlock block) override
    {
        Frame filled = 0;
        while (filled < block.frames()) {
            if (pending_.frames() == 0) {
                pending_ = reader_.read();
                if (pending_.frames() == 0)
                    break;
            }
            const Frame frames = std::min(pending_.frames(), block.frames() - filled);
            block.slice(filled, frames).copyFrom(pending_.first(frames));
            pending_ = pending_.from(frames);
            filled += frames;
        }
        return filled;
    }

    Frame approximateFrames() const override
    {
        const Frame frames = reader_.description().frames;
        return frames >= 0 ? frames : unknownLength;
    }
    double approximatePos() const override { return reader_.progress(); }

private:
    MediaReader& reader_;
    AudioBlock pending_;
};

void describe(const ZVAVFormat& format, const MediaDescription& description, Metadata& metadata)
{
    constexpr CodecID alac = codec::named("alac");
    metadata.insert(format.codecKey(), description.codec);
    metadata.insert(meta::codec, description.codec ? ZVSoundFormat::stringForFormat(description.codec)
                                                   : QString::fromStdString(description.codecName));
    if (description.codec == alac || description.codec == codec::linearPCM)
        metadata.insert(meta::bitdepth, std::clamp(description.bitsPerSample, 16, 32));
    if (description.bitRate > 1) {
        metadata.insert(format.bitrateKey(), qint64(description.bitRate));
        if (description.codec != alac && description.codec != codec::linearPCM)
            metadata.insert(meta::bitrate, QString::number(description.bitRate / 1000));
    }
}

} // namespace

ZVAVAssetReader::ZVAVAssetReader(const ZVAVFormat& format)
    : ZVSoundFormatReader(format)
    , avFormat_(format)
{
}

SoundFile ZVAVAssetReader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::optional<MediaReader> reader;
    try {
        reader.emplace(absolute.toStdString());
    } catch (const CodecError&) {
        throw ZVError(localized("QuickTime cannot open file"));
    }
    const MediaDescription& description = reader->description();

    Metadata metadata = mp4Tags::read(absolute);
    describe(avFormat_, description, metadata);
    if (description.hasVideo)
        metadata.insert(meta::quickTimeMovie, absolute);

    Markers markers;
    for (const auto& chapter : description.chapters)
        // A movie's chapters begin with an empty one up to the first marker.
        if (chapter.start > 0 || !chapter.title.empty())
            markers.push_back({chapter.start, QString::fromStdString(chapter.title)});
    if (!markers.empty())
        setMarkers(metadata, markers);

    MediaSource source(*reader);
    const std::vector<TrackLayout> layouts{description.channels == 1 ? TrackLayout{1, 2, 0, 0}
                                                                     : TrackLayout{2, 0, 0, 1}};
    try {
        return {readIntoTracks(source, layouts, 4, task), metadata};
    } catch (const CodecError&) {
        throw ZVError(localized("decoding failed"));
    }
}
