#include "framework/formats/ZVSoundFormatWriter.h"

#include "framework/core/FileReplacement.h"
#include "framework/formats/ZVSoundFormat.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/playback/MixTracks.h"
#include "platform/dsp/Quantizer.h"
#include "platform/dsp/SampleCoding.h"

#include <QScopeGuard>

namespace {

/// The largest block that a format is handed.
constexpr Frame blockBytes = 1'843'200;
/// Each block is made in pieces that stay in the processor's cache.
constexpr Frame pieceFrames = 8192;

/// What the samples need before they are encoded. Encoding itself rounds and clips integers.
std::optional<Quantizer> quantizerFor(const DKStreamDescription& source, const DKStreamDescription& layout,
                                      int ditheringLevel, bool dither)
{
    const bool fits = !source.isFloat() && source.bitsPerChannel() <= ditheringLevel;
    if (ditheringLevel >= 4 && ditheringLevel <= 23 && !fits)
        return Quantizer(ditheringLevel, dither);
    if (layout.isFloat())
        return Quantizer(32, false);
    return std::nullopt;
}

} // namespace

void ZVSoundFormatWriter::writeTracks(const ReadableTracks& tracks, const QString& path,
                                      const Metadata& metadata, ZVProcessing& task)
{
    writeSource(sourceForTracks(tracks, metadata), path, metadata, task);
}

SourcePtr ZVSoundFormatWriter::sourceForTracks(const ReadableTracks& tracks, const Metadata&)
{
    return mixTracks(tracks);
}

void ZVSoundFormatWriter::writeSource(SourcePtr source, const QString& path, const Metadata& metadata,
                                      ZVProcessing& task)
{
    DKStreamDescription sound = source->format();
    sound.bigEndian = false;
    if (const int limit = format_.properties().maximalChannels; limit > 0)
        sound.channelsPerFrame = std::min(sound.channelsPerFrame, limit);

    FileReplacement replacement(path);
    {
        const auto ending = qScopeGuard([this] { endWrite(); });
        startWriteFile(replacement.path(), metadata);

        const DKStreamDescription layout = blockFormat(sound);
        source = ZVAudioConverter::adapt(std::move(source), layout);
        ZVProcessing& progress = prepareTaskForWriting(task);

        const RunningSource running(*source);
        startWriteData(source->approximateFrames(), layout);
        writeBlocks(*source, layout, progress);
        endWriteData();
    }
    task.throwIfCancelled();
    replacement.commit();
}

void ZVSoundFormatWriter::writeBlocks(ZVAudioSource& source, const DKStreamDescription& layout,
                                      ZVProcessing& task)
{
    const Frame blockFrames = std::max<Frame>(blockBytes / layout.bytesPerFrame(), 1);
    std::vector<std::byte> block(blockFrames * layout.bytesPerFrame());
    AudioBuffer piece(layout.channelsPerFrame, std::min(pieceFrames, blockFrames));
    auto quantizer = quantizerFor(source.format(), layout, ditheringLevel_, dither_);

    for (bool ended = false; !ended;) {
        Frame filled = 0;
        while (filled < blockFrames && !ended) {
            const AudioBlock room =
                piece.block().first(std::min(piece.block().frames(), blockFrames - filled));
            const AudioBlock samples = room.first(fillBlock(source, room));
            if (quantizer)
                quantizer->process(samples);
            encodeSamples(samples, layout, std::span(block).subspan(filled * layout.bytesPerFrame()));
            filled += samples.frames();
            ended = samples.frames() < room.frames();
            task.progress(source.approximatePos());
        }
        if (filled > 0)
            writeBlock(std::span(block).first(filled * layout.bytesPerFrame()));
    }
}
