#include "framework/core/CStream.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <QtEndian>

namespace {

constexpr qint64 toTheEnd = std::numeric_limits<qint64>::max();
constexpr quint32 allOnes32 = std::numeric_limits<quint32>::max();

ZVError endOfStream()
{
    return ZVError(localized("The file is damaged or incomplete."));
}

} // namespace

void CStream::ReadBlock(void* bytes, qint64 position, qint64 count) const
{
    if (ReadBlockUpTo(bytes, position, count) != count)
        throw endOfStream();
}

void CStream::SetMarker(qint64 position)
{
    if (position < 0)
        throw endOfStream();
    marker_ = position;
}

void CStream::ReadData(void* bytes, qint64 count)
{
    ReadBlock(bytes, marker_, count);
    marker_ += count;
}

QByteArray CStream::ReadData(qint64 count)
{
    if (count < 0 || count > std::max<qint64>(GetEOF() - marker_, 0))
        throw endOfStream();
    QByteArray bytes(count, Qt::Uninitialized);
    ReadData(bytes.data(), count);
    return bytes;
}

void CStream::WriteData(const void* bytes, qint64 count)
{
    WriteBlock(bytes, marker_, count);
    marker_ += count;
}

CStream& CStream::operator<<(const QString& text)
{
    QByteArray bytes;
    switch (stringType_) {
    case StringType::counted:
        bytes = encodeText(text, TextEncoding::utf8, std::numeric_limits<qint16>::max());
        *this << qint16(bytes.size());
        break;
    case StringType::pascal:
        bytes = encodeText(text, encoding_, 255);
        bytes.prepend(char(bytes.size()));
        bytes.append(bytes.size() % 2, '\0');
        break;
    case StringType::terminatedEven:
        bytes = encodeText(text, encoding_).replace('\0', "") + '\0';
        bytes.append(bytes.size() % 2, '\0');
        break;
    case StringType::terminated: bytes = encodeText(text).replace('\0', "") + '\0'; break;
    }
    WriteData(bytes);
    return *this;
}

CStream& CStream::operator>>(QString& text)
{
    const qint64 start = marker_;
    switch (stringType_) {
    case StringType::counted: text = readCountedString(); break;
    case StringType::pascal:
        text = decodeText(ReadData(Read<quint8>()), encoding_);
        Skip((marker_ - start) % 2);
        break;
    case StringType::terminatedEven:
        text = decodeText(readTerminatedBytes(), encoding_);
        Skip((marker_ - start) % 2);
        break;
    case StringType::terminated: text = decodeText(readTerminatedBytes()); break;
    }
    return *this;
}

QString CStream::readCountedString()
{
    const int length = Read<qint16>();
    if (length >= 0)
        return decodeText(ReadData(length));

    QString text(-length, Qt::Uninitialized);
    for (QChar& unit : text)
        unit = QChar(Read<quint16>());
    return text;
}

/// A string that lacks its zero ends with the open chunk, or with the stream.
QByteArray CStream::readTerminatedBytes()
{
    qint64 end = GetEOF();
    if (!lists_.empty() && lists_.back().open && marker_ <= lists_.back().open->end())
        end = lists_.back().open->end();
    else if (marker_ >= end)
        throw endOfStream();

    QByteArray bytes;
    while (marker_ < end) {
        const QByteArray piece = ReadData(std::min<qint64>(end - marker_, 256));
        if (const qsizetype zero = piece.indexOf('\0'); zero >= 0) {
            Skip(zero + 1 - piece.size());
            return bytes + piece.first(zero);
        }
        bytes += piece;
    }
    return bytes;
}

CStream& CStream::operator<<(ChunkID id)
{
    const quint32_be code(id.code);
    WriteData(&code, sizeof code);
    return *this;
}

CStream& CStream::operator>>(ChunkID& id)
{
    quint32_be code;
    ReadData(&code, sizeof code);
    id = ChunkID(code);
    return *this;
}

void CStream::OpenChunkList(qint64 length)
{
    const qint64 limit = !lists_.empty() && lists_.back().open ? lists_.back().open->end() : GetEOF();
    const qint64 end = length == 0 ? limit : marker_ + std::min(length, GetEOF() - marker_);
    lists_.push_back({.start = marker_, .end = end, .next = marker_});
}

void CStream::CloseChunkList()
{
    if (!lists_.empty())
        lists_.pop_back();
}

CStream::ChunkList& CStream::currentList()
{
    if (lists_.empty())
        OpenChunkList();
    return lists_.back();
}

void CStream::RewindChunkList()
{
    ChunkList& list = currentList();
    list.open.reset();
    marker_ = list.next = list.start;
}

std::optional<CStream::Chunk> CStream::OpenChunk()
{
    ChunkList& list = currentList();
    list.open.reset();
    if (list.end - list.next < qint64(sizeof(ChunkID)) + lengthFieldBytes())
        return std::nullopt;

    marker_ = list.next;
    const auto id = Read<ChunkID>();
    // Zeros are no chunk, and there may be gigabytes of them.
    if (id == ChunkID())
        return std::nullopt;

    const qint64 length = readChunkLength();
    list.open = Chunk{.id = id, .start = marker_};
    SetChunkLength(length);
    return list.open;
}

std::optional<CStream::Chunk> CStream::OpenFirstChunk(ChunkID id)
{
    RewindChunkList();
    return OpenNextChunk(id);
}

std::optional<CStream::Chunk> CStream::OpenNextChunk(ChunkID id)
{
    while (const auto chunk = OpenChunk())
        if (chunk->id == id)
            return chunk;
    return std::nullopt;
}

void CStream::SetChunkLength(qint64 length)
{
    ChunkList& list = currentList();
    Chunk& chunk = list.open.value();
    chunk.length = std::min(length < 0 ? toTheEnd : length, GetEOF() - chunk.start);
    chunk.statedLength = length < 0 ? chunk.length : length;
    list.next = chunk.end() + paddingAfter(chunk.length);
}

void CStream::CloseChunk()
{
    ChunkList& list = currentList();
    list.open.reset();
    marker_ = list.next;
}

void CStream::StartWriteChunk(ChunkID id)
{
    *this << id;
    writeChunkLength(marker_, toTheEnd);
    marker_ += lengthFieldBytes();
    unfinishedChunks_.push_back(marker_);
}

void CStream::FinishWriteChunk()
{
    const qint64 start = unfinishedChunks_.at(unfinishedChunks_.size() - 1);
    unfinishedChunks_.pop_back();
    const qint64 length = marker_ - start;
    if (paddingAfter(length))
        *this << quint8(0);
    writeChunkLength(start - lengthFieldBytes(), length);
}

qint64 CStream::GetChunkStart() const
{
    if (!unfinishedChunks_.empty())
        return unfinishedChunks_.back();
    return !lists_.empty() && lists_.back().open ? lists_.back().open->start : 0;
}

qint64 CStream::readChunkLength()
{
    char field[8];
    ReadData(field, lengthFieldBytes());
    if (chunkType_ == ChunkType::bigEndian64)
        return qFromBigEndian<qint64>(field);

    const quint32 length = chunkType_ == ChunkType::bigEndian32 ? qFromBigEndian<quint32>(field)
                                                                : qFromLittleEndian<quint32>(field);
    return length == allOnes32 ? toTheEnd : length;
}

void CStream::writeChunkLength(qint64 position, qint64 length)
{
    char field[8];
    const auto length32 = quint32(std::min<qint64>(length, allOnes32));
    if (chunkType_ == ChunkType::bigEndian64)
        qToBigEndian<qint64>(length == toTheEnd ? -1 : length, field);
    else if (chunkType_ == ChunkType::bigEndian32)
        qToBigEndian(length32, field);
    else
        qToLittleEndian(length32, field);
    WriteBlock(field, position, lengthFieldBytes());
}

void CIOHandle::SetEOF(qint64 length)
{
    bytes_.resize(length, '\0');
}

qint64 CIOHandle::ReadBlockUpTo(void* bytes, qint64 position, qint64 count) const
{
    if (position < 0 || position >= bytes_.size() || count <= 0)
        return 0;
    count = std::min(count, bytes_.size() - position);
    std::copy_n(bytes_.constData() + position, count, static_cast<char*>(bytes));
    return count;
}

void CIOHandle::WriteBlock(const void* bytes, qint64 position, qint64 count)
{
    if (position + count > bytes_.size())
        SetEOF(position + count);
    std::copy_n(static_cast<const char*>(bytes), count, bytes_.data() + position);
}
