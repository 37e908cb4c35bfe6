#pragma once

#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/chunks/ZVRingBufferWriter.h"

/// Saves WAVE files, and RF64 once they reach 4 GiB. Several tracks become the channels of one sound,
/// placed by their speaker placement codes; a single track is saved as it is.
class ZVWaveWriter final : public ZVRingBufferWriter {
public:
    explicit ZVWaveWriter(const ZVSoundFormat& format);

    /// Below the standard limit only to try it out on small files.
    void setRF64Threshold(qint64 bytes) { rf64Threshold_ = bytes; }

private:
    SourcePtr sourceForTracks(const ReadableTracks& tracks, const Metadata& metadata) override;
    void startWriteFile(const QString& path, const Metadata& metadata) override;
    DKStreamDescription blockFormat(const DKStreamDescription& sound) override;
    void startWriteData(Frame approximateFrames, const DKStreamDescription& blocks) override;
    void endWriteData() override;
    void endWrite() noexcept override;

    qint64 rf64Threshold_;
    Metadata metadata_;
    double inputRate_ = 0;
    double factor_ = 1;
    std::uint32_t channelMap_ = 0;
    bool extended_ = false;
    qint64 startJunkChunk_ = 0;
    qint64 theFramePos_ = 0;
};

/// Which tracks take which speaker positions, in the file's channel order; throws "Too many tracks" if
/// some are left over.
struct SpeakerPlacement {
    ReadableTracks tracks;
    std::uint32_t channelMap = 0;
};
SpeakerPlacement placeTracks(const ReadableTracks& tracks);
