#pragma once

#include "app/formats/chunks/ChunkedFormat.h"

/// AIFF and AIFC files. One object for the whole program.
class ZVAIFFFormat final : public ChunkedFormat {
public:
    using Settings = QVariantMap;

    QString formatName() const override { return "AIFF"; }
    QStringList validExtensions() const override { return {"aif", "aifc", "aiff", "cdda"}; }
    Signature checkSignature(const QByteArray& head) const override;
    Properties properties() const override { return {.hasSettings = true, .canEditMetadata = true}; }

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    /// The settings of a save, with the keys of `saveSettings`; linear PCM has no "formatID".
    Settings extractAIFFSettingsFromMetadata(const Metadata& metadata) const;
    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;

protected:
    bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                          ZVProcessing& task) const override;

private:
    bool mixesTracks(const Metadata& metadata) const override;
};
