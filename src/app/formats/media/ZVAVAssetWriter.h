#pragma once

#include "app/formats/media/ZVAVFormat.h"
#include "platform/codecs/MediaFile.h"

#include <optional>

/// Encodes a sound into a movie or MPEG-4 file, with its tags and cover, its markers as chapters where
/// the container keeps them, and the video of the movie it came from copied packet for packet.
class ZVAVAssetWriter final : public ZVSoundFormatWriter {
public:
    explicit ZVAVAssetWriter(const ZVAVFormat& format);
    ~ZVAVAssetWriter() override;

    /// A movie's chapter track: an empty chapter up to the first marker, then one for each marker.
    static std::vector<MediaChapter> chaptersFor(Markers markers);

private:
    void startWriteFile(const QString& path, const Metadata& metadata) override;
    DKStreamDescription blockFormat(const DKStreamDescription& sound) override;
    void startWriteData(Frame approximateFrames, const DKStreamDescription& blocks) override;
    void writeBlock(std::span<const std::byte> frames) override;
    void endWriteData() override;
    void endWrite() noexcept override;

    const ZVAVFormat& avFormat_;
    QString path_;
    Metadata metadata_;
    ZVAVFormat::Encoding encoding_;
    std::optional<MediaWriter> writer_;
    AudioBuffer planar_;
    int channels_ = 2;
};
