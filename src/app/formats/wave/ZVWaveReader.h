#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

/// Reads WAVE and RF64 files: integer PCM, floats, a-law, µ-law and IMA ADPCM, with markers, INFO texts
/// and ID3 tags. The channels become mono and stereo tracks by their speaker positions, which are filled
/// at the same time. Files in other codecs go to `foreignCodecs`.
class ZVWaveReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;
};
