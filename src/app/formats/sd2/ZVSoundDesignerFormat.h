#pragma once

#include "framework/formats/ZVSoundFormat.h"

/// Sound Designer II files, for reading: the samples are the file, and their description and our
/// markers are resources of the fork beside it.
class ZVSoundDesignerFormat final : public ZVSoundFormat {
public:
    QString formatName() const override { return "SoundDesigner"; }
    QString localizedFormatName() const override { return "SoundDesigner II"; }
    QStringList validExtensions() const override { return {"sd2", "sd2f", "sdii", "sdes"}; }
    Properties properties() const override { return {.canWrite = false, .canMultiChannel = true}; }

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;
};
