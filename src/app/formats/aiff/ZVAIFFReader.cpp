#include "app/formats/aiff/ZVAIFFReader.h"

#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/aiff/AIFFMarkerChunks.h"
#include "app/formats/aiff/ExtendedFloat.h"
#include "app/formats/chunks/ForeignCodecs.h"
#include "app/formats/sources/ZVFileReader.h"
#include "framework/core/CFile.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Strings.h"
#include "framework/core/TextCoding.h"
#include "framework/core/ZVid3Converter.h"
#include "framework/formats/ZVSoundFormat.h"

namespace {

constexpr int maximalChannels = 1024;

[[noreturn]] void notAIFF()
{
    throw ZVError(localized("Not AIFF"));
}

[[noreturn]] void unsupported()
{
    throw ZVError(localized("Unsupported AIFF"));
}

struct Common {
    int channels = 0;
    quint32 frames = 0;
    int bits = 0;
    double rate = 0;
    ChunkID compression{"NONE"};
};

Common readCommon(CStream& stream, bool compressed)
{
    const auto chunk = stream.OpenFirstChunk("COMM");
    if (!chunk || chunk->length < 18)
        notAIFF();
    Common common;
    common.channels = stream.Read<qint16>();
    common.frames = stream.Read<quint32>();
    common.bits = stream.Read<qint16>();
    ExtendedFloat rate;
    stream.ReadData(rate.data(), rate.size());
    common.rate = ConvertFromIeeeExtended(rate);
    if (compressed && chunk->length >= 22)
        stream >> common.compression;
    if (common.channels < 1 || common.channels > maximalChannels || !(common.rate >= 1 && common.rate < 1e9))
        unsupported();
    return common;
}

/// The text chunks that other programs write, where the tag gave no value of its own.
void readTextChunks(CStream& stream, Metadata& metadata)
{
    constexpr std::pair<ChunkID, const char*> texts[] = {
        {"NAME", meta::title}, {"AUTH", meta::artist}, {"(c) ", meta::copyright}, {"ANNO", meta::comment}};
    for (const auto& [id, key] : texts) {
        if (metadata.contains(key))
            continue;
        // Each further annotation travels beside the first.
        for (auto chunk = stream.OpenFirstChunk(id); chunk; chunk = stream.OpenNextChunk(id)) {
            QByteArray bytes = stream.ReadData(chunk->length);
            bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
            const QString text = decodeText(bytes).trimmed();
            if (text.isEmpty())
                continue;
            if (!metadata.contains(key))
                metadata.insert(key, text);
            else if (key == meta::comment)
                carried::add(metadata, carried::nameOf(key), text);
        }
    }
}

struct Coding {
    DKStreamDescription layout;
    CodecID codec = codec::linearPCM;
    /// A compression type that only the media codecs know.
    bool foreign = false;
};

Coding codingOf(const Common& common)
{
    using enum SampleType;
    const ChunkID type = common.compression;
    DKStreamDescription layout{common.rate, common.channels, Int16, true};
    const int bytes = (std::max(common.bits, 1) + 7) / 8;
    constexpr SampleType integers[] = {Int8, Int16, Int24, Int32};

    if (type == ChunkID("NONE") || type == ChunkID("twos") || type == ChunkID("sowt")) {
        // Samples of no bits say nothing of how they are stored; read as bytes, they would be noise.
        if (common.bits < 1 || bytes > 4)
            unsupported();
        layout.sampleType = integers[bytes - 1];
        layout.bigEndian = type != ChunkID("sowt");
    } else if (type == ChunkID("in24") || type == ChunkID("42ni")) {
        layout.sampleType = Int24;
        layout.bigEndian = type == ChunkID("in24");
    } else if (type == ChunkID("in32") || type == ChunkID("23ni")) {
        layout.sampleType = Int32;
        layout.bigEndian = type == ChunkID("in32");
    } else if (type == ChunkID("fl32") || type == ChunkID("FL32")) {
        layout.sampleType = Float32;
    } else if (type == ChunkID("fl64") || type == ChunkID("FL64")) {
        layout.sampleType = Float64;
    } else if (type == ChunkID("raw ")) {
        layout.sampleType = UInt8;
    } else if (type == ChunkID("alaw") || type == ChunkID("ALAW")) {
        return {layout, codec::aLaw};
    } else if (type == ChunkID("ulaw") || type == ChunkID("ULAW")) {
        return {layout, codec::muLaw};
    } else if (type == ChunkID("ima4")) {
        return {layout, codec::ima4};
    } else {
        return {layout, CodecID(type.code), true};
    }
    return {layout, codec::linearPCM};
}

void describe(const Common& common, const Coding& coding, Metadata& metadata)
{
    const bool floats = coding.codec == codec::linearPCM && coding.layout.isFloat();
    const int bits = floats ? coding.layout.bitsPerChannel() : common.bits;
    metadata.insert(meta::codec,
                    ZVSoundFormat::stringForFormat(bits > 31 && floats ? aiff::float32.code : coding.codec));
    metadata.insert(meta::codecID, coding.codec);
    // A codec's files often give no depth, and a save should not fall to 8 bits for that.
    const bool coded = coding.codec != codec::linearPCM;
    metadata.insert(meta::bitdepth, coded && bits <= 8 ? 16 : bits);
    if (!coded && !floats && bits > 24)
        metadata.insert(meta::integerBits, bits);
}

} // namespace

SoundFile ZVAIFFReader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    const auto file = std::make_shared<CFile>(path);
    CStream& stream = *file;
    aiff::prepareStream(stream);

    Metadata metadata;
    stream.OpenChunkList();
    const auto form = stream.OpenFirstChunk("FORM");
    if (!form || form->length < 4)
        notAIFF();
    const auto formType = stream.Read<ChunkID>();
    if (formType != ChunkID("AIFF") && formType != ChunkID("AIFC"))
        notAIFF();
    stream.OpenChunkList();

    // The tag may also stand behind the form, where some programs put it.
    if (const auto tag = stream.OpenFirstChunk("ID3 ")) {
        metadata.insert(ZVid3Converter::tagsFromRawData(stream.ReadData(tag->length)));
    } else {
        stream.CloseChunkList();
        if (const auto behind = stream.OpenNextChunk("ID3 "))
            metadata.insert(ZVid3Converter::tagsFromRawData(stream.ReadData(behind->length)));
        stream.OpenFirstChunk("FORM");
        stream.Skip(4);
        stream.OpenChunkList();
    }
    setMarkers(metadata, aiffMarkerChunks::ReadFromStream(stream).markers);
    readTextChunks(stream, metadata);

    const Common common = readCommon(stream, formType == ChunkID("AIFC"));
    const Coding coding = codingOf(common);
    if (coding.foreign) {
        SoundFile decoded = foreignCodecs::read(path, task, "Unsupported AIFF");
        decoded.metadata.insert(metadata);
        return decoded;
    }
    describe(common, coding, metadata);

    const auto sound = stream.OpenFirstChunk("SSND");
    if (!sound || sound->length < 8)
        notAIFF();
    const qint64 offset = stream.Read<quint32>();
    stream.Read<quint32>();
    const qint64 dataStart = sound->start + 8 + std::min(offset, sound->length - 8);
    qint64 dataBytes = sound->end() - dataStart;

    auto layout = PacketLayout::of(coding.layout, coding.codec);
    if (!layout)
        unsupported();
    Frame statedFrames = -1;
    if (common.frames > 0) {
        const qint64 packets = (common.frames + layout->framesPerPacket - 1) / layout->framesPerPacket;
        const qint64 statedBytes = coding.codec == codec::ima4 ? common.frames * layout->bytesPerPacket
                                                               : packets * layout->bytesPerPacket;
        dataBytes = std::min(dataBytes, statedBytes);
        if (layout->statedFrames(statedBytes) >= 0)
            statedFrames =
                coding.codec == codec::ima4 ? common.frames * layout->framesPerPacket : common.frames;
    }
    auto source = std::make_shared<ZVFileReader>(file, std::move(*layout), dataStart, dataBytes);
    const int bytesPerSample = std::min(::bytesPerSample(source->format().sampleType), 4);
    SoundFile read{readIntoTracks(*source, aiff::prepareTracks(common.channels), bytesPerSample, task),
                   metadata};
    read.statedFrames = statedBeyond(statedFrames, read.tracks);
    return read;
}
