#pragma once

#include "framework/formats/ZVSoundFormat.h"
#include "plugins/shared/CTagHeader.h"

namespace opus {

// The Opus settings, in a document's metadata and, under `settingsKey`, in the settings store.
inline constexpr auto settingsKey = "ZVOpusSettings";
inline constexpr auto encodingType = "ZVOpusencodingtype";

/// The standard bit rate that an encoder is given for a request in kbit/s: the lower neighbour
/// unless the request lies beyond 1/2.7 of the way to the upper one.
int bitRateNearestTo(int kilobits);
/// The standard bit rate for the metadata's request, with 128 kbit/s for none.
int bitRateFor(const Metadata& metadata);

/// The comments of an Opus file and the metadata keys that hold them.
const std::vector<CTagHeader::Mapping>& commentKeys();
/// What the writer saves: those comments, the other text keys under their usual names and the travelling
/// comments. The comment goes under COMMENT where a description of its own is kept. Comments too long to
/// be an argument of the encoder, such as large pictures, are left out.
CTagHeader commentsToWrite(const Metadata& metadata);
/// Whether the writer must leave a comment out.
bool leavesCommentsOut(const Metadata& metadata);

} // namespace opus

/// Ogg Opus files, read through opusdec and written through opusenc.
class ZVOpusFormat final : public ZVSoundFormat {
public:
    QString formatName() const override { return "Ogg Opus"; }
    QStringList validExtensions() const override { return {"opus"}; }
    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;
};
