#pragma once

#include "plugins/shared/PluginTools.h"

/// Saves Ogg Opus through opusenc, which writes the file, with the tags as comments.
class ZVOpusWriter final : public ToolEncoderWriter {
public:
    explicit ZVOpusWriter(const ZVSoundFormat& format);

    /// opusenc's arguments for 16-bit samples, given the settings merged into the metadata.
    static QStringList opusencArguments(const Metadata& settings, double rate, int channels,
                                        const QString& path);

private:
    ChildProcess::Options encoder(const DKStreamDescription& blocks) override;
};
