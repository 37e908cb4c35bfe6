#include "app/formats/aiff/ZVAIFFWriter.h"

#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/aiff/AIFFMarkerChunks.h"
#include "app/formats/aiff/ExtendedFloat.h"
#include "app/formats/aiff/ZVAIFFFormat.h"
#include "framework/core/Strings.h"
#include "framework/playback/MixTracks.h"

#include <cerrno>

namespace {

QVariantMap settingsFor(const ZVSoundFormat& format, const Metadata& metadata)
{
    return dynamic_cast<const ZVAIFFFormat&>(format).extractAIFFSettingsFromMetadata(metadata);
}

} // namespace

SourcePtr ZVAIFFWriter::sourceForTracks(const ReadableTracks& tracks, const Metadata& metadata)
{
    useSettings(settingsFor(format(), metadata));
    multichan_ = settings_.keepsChannels();
    if (!multichan_)
        return mixTracks(tracks);

    ReadableTracks ordered = tracks;
    if (const int type = tracks.front()->placementCode().value_or(0);
        tracks.size() == 2 && (type == 4 || type == 1))
        std::swap(ordered[0], ordered[1]);
    return channelsOfTracks(ordered);
}

void ZVAIFFWriter::startWriteFile(const QString& path, const Metadata& metadata)
{
    useSettings(settingsFor(format(), metadata));
    metadata_ = saveSettings::savedMetadata(metadata, settings_);
    file_ = std::make_unique<CFile>(path, CFile::Mode::create);
    sizeLimit_ = aiff::maximalFileBytes;
}

DKStreamDescription ZVAIFFWriter::blockFormat(const DKStreamDescription& sound)
{
    inputRate_ = sound.sampleRate;
    DKStreamDescription blocks{settings_.outputRate(sound.sampleRate), sound.channelsPerFrame};
    blocks.sampleType = settings_.isLinear() ? settings_.sampleType(true) : SampleType::Int16;
    blocks.bigEndian = settings_.isLinear();
    return blocks;
}

void ZVAIFFWriter::startWriteData(Frame, const DKStreamDescription& blocks)
{
    CodecID codec = settings_.isLinear() ? 0 : settings_.codec;
    startConversion(codec == 0 ? codec::linearPCM : codec, blocks);
    if (codec == 0 && blocks.isFloat())
        codec = aiff::float32.code;

    CStream& stream = *file_;
    aiff::prepareStream(stream);
    stream.SetStringEncoding(TextEncoding::macRoman);
    stream.SetMarker(0);
    stream.StartWriteChunk("FORM");
    stream << ChunkID(codec ? "AIFC" : "AIFF");

    stream.StartWriteChunk("COMM");
    stream << qint16(blocks.channelsPerFrame);
    theFramePos_ = stream.GetMarker();
    stream << quint32(0)
           << qint16(codec == codec::aLaw || codec == codec::muLaw || codec == codec::ima4
                         ? 16
                         : blocks.bitsPerChannel());
    const ExtendedFloat rate = ConvertToIeeeExtended(blocks.sampleRate);
    stream.WriteData(rate.data(), rate.size());
    if (codec) {
        const auto info = codecInfo(codec);
        stream << ChunkID(codec) << QString::fromUtf8(info ? info->name : "");
    }
    stream.FinishWriteChunk();

    aiffMarkerChunks::WriteToStream(markersIn(metadata_), std::nullopt, stream,
                                    {.positionFactor = blocks.sampleRate / inputRate_});
    if (codec) {
        stream.StartWriteChunk("FVER");
        stream << aiff::formatVersion;
        stream.FinishWriteChunk();
    }
    stream.StartWriteChunk("SSND");
    stream << quint32(0) << quint32(0);
}

void ZVAIFFWriter::endWriteData()
{
    finishConversion();
    CStream& stream = *file_;
    stream.FinishWriteChunk();
    checkSize();

    saveSettings::writeTagChunk(metadata_, stream);
    stream.FinishWriteChunk();
    const qint64 end = stream.GetMarker();
    stream.SetMarker(theFramePos_);
    stream << quint32(totalPackets());
    stream.SetMarker(end);
    file_->CloseFile();
}

void ZVAIFFWriter::checkSize() const
{
    if (file_->GetEOF() >= aiff::maximalFileBytes)
        throw ZVError::errorWithCode(EFBIG);
}

void ZVAIFFWriter::endWrite() noexcept
{
    ZVRingBufferWriter::endWrite();
    metadata_.clear();
}
