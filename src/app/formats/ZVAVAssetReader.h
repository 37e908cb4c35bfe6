#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

class ZVAVFormat;

/// Reads the first audio stream of a movie or MPEG-4 file into one track, with its tags, cover and
/// chapters as markers. A movie's path is kept, so that a save carries its video along.
class ZVAVAssetReader final : public ZVSoundFormatReader {
public:
    explicit ZVAVAssetReader(const ZVAVFormat& format);

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;

private:
    const ZVAVFormat& avFormat_;
};
