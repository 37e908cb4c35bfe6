#pragma once

#include "framework/formats/ZVSoundFormat.h"

/// Sound formats that only the media codecs decode, read through them and never written: WavPack,
/// Monkey's Audio, TTA, TAK, Musepack, Speex, FLAC in Ogg and DSD. One object per row of `all`.
class ZVForeignFormat final : public ZVSoundFormat {
public:
    struct Row {
        const char* name;
        const char* localName;
        QStringList extensions;
        /// Whether the first bytes plainly name this format.
        bool (*names)(const QByteArray& head);
    };

    /// The formats in the order in which they are registered.
    static std::vector<std::unique_ptr<ZVForeignFormat>> all();

    explicit ZVForeignFormat(Row row);

    QString formatName() const override { return row_.name; }
    QString localizedFormatName() const override;
    QStringList validExtensions() const override { return row_.extensions; }
    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;

    std::unique_ptr<ZVSoundFormatReader> reader() const override;

private:
    Row row_;
};
