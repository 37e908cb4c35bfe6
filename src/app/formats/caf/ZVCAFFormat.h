#pragma once

#include "framework/formats/ZVSoundFormat.h"
#include "platform/codecs/Codecs.h"

/// CAF files in AAC, Apple Lossless or PCM. The chunks are ours, around the codec's packets; tags and
/// markers are kept in chunks of their own, so that a change of them copies the rest as it is.
class ZVCAFFormat final : public ZVSoundFormat {
public:
    static constexpr auto name = "ZVAVFormat-caf";

    QString formatName() const override { return name; }
    QString localizedFormatName() const override { return "CAF"; }
    QStringList validExtensions() const override { return {"caf"}; }
    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;

protected:
    bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                          ZVProcessing& task) const override;
};
