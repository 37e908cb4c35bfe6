#pragma once

#include "app/formats/chunks/ChunkedFormat.h"
#include "app/formats/chunks/SaveSettings.h"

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

    /// What a save with these settings writes of samples of that rate and channels, as
    /// `wave::layoutKey` gives it.
    static QString layoutOf(const saveSettings::Effective& settings, int channels, double rate);

protected:
    bool keepsChunks(const ReadableTracks& tracks, const Metadata& metadata) const override;
    bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                          ZVProcessing& task) const override;
};
