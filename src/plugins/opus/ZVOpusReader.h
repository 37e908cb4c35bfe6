#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

/// Reads Ogg Opus: the layout and comments from the stream's header packets, the samples through
/// opusdec, which decodes to floats at the rate that was saved.
class ZVOpusReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;

    struct Description {
        int channels = 0;
        double rate = 48000;
        double seconds = 0;
        Metadata metadata;
    };

    /// From the first logical stream's two header packets and the last page; throws for no Opus file.
    static Description describe(const QString& path);
};
