#pragma once

#include "framework/formats/CFilePlug.h"
#include "framework/formats/ZVSoundFormatReader.h"

/// Reads a file through a plug's decoder. Any format may hand it a file that it cannot decode itself.
class ZVGenericReader final : public ZVSoundFormatReader {
public:
    /// The plug outlives the reader.
    ZVGenericReader(const ZVSoundFormat& format, const CFilePlug& plug)
        : ZVSoundFormatReader(format)
        , plug_(plug)
    {
    }

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;

private:
    const CFilePlug& plug_;
};
