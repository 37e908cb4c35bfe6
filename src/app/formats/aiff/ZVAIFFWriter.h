#pragma once

#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/chunks/ZVRingBufferWriter.h"

/// Saves AIFF files, or AIFC with a codec or floats. In linear PCM, a-law and µ-law all channels of all
/// tracks are saved side by side; other codecs get the ordinary mix.
class ZVAIFFWriter final : public ZVRingBufferWriter {
public:
    using ZVRingBufferWriter::ZVRingBufferWriter;

private:
    SourcePtr sourceForTracks(const ReadableTracks& tracks, const Metadata& metadata) override;
    void startWriteFile(const QString& path, const Metadata& metadata) override;
    DKStreamDescription blockFormat(const DKStreamDescription& sound) override;
    void startWriteData(Frame approximateFrames, const DKStreamDescription& blocks) override;
    void endWriteData() override;
    void endWrite() noexcept override;

    void checkSize() const;

    Metadata metadata_;
    double inputRate_ = 0;
    qint64 theFramePos_ = 0;
    bool multichan_ = true;
};
