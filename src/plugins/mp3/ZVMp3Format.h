#pragma once

#include "framework/formats/ZVSoundFormat.h"

/// MPEG audio files, read through mpg123 and written through lame, with ID3 tags; their tags can be
/// rewritten without encoding the sound anew.
class ZVMp3Format final : public ZVSoundFormat {
public:
    QString formatName() const override { return "Mp3 (LAME)"; }
    QString localizedFormatName() const override;
    QStringList validExtensions() const override { return {"mp3", "mp2", "mus2"}; }
    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;

private:
    bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                          ZVProcessing& task) const override;
};
