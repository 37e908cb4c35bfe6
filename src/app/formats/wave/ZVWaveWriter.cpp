#include "app/formats/wave/ZVWaveWriter.h"

#include "app/formats/wave/WaveChunks.h"
#include "app/formats/wave/ZVWaveFormat.h"
#include "framework/core/CMark.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Strings.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <numeric>

namespace {

struct Position {
    int bit;
    int channels;
    int type;
};

/// In the order of the file's channels.
constexpr Position positions[] = {{0, 2, 0}, {2, 1, 6}, {4, 2, 1},  {6, 2, 0},
                                  {8, 1, 5}, {9, 2, 0}, {11, 1, 6}, {15, 2, 1}};

/// The second bit of a pair.
int partnerOf(int bit)
{
    return bit == 15 ? 17 : bit + 1;
}

class Unplaced {
public:
    explicit Unplaced(const ReadableTracks& tracks)
        : tracks_(tracks.begin(), tracks.end())
    {
    }

    bool empty() const { return tracks_.empty(); }
    bool has(int type, int channels) const
    {
        return std::ranges::any_of(tracks_,
                                   [&](const auto& track) { return matches(*track, type, channels); });
    }

    ReadableTrackPtr take(int type, int channels)
    {
        const auto found =
            std::ranges::find_if(tracks_, [&](const auto& track) { return matches(*track, type, channels); });
        if (found == tracks_.end())
            return nullptr;
        auto track = *found;
        tracks_.erase(found);
        return track;
    }

    /// One track of that kind, or its stand-ins.
    std::vector<ReadableTrackPtr> forPosition(int type, int channels)
    {
        if (auto track = take(type, channels))
            return {track};
        if (channels == 1) {
            if (auto track = take(type == 6 ? 2 : 5, 1))
                return {track};
            return {};
        }
        std::vector<ReadableTrackPtr> found;
        for (auto& track : {take(type == 1 ? 3 : 0, 1), take(type == 1 ? 4 : 1, 1)})
            if (track)
                found.push_back(track);
        return found;
    }

private:
    static bool matches(const ReadableTrack& track, int type, int channels)
    {
        return track.placementCode().value_or(0) == type && track.sound().quality().channels == channels;
    }

    std::vector<ReadableTrackPtr> tracks_;
};

ZVWaveFormat::Settings settingsFor(const ZVSoundFormat& format, const Metadata& metadata)
{
    return dynamic_cast<const ZVWaveFormat&>(format).extractWaveSettingsFromMetadata(metadata);
}

} // namespace

SpeakerPlacement placeTracks(const ReadableTracks& tracks)
{
    SpeakerPlacement placement;
    Unplaced unplaced(tracks);
    const auto place = [&](const std::vector<ReadableTrackPtr>& found, std::uint32_t bits) {
        if (found.empty())
            return;
        placement.tracks.insert(placement.tracks.end(), found.begin(), found.end());
        placement.channelMap |= bits;
    };

    for (const auto& [bit, channels, type] : positions) {
        if (bit == 2 && (unplaced.has(7, 1) || (unplaced.has(6, 1) && unplaced.has(2, 1)))) {
            // Low frequencies beside a centre: each to its own speaker.
            const auto centre = unplaced.take(2, 1);
            place(centre ? std::vector{centre} : unplaced.forPosition(6, 1), 1u << 2);
            auto lowFrequencies = unplaced.take(7, 1);
            place({lowFrequencies ? lowFrequencies : unplaced.take(6, 1)}, 1u << 3);
            continue;
        }
        const auto found = unplaced.forPosition(type, channels);
        const bool both =
            found.size() == 2 || (found.size() == 1 && found[0]->sound().quality().channels == 2);
        place(found, 1u << bit | (channels == 2 && both ? 1u << partnerOf(bit) : 0));
    }
    if (!unplaced.empty())
        throw ZVError(localized("Too many tracks"));

    // Two channels are written without their speakers, and so are heard as left and right. Unless they
    // are the front pair, the tracks take them in the document's order, first track first.
    const auto channelsOf = [](int sum, const ReadableTrackPtr& track) {
        return sum + track->sound().quality().channels;
    };
    if (std::accumulate(placement.tracks.begin(), placement.tracks.end(), 0, channelsOf) == 2
        && placement.channelMap != 0x3) {
        placement.tracks = tracks;
        placement.channelMap = 0x3;
    }
    return placement;
}

ZVWaveWriter::ZVWaveWriter(const ZVSoundFormat& format)
    : ZVRingBufferWriter(format)
    , rf64Threshold_(wave::rf64Threshold)
{
}

SourcePtr ZVWaveWriter::sourceForTracks(const ReadableTracks& tracks, const Metadata& metadata)
{
    useSettings(settingsFor(format(), metadata));

    if (tracks.size() == 1) {
        // The speakers of a file that said which its channels are for, while the sound still has them.
        const auto mask = metadata.value(meta::channelMask).toUInt();
        const int channels = tracks.front()->sound().quality().channels;
        // One or two channels are where the plain form puts them.
        channelMap_ = channels <= 2                     ? (channels == 1 ? 0x4 : 0x3)
                      : std::popcount(mask) == channels ? mask
                                                        : 0;
        return channelsOfTracks(tracks);
    }
    SpeakerPlacement placement = placeTracks(tracks);
    channelMap_ = placement.channelMap;
    return channelsOfTracks(placement.tracks);
}

void ZVWaveWriter::startWriteFile(const QString& path, const Metadata& metadata)
{
    useSettings(settingsFor(format(), metadata));
    metadata_ = saveSettings::savedMetadata(metadata, settings_);
    file_ = std::make_unique<CFile>(path, CFile::Mode::create);
}

DKStreamDescription ZVWaveWriter::blockFormat(const DKStreamDescription& sound)
{
    inputRate_ = sound.sampleRate;
    DKStreamDescription blocks{settings_.outputRate(sound.sampleRate), sound.channelsPerFrame};
    blocks.sampleType = settings_.isLinear() ? settings_.sampleType(false) : SampleType::Int16;
    return blocks;
}

void ZVWaveWriter::startWriteData(Frame, const DKStreamDescription& blocks)
{
    const CodecID codec = settings_.isLinear() ? codec::linearPCM : settings_.codec;
    startConversion(codec, blocks);
    factor_ = blocks.sampleRate / inputRate_;

    CStream& stream = *file_;
    stream.SetChunkType(CStream::ChunkType::littleEndian32);
    stream.SetNumberType(CStream::NumberType::littleEndian);
    stream.SetMarker(0);
    stream.StartWriteChunk("RIFF");
    stream << ChunkID("WAVE");
    startJunkChunk_ = stream.GetMarker();
    stream.StartWriteChunk("JUNK");
    stream.WriteData(QByteArray(28, '\0'));
    stream.FinishWriteChunk();

    int tag = blocks.isFloat() ? wave::tag::ieeeFloat : wave::tag::pcm;
    int bytesPerSample = ::bytesPerSample(blocks.sampleType);
    if (codec == codec::aLaw || codec == codec::muLaw) {
        tag = codec == codec::aLaw ? wave::tag::aLaw : wave::tag::muLaw;
        bytesPerSample = 1;
    }
    const int channels = blocks.channelsPerFrame;
    const auto bits = quint16(bytesPerSample * 8);
    // A sound of 12 or 20 bits keeps its depth in the extensible form, as the field only it has.
    const int depth = metadata_.value(meta::bitdepth).toInt();
    const auto validBits = quint16(tag == wave::tag::pcm && depth > bits - 8 && depth < bits ? depth : bits);
    extended_ = channels > 2 || validBits != bits;
    // The bits beyond the valid ones are zeros, dithered or not.
    if (validBits != bits)
        setDitheringLevel(validBits, settings_.dither);
    const auto rate = quint32(std::lround(blocks.sampleRate));
    const auto blockAlign = quint16(channels * bytesPerSample);
    stream.StartWriteChunk("fmt ");
    stream << quint16(extended_ ? wave::tag::extensible : tag) << quint16(channels) << rate
           << quint32(rate * blockAlign) << blockAlign << bits;
    if (extended_) {
        stream << quint16(22) << validBits << channelMap_ << quint16(tag);
        stream.WriteData(wave::subFormatTail.data(), wave::subFormatTail.size());
    } else if (tag != wave::tag::pcm) {
        // Every format but integer PCM has the size of its extension, none here, and a frame count.
        stream << quint16(0);
    }
    stream.FinishWriteChunk();
    theFramePos_ = 0;
    if (extended_ || tag != wave::tag::pcm) {
        stream.StartWriteChunk("fact");
        theFramePos_ = stream.GetMarker();
        stream << quint32(0);
        stream.FinishWriteChunk();
    }
    // What the file that the sound came from held besides, where it still speaks of these samples.
    if (const carried::Chunks kept = carried::waveChunks(metadata_);
        kept.layout == ZVWaveFormat::layoutOf(settings_, channels, inputRate_)) {
        for (const carried::Chunk& chunk : kept.chunks) {
            if (!chunk.held)
                continue;
            stream.StartWriteChunk(ChunkID(qFromBigEndian<quint32>(chunk.id.constData())));
            stream.WriteData(chunk.body);
            stream.FinishWriteChunk();
        }
    }
    wave::writeCuePoints(stream, markersIn(metadata_), factor_);
    wave::writeInfo(stream, metadata_);
    stream.StartWriteChunk("data");
}

void ZVWaveWriter::endWriteData()
{
    finishConversion();
    CStream& stream = *file_;
    const qint64 dataStart = stream.GetChunkStart();
    const qint64 dataEnd = stream.GetMarker();
    stream.FinishWriteChunk();
    stream.FinishWriteChunk();
    const qint64 containerEnd = stream.GetMarker();
    const qint64 length = stream.GetEOF();

    if (length >= rf64Threshold_) {
        stream.SetMarker(0);
        stream << ChunkID("RF64") << quint32(0xFFFFFFFF);
        stream.SetMarker(dataStart - 4);
        stream << quint32(0xFFFFFFFF);
        if (theFramePos_ != 0) {
            stream.SetMarker(theFramePos_);
            stream << quint32(0xFFFFFFFF);
        }
        stream.SetMarker(startJunkChunk_);
        stream << ChunkID("ds64") << quint32(28) << quint64(containerEnd - 8) << quint64(dataEnd - dataStart)
               << quint64(totalPackets());
        stream.SetMarker(length);
    } else if (theFramePos_ != 0) {
        stream.SetMarker(theFramePos_);
        stream << quint32(totalPackets());
        stream.SetMarker(length);
    }

    saveSettings::writeTagChunk(metadata_, stream);
    file_->CloseFile();
}

void ZVWaveWriter::endWrite() noexcept
{
    ZVRingBufferWriter::endWrite();
    metadata_.clear();
}
