#include "app/formats/wave/ZVWaveReader.h"

#include "app/formats/chunks/ForeignCodecs.h"

#include "app/formats/sources/ZVFileReader.h"
#include "app/formats/wave/ImaAdpcm.h"
#include "app/formats/wave/WaveChunks.h"
#include "framework/core/CFile.h"
#include "framework/core/CMark.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVid3Converter.h"
#include "framework/formats/ZVSoundFormat.h"

#include <QtEndian>

namespace {

using Chunk = CStream::Chunk;

/// Past any real file's channels, and low enough that nothing overflows.
constexpr int maximalChannels = 1024;

[[noreturn]] void notWave()
{
    throw ZVError(localized("Not Wave"));
}

[[noreturn]] void unsupported()
{
    throw ZVError(localized("Unsupported Wave"));
}

struct FormatChunk {
    int tag = 0;
    int channels = 0;
    double rate = 0;
    int blockAlign = 0;
    int bits = 0;
    std::uint32_t channelMap = 0;
    /// Of each sample's bits, those that count, where the extensible form says so; else all.
    int validBits = 0;
};

/// Adds what is not there yet.
void addMissing(Metadata& metadata, const Metadata& more)
{
    for (auto entry = more.begin(); entry != more.end(); ++entry)
        if (!metadata.contains(entry.key()))
            metadata.insert(entry.key(), entry.value());
}

void replaceWith(Metadata& metadata, const Metadata& tags)
{
    metadata.insert(tags);
}

/// The first list of that form type, whichever case its name and form have.
std::optional<Chunk> openList(CStream& stream, ChunkID formType, ChunkID lowerFormType)
{
    for (const ChunkID id : {ChunkID("LIST"), ChunkID("list")}) {
        for (auto chunk = stream.OpenFirstChunk(id); chunk; chunk = stream.OpenNextChunk(id)) {
            if (chunk->length < 4)
                continue;
            const auto form = stream.Read<ChunkID>();
            if (form == formType || form == lowerFormType)
                return chunk;
        }
    }
    return std::nullopt;
}

ChunkID lowerCase(ChunkID id)
{
    return ChunkID(id.code | 0x20202020);
}

Metadata readInfo(CStream& stream)
{
    Metadata metadata;
    const auto list = openList(stream, "INFO", "info");
    if (!list)
        return metadata;
    // The first item of each key counts, and one of our names before one of the others.
    QStringList fromOtherNames;
    stream.OpenChunkList();
    while (const auto item = stream.OpenChunk()) {
        for (const auto& info : wave::infoItems) {
            const bool ours = lowerCase(item->id) == lowerCase(info.id);
            const bool other = info.alias != ChunkID() && lowerCase(item->id) == lowerCase(info.alias);
            if ((ours || other)
                && (!metadata.contains(info.key) || (ours && fromOtherNames.contains(info.key)))) {
                const QString text = decodeText(stream.ReadData(item->length).split('\0').value(0));
                if (text.isEmpty())
                    continue;
                metadata.insert(info.key, text);
                if (ours)
                    fromOtherNames.removeAll(info.key);
                else
                    fromOtherNames += info.key;
            }
        }
    }
    stream.CloseChunkList();
    return metadata;
}

Markers readMarkers(CStream& stream)
{
    Markers markers;
    std::vector<std::uint32_t> ids;
    const auto cue = stream.OpenFirstChunk("cue ");
    if (!cue)
        return markers;
    if (cue->length >= 4) {
        // Only the points that the chunk holds.
        const qint64 count = std::clamp<qint64>(stream.Read<qint32>(), 0, (cue->length - 4) / 24);
        for (qint64 index = 0; index < count; ++index) {
            ids.push_back(stream.Read<quint32>());
            stream.Skip(16);
            const QString name =
                localized("Marker 01").replace("01", QString::asprintf("%02d", int(index + 1)));
            markers.push_back({.position = stream.Read<qint32>(), .name = name});
        }
    }
    if (openList(stream, "adtl", "adtl")) {
        stream.OpenChunkList();
        while (const auto item = stream.OpenChunk()) {
            if (item->length < 4 || (item->id != ChunkID("labl") && item->id != ChunkID("mcol")))
                continue;
            const auto id = stream.Read<quint32>();
            if (item->id == ChunkID("labl")) {
                const QString name = decodeText(stream.ReadData(item->length - 4).split('\0').value(0));
                for (std::size_t index = 0; index < ids.size(); ++index)
                    if (ids[index] == id)
                        markers[index].name = name;
            } else if (item->length >= 6) {
                const int color = CMark::Color2Item(stream.Read<qint16>()) - 1;
                for (std::size_t index = 0; index < ids.size(); ++index)
                    if (ids[index] == id)
                        markers[index].colorIndex = color;
            }
        }
        stream.CloseChunkList();
    }
    return markers;
}

FormatChunk readFormat(CStream& stream)
{
    const auto chunk = stream.OpenFirstChunk("fmt ");
    if (!chunk || chunk->length < 16)
        notWave();
    FormatChunk format;
    format.tag = stream.Read<quint16>();
    format.channels = stream.Read<quint16>();
    format.rate = stream.Read<quint32>();
    stream.Read<quint32>();
    format.blockAlign = stream.Read<quint16>();
    format.bits = stream.Read<quint16>();
    if (format.tag == wave::tag::extensible && chunk->length >= 18 && stream.Read<quint16>() >= 22
        && chunk->length >= 40) {
        format.validBits = stream.Read<quint16>();
        format.channelMap = stream.Read<quint32>();
        format.tag = stream.Read<quint16>();
    }
    stream.CloseChunk();
    if (format.channels < 1 || format.channels > maximalChannels || !(format.rate >= 1))
        unsupported();
    return format;
}

PacketLayout dataLayout(const FormatChunk& format, Metadata& metadata)
{
    using namespace wave::tag;
    const int bits = std::max(format.bits, 8);
    const int bytes = (bits + 7) / 8;
    if (format.tag == wave::tag::imaAdpcm) {
        if (format.bits != 4 || imaAdpcm::framesPerBlock(format.blockAlign, format.channels) < 2)
            unsupported();
        metadata.insert(meta::codec, "ADPCM");
        return imaAdpcm::layout(format.rate, format.channels, format.blockAlign);
    }

    CodecID codec = codec::linearPCM;
    DKStreamDescription layout{format.rate, format.channels};
    // Samples of no bits say nothing of how they are stored; read as bytes, they would be noise.
    if (format.tag == pcm && format.bits > 0 && bytes <= 4) {
        using enum SampleType;
        constexpr SampleType types[] = {UInt8, Int16, Int24, Int32};
        layout.sampleType = types[bytes - 1];
    } else if (format.tag == ieeeFloat && (bits == 32 || bits == 64)) {
        layout.sampleType = bits == 32 ? SampleType::Float32 : SampleType::Float64;
    } else if (format.tag == aLaw || format.tag == muLaw) {
        codec = format.tag == aLaw ? codec::aLaw : codec::muLaw;
    } else {
        unsupported();
    }
    // The frame size that the data is laid out in; a header that says otherwise cannot be trusted for the
    // channels either.
    if (format.blockAlign != format.channels * (codec == codec::linearPCM ? bytes : 1))
        unsupported();

    const CodecID shown = format.tag == ieeeFloat ? codec::named("fl32") : codec;
    metadata.insert(meta::codec, ZVSoundFormat::stringForFormat(shown));
    metadata.insert(meta::codecID, codec);
    const bool fewerValid = format.tag == pcm && format.validBits > 0 && format.validBits < format.bits;
    const int valid = fewerValid ? format.validBits : format.bits;
    metadata.insert(meta::bitdepth, codec == codec::linearPCM ? valid : 16);
    if (format.tag == pcm && valid > 24)
        metadata.insert(meta::integerBits, valid);
    auto packets = PacketLayout::of(layout, codec);
    if (!packets)
        unsupported();
    return std::move(*packets);
}

/// The chunks of the open container that we neither read nor write ourselves, as they are.
std::vector<carried::Chunk> otherChunks(CStream& stream)
{
    // Padding too says nothing.
    constexpr ChunkID ours[] = {"fmt ", "fact", "data", "ds64", "cue ", "ID3 ",
                                "id3 ", "JUNK", "junk", "PAD ", "FLLR"};
    // Beyond this a chunk, or all of them together, is only named.
    constexpr qint64 largest = 16 << 20;
    qint64 room = 4 * largest;
    std::vector<carried::Chunk> chunks;
    stream.RewindChunkList();
    while (const auto chunk = stream.OpenChunk()) {
        if (std::ranges::find(ours, chunk->id) != std::end(ours))
            continue;
        if ((chunk->id == ChunkID("LIST") || chunk->id == ChunkID("list")) && chunk->length >= 4) {
            const auto form = stream.Read<ChunkID>();
            if (form == ChunkID("INFO") || form == ChunkID("info") || form == ChunkID("adtl"))
                continue;
            stream.SetMarker(chunk->start);
        }
        const quint32 code = qToBigEndian(chunk->id.code);
        const QByteArray id(reinterpret_cast<const char*>(&code), 4);
        const bool held = chunk->length <= std::min(largest, room);
        room -= held ? chunk->length : 0;
        chunks.push_back({id, held ? stream.ReadData(chunk->length) : QByteArray(), held});
    }
    return chunks;
}

/// Whether the tag at the start of the file is a chunk, or else where the chunks begin after it.
qint64 readLeadingTag(CStream& stream, Metadata& metadata)
{
    QByteArray head(4, '\0');
    stream.ReadBlockUpTo(head.data(), 0, 4);
    if (!head.startsWith("ID3") || head == "ID3 ")
        return 0;
    stream.SetMarker(0);
    Cid3Header tag;
    if (tag.ParseFromStream(stream))
        ZVid3Converter::extractMetadata(metadata, tag);
    return stream.GetMarker();
}

} // namespace

SoundFile ZVWaveReader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    const auto file = std::make_shared<CFile>(path);
    CStream& stream = *file;
    stream.SetChunkType(CStream::ChunkType::littleEndian32);
    stream.SetNumberType(CStream::NumberType::littleEndian);

    Metadata metadata;
    const qint64 chunksStart = readLeadingTag(stream, metadata);
    stream.SetMarker(chunksStart);
    stream.OpenChunkList();
    std::optional<Chunk> trailingTag;
    if (chunksStart == 0 && (trailingTag = stream.OpenFirstChunk("ID3 ")))
        replaceWith(metadata, ZVid3Converter::tagsFromRawData(stream.ReadData(trailingTag->length)));

    const auto openContainer = [&](ChunkID id) -> std::optional<Chunk> {
        for (auto chunk = stream.OpenFirstChunk(id); chunk; chunk = stream.OpenNextChunk(id))
            if (chunk->length >= 4 && stream.Read<ChunkID>() == ChunkID("WAVE"))
                return chunk;
        return std::nullopt;
    };
    auto container = openContainer("RIFF");
    const bool rf64 = !container;
    // BW64 is RF64 under another name.
    if (rf64 && !(container = openContainer("RF64")) && !(container = openContainer("BW64")))
        notWave();
    stream.OpenChunkList();

    // Taggers put their tag inside the container, under either name. A tag outside it comes first.
    for (const ChunkID id : {ChunkID("ID3 "), ChunkID("id3 ")})
        if (const auto tag = stream.OpenFirstChunk(id))
            addMissing(metadata, ZVid3Converter::tagsFromRawData(stream.ReadData(tag->length)));
    addMissing(metadata, readInfo(stream));
    setMarkers(metadata, readMarkers(stream));

    std::optional<quint64> rf64DataSize;
    if (rf64) {
        if (!stream.OpenFirstChunk("ds64"))
            notWave();
        const auto riffSize = stream.Read<quint64>();
        rf64DataSize = stream.Read<quint64>();
        // The tag stands behind the container, which the chunk list takes to run to the end.
        const qint64 behind =
            qint64(std::min<quint64>(riffSize + riffSize % 2 + 8, quint64(stream.GetEOF())));
        char id[8] = {};
        if (stream.ReadBlockUpTo(id, behind, 8) == 8 && QByteArrayView(id, 4) == "ID3 ") {
            quint32 length = 0;
            std::memcpy(&length, id + 4, 4);
            length = qFromLittleEndian(length);
            const qint64 available = std::min<qint64>(length, stream.GetEOF() - behind - 8);
            QByteArray tag(available, '\0');
            stream.ReadBlock(tag.data(), behind + 8, available);
            replaceWith(metadata, ZVid3Converter::tagsFromRawData(tag));
        }
    }

    const FormatChunk format = readFormat(stream);
    if (format.tag != wave::tag::pcm && format.tag != wave::tag::ieeeFloat && format.tag != wave::tag::aLaw
        && format.tag != wave::tag::muLaw && format.tag != wave::tag::imaAdpcm) {
        SoundFile decoded = foreignCodecs::read(path, task, "Unsupported Wave");
        decoded.metadata.insert(metadata);
        return decoded;
    }
    PacketLayout layout = dataLayout(format, metadata);
    carried::setWaveChunks(metadata, {wave::layoutKey(format.tag, format.channels, format.rate, format.bits),
                                      otherChunks(stream)});

    const auto dataChunk = stream.OpenFirstChunk("data");
    if (!dataChunk)
        notWave();
    qint64 dataBytes = dataChunk->length;
    // An RF64 file states its length in 64 bits, so any length is meant.
    const Frame statedFrames = rf64DataSize && *rf64DataSize < quint64(1) << 62
                                   ? qint64(*rf64DataSize) / layout.bytesPerPacket * layout.framesPerPacket
                               : rf64DataSize ? -1
                                              : layout.statedFrames(dataChunk->statedLength);
    if (rf64DataSize) {
        dataBytes = qint64(std::min<quint64>(*rf64DataSize, quint64(stream.GetEOF() - dataChunk->start)));
    } else if (dataBytes == 0) {
        // An interrupted recording never wrote its length; but the data of a tagged file ends with its
        // container.
        dataBytes =
            (trailingTag && trailingTag->start > container->end() ? container->end() : stream.GetEOF())
            - dataChunk->start;
    }

    auto source = std::make_shared<ZVFileReader>(file, std::move(layout), dataChunk->start, dataBytes);
    const DKStreamDescription decoded = source->format();
    const int bytesPerSample = std::min(::bytesPerSample(decoded.sampleType), 4);
    SoundFile read{readIntoTracks(*source, wave::prepareTracks(format.channelMap, format.channels),
                                  bytesPerSample, task),
                   metadata};
    read.statedFrames = statedBeyond(statedFrames, read.tracks);
    return read;
}
