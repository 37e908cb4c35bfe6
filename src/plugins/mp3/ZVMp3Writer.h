#pragma once

#include "plugins/shared/PluginTools.h"

/// Saves MP3 through lame, which writes the file. The ID3v2 block goes into the room that lame leaves
/// for it at the start, so that lame's own header behind it stays valid; an ID3v1 block is appended.
class ZVMp3Writer final : public ToolEncoderWriter {
public:
    explicit ZVMp3Writer(const ZVSoundFormat& format);

    /// lame's arguments for 16-bit samples at the rate, given the settings merged into the metadata and a
    /// prepared ID3v2 block of that size (0 for none).
    static QStringList lameArguments(const Metadata& settings, double rate, int channels, qsizetype tagBytes,
                                     const QString& path);

    /// The document's metadata with the stored settings where it has none. The encoder's own arguments
    /// come only from the stored settings, never from a file's tags.
    static Metadata settingsFor(const Metadata& metadata);

private:
    ChildProcess::Options encoder(const DKStreamDescription& blocks) override;
    void finishFile() override;

    Metadata settings_;
    QByteArray id3v2_;
};
