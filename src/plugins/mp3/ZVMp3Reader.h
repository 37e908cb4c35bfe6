#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

/// Reads MPEG audio through mpg123, which decodes to floats and tells the layout on standard error.
class ZVMp3Reader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override;

    struct Header {
        int channels = 2;
        double rate = 0;
        /// What the stream says of how it was encoded.
        Metadata metadata;
    };

    /// mpg123's report on standard error, once it holds the line that begins "MPEG "; none before.
    /// Throws when the line cannot be read.
    static std::optional<Header> interpretOutput(const QString& report);

    /// Decodes the path, or "-" for standard input; with the output piped.
    static std::unique_ptr<class ChildProcess> readingTask(const QString& path, bool pipeInput,
                                                           std::function<void()> whileWaiting);
};
