#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

#include <functional>

/// Reads WAVE and RF64 files: integer PCM, floats, a-law, µ-law and IMA ADPCM, with markers, INFO texts
/// and ID3 tags. The channels become mono and stereo tracks by their speaker positions, which are filled
/// at the same time. Files in other codecs go to the reader that `setForeignCodecReader` installs.
class ZVWaveReader final : public ZVSoundFormatReader {
public:
    using ForeignCodecReader = std::function<SoundFile(const QString& path, ZVProcessing& task)>;

    using ZVSoundFormatReader::ZVSoundFormatReader;

    /// For the codecs of a platform service. Without one they are refused as "Unsupported Wave".
    static void setForeignCodecReader(ForeignCodecReader reader);

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;
};
