#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ReadableTrack.h"

class ZVSoundFormat;

/// Writes one file, on any thread. It mixes, converts, dithers, and hands the blocks to the steps that a
/// format supplies. The file is made beside its target, which is replaced only when all has gone well.
class ZVSoundFormatWriter {
public:
    explicit ZVSoundFormatWriter(const ZVSoundFormat& format)
        : format_(format)
    {
    }
    virtual ~ZVSoundFormatWriter() = default;

    const ZVSoundFormat& format() const { return format_; }

    void writeTracks(const ReadableTracks& tracks, const QString& path, const Metadata& metadata,
                     ZVProcessing& task);
    void writeSource(SourcePtr source, const QString& path, const Metadata& metadata, ZVProcessing& task);

protected:
    /// The depth to dither to, or without `dither` to round to. Only 4 to 23 bits count; otherwise
    /// samples are just rounded and clipped by their encoding.
    void setDitheringLevel(int bits, bool dither = true)
    {
        ditheringLevel_ = bits;
        dither_ = dither;
    }

private:
    // The steps, in the order in which they are called. Any but the last may throw.

    /// Unless overridden, the mix of the tracks.
    virtual SourcePtr sourceForTracks(const ReadableTracks& tracks, const Metadata& metadata);

    /// No file is at the path yet. The metadata lives until `endWrite`.
    virtual void startWriteFile(const QString& path, const Metadata& metadata) = 0;

    /// The rate, channels and byte layout in which the blocks are wanted. The sound's own come in, with no
    /// more channels than the format holds.
    virtual DKStreamDescription blockFormat(const DKStreamDescription& sound) { return sound; }

    /// The task that gets the progress of the blocks.
    virtual ZVProcessing& prepareTaskForWriting(ZVProcessing& task) { return task; }

    /// The frames expected may be `ZVAudioSource::unknownLength`.
    virtual void startWriteData(Frame approximateFrames, const DKStreamDescription& blocks) = 0;

    /// Whole interleaved frames, valid only during the call.
    virtual void writeBlock(std::span<const std::byte> frames) = 0;

    /// Completes and closes the file, or throws.
    virtual void endWriteData() = 0;

    /// Called whatever happened: ends tools and threads, so that nothing writes to the path any more.
    virtual void endWrite() noexcept {}

    void writeBlocks(ZVAudioSource& source, const DKStreamDescription& layout, ZVProcessing& task);

    const ZVSoundFormat& format_;
    int ditheringLevel_ = 0;
    bool dither_ = true;
};
