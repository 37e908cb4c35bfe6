#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

class ZVAVFormat;

/// Reads a movie or MPEG-4 file into one track, all its audio streams mixed, with its tags, cover and
/// chapters as markers; a file of the sound formats among these gives its one stream. A movie's path is
/// kept, so that a save carries its video along.
class ZVAVAssetReader final : public ZVSoundFormatReader {
public:
    explicit ZVAVAssetReader(const ZVAVFormat& format);

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;

private:
    const ZVAVFormat& avFormat_;
};
