#pragma once

#include "app/formats/ChunkedFormat.h"

/// WAVE and RF64 files.
class ZVWaveFormat final : public ChunkedFormat {
public:
    using Settings = QVariantMap;

    QString formatName() const override { return "WAVE"; }
    QString localizedFormatName() const override;
    QStringList validExtensions() const override { return {"wav", "wave", "bwf", "amb"}; }
    Signature checkSignature(const QByteArray& head) const override;
    Properties properties() const override { return {.hasSettings = true, .canEditMetadata = true}; }

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    /// The settings of a save, with the keys of `saveSettings`.
    Settings extractWaveSettingsFromMetadata(const Metadata& metadata) const;
    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;

protected:
    bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                          ZVProcessing& task) const override;
};
