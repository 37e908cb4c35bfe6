#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

/// Reads AIFF and AIFC files: integers and floats of either byte order, a-law, µ-law and IMA 4:1, with
/// markers, their colours and full names, and an ID3 tag. The channels become tracks of one or two,
/// which are filled at the same time. Other compression types go to `foreignCodecs`, keeping the
/// markers and tags read here.
class ZVAIFFReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;
};
