#include "app/formats/chunks/TagRewriting.h"

#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/aiff/AIFFMarkerChunks.h"
#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/wave/WaveChunks.h"
#include "framework/core/CFile.h"
#include "framework/core/ZVProcessing.h"

#include <QFile>
#include <QtEndian>

namespace tagRewriting {

namespace {

struct Chunk {
    QByteArray id;
    /// Of the body.
    qint64 start = 0;
    qint64 length = 0;
    /// The first four bytes of the body, the form type of a list.
    QByteArray form;
};

quint32 lengthIn(const QByteArray& bytes, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint32>(bytes.constData())
                     : qFromLittleEndian<quint32>(bytes.constData());
}

ChunkID idOf(const QByteArray& bytes)
{
    return bytes.size() == 4 ? ChunkID(qFromBigEndian<quint32>(bytes.constData())) : ChunkID();
}

/// The chunks between `from` and `end`; none when one runs past the end. A "data" chunk whose length
/// says that its size is elsewhere gets `dataSize`.
std::optional<std::vector<Chunk>> chunksIn(QFile& file, qint64 from, qint64 end, bool bigEndian,
                                           std::optional<quint64> dataSize = std::nullopt)
{
    std::vector<Chunk> chunks;
    for (qint64 at = from; at + 8 <= end;) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(12);
        if (head.size() < 8)
            return std::nullopt;
        Chunk chunk{head.left(4), at + 8, lengthIn(head.mid(4, 4), bigEndian), head.mid(8, 4)};
        if (dataSize && chunk.id == "data" && chunk.length == 0xFFFFFFFF)
            chunk.length = qint64(std::min<quint64>(*dataSize, quint64(end)));
        if (chunk.start + chunk.length > end)
            return std::nullopt;
        chunks.push_back(chunk);
        at = chunk.start + chunk.length + chunk.length % 2;
    }
    return chunks;
}

/// The body as it lies, in pieces; false when the file holds less or the task was cancelled.
bool copyBody(QFile& source, const Chunk& chunk, CStream& target, ZVProcessing& task, bool sound)
{
    constexpr qint64 piece = 4 * 1024 * 1024;
    if (!source.seek(chunk.start))
        return false;
    for (qint64 done = 0; done < chunk.length;) {
        if (sound ? task.progressTask(float(done) / float(chunk.length)) : task.cancelled())
            return false;
        const QByteArray bytes = source.read(std::min(piece, chunk.length - done));
        if (bytes.isEmpty())
            return false;
        target.WriteData(bytes);
        done += bytes.size();
    }
    return true;
}

/// The chunk with its header; false as for `copyBody`.
bool copyChunk(QFile& source, const Chunk& chunk, CStream& target, ZVProcessing& task, bool sound)
{
    if (chunk.length > 0xFFFFFFFF)
        return false;
    target.StartWriteChunk(idOf(chunk.id));
    if (!copyBody(source, chunk, target, task, sound))
        return false;
    target.FinishWriteChunk();
    return true;
}

bool isList(const Chunk& chunk, std::initializer_list<const char*> forms)
{
    return (chunk.id == "LIST" || chunk.id == "list")
           && std::ranges::any_of(forms, [&](const char* form) { return chunk.form == form; });
}

} // namespace

bool copyWave(const QString& file, const QString& copy, const Metadata& metadata, ZVProcessing& task)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = source.read(12);
    if (head.size() < 12 || head.mid(8, 4) != "WAVE")
        return false;
    const QByteArray container = head.left(4);
    const bool rf64 = container == "RF64" || container == "BW64";
    if (container != "RIFF" && !rf64)
        return false;

    std::optional<quint64> dataSize;
    qint64 end = 8 + qint64(lengthIn(head.mid(4, 4), false));
    if (rf64) {
        const QByteArray ds64 = source.read(8 + 16);
        if (ds64.size() < 24 || !ds64.startsWith("ds64"))
            return false;
        end = qint64(
            std::min<quint64>(qFromLittleEndian<quint64>(ds64.constData() + 8) + 8, quint64(source.size())));
        dataSize = qFromLittleEndian<quint64>(ds64.constData() + 16);
    }
    // A container that claims more than the file holds was cut short, and its chunks cannot be trusted.
    const auto chunks = chunksIn(source, 12, std::min(end, source.size()), false, dataSize);
    if (end > source.size() + 1 || !chunks)
        return false;
    // A "data" of no length runs to the end of the file, where a copy could not tell it from the tags.
    const auto data = std::ranges::find_if(*chunks, [](const Chunk& chunk) { return chunk.id == "data"; });
    if (data == chunks->end() || data->length == 0)
        return false;

    CFile target(copy, CFile::Mode::create);
    CStream& stream = target;
    stream.SetChunkType(CStream::ChunkType::littleEndian32);
    stream.SetNumberType(CStream::NumberType::littleEndian);
    stream.SetMarker(0);
    if (rf64)
        stream << idOf(container) << quint32(0xFFFFFFFF);
    else
        stream.StartWriteChunk("RIFF");
    stream << ChunkID("WAVE");
    qint64 ds64 = 0;
    for (const Chunk& chunk : *chunks) {
        if (chunk.id == "cue " || chunk.id == "ID3 " || chunk.id == "id3 "
            || isList(chunk, {"INFO", "info", "adtl"}))
            continue;
        if (&chunk == &*data) {
            wave::writeCuePoints(stream, markersIn(metadata), 1);
            wave::writeInfo(stream, metadata);
        }
        if (chunk.id == "ds64")
            ds64 = stream.GetMarker() + 8;
        if (rf64 && &chunk == &*data) {
            // Its length is in "ds64", which stays as it was.
            stream << ChunkID("data") << quint32(0xFFFFFFFF);
            if (!copyBody(source, chunk, stream, task, true))
                return false;
            if (chunk.length % 2)
                stream << quint8(0);
        } else if (!copyChunk(source, chunk, stream, task, &chunk == &*data)) {
            return false;
        }
    }
    const qint64 containerEnd = stream.GetMarker();
    if (rf64) {
        stream.SetMarker(ds64);
        stream << quint64(containerEnd - 8);
        stream.SetMarker(containerEnd);
    } else {
        // The tags would need RF64, which a full save writes.
        if (containerEnd - 8 > 0xFFFFFFFF)
            return false;
        stream.FinishWriteChunk();
    }
    saveSettings::writeTagChunk(metadata, stream);
    target.CloseFile();
    return true;
}

bool copyAiff(const QString& file, const QString& copy, const Metadata& metadata, ZVProcessing& task)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = source.read(12);
    if (head.size() < 12 || !head.startsWith("FORM")
        || (head.mid(8, 4) != "AIFF" && head.mid(8, 4) != "AIFC"))
        return false;
    const qint64 end = 8 + qint64(lengthIn(head.mid(4, 4), true));
    const auto chunks = chunksIn(source, 12, std::min(end, source.size()), true);
    if (end > source.size() + 1 || !chunks)
        return false;
    const auto sound = std::ranges::find_if(*chunks, [](const Chunk& chunk) { return chunk.id == "SSND"; });
    if (sound == chunks->end())
        return false;

    CFile target(copy, CFile::Mode::create);
    CStream& stream = target;
    aiff::prepareStream(stream);
    stream.SetStringEncoding(TextEncoding::macRoman);
    stream.SetMarker(0);
    stream.StartWriteChunk("FORM");
    stream.WriteData(head.mid(8, 4));
    for (const Chunk& chunk : *chunks) {
        // The texts travel in the tag.
        if (chunk.id == "MARK" || chunk.id == "ID3 " || chunk.id == "NAME" || chunk.id == "AUTH"
            || chunk.id == "ANNO" || chunk.id == "(c) "
            || (chunk.id == "APPL" && idOf(chunk.form) == aiffMarkerChunks::signature))
            continue;
        if (&chunk == &*sound)
            aiffMarkerChunks::WriteToStream(markersIn(metadata), std::nullopt, stream);
        if (!copyChunk(source, chunk, stream, task, &chunk == &*sound))
            return false;
    }
    saveSettings::writeTagChunk(metadata, stream);
    if (stream.GetMarker() >= aiff::maximalFileBytes)
        return false;
    stream.FinishWriteChunk();
    target.CloseFile();
    return true;
}

} // namespace tagRewriting
