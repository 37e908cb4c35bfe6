#pragma once

#include "framework/formats/ZVSoundFormat.h"

/// Windows Media Audio and ASF files, through the ffmpeg tool. Their tags are written but not read.
class ZVWMAFormat final : public ZVSoundFormat {
public:
    QString formatName() const override { return "FFMpeg - WMA"; }
    QString localizedFormatName() const override;
    QStringList validExtensions() const override { return {"wma", "asf"}; }
    Properties properties() const override
    {
        return {.canMultiChannel = false, .hasSettings = true, .maximalChannels = 2};
    }
    Signature checkSignature(const QByteArray& head) const override;

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;

    /// What ffmpeg says of the first audio stream of its input, from the stream lines alone.
    struct Stream {
        QString codec;
        double rate = 44100;
        /// 1 or 2; wider layouts are mixed to 2 by ffmpeg.
        int channels = 1;
        bool wider = false;
        int kilobits = 0;
        /// The input's length, 0 if it does not say.
        double seconds = 0;
    };
    static std::optional<Stream> parseStreamLine(const QString& banner);
    /// The options of the encoder: bit rate and codec, from the metadata.
    static QStringList outputOptions(const Metadata& metadata);
    /// The dialog's starting choices: those of the metadata, the bit rate the nearest one offered, and
    /// what the encoder takes without them.
    static QVariantMap extractWMASettingsFromMetadata(const Metadata& metadata);
};
