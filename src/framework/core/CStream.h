#pragma once

#include "framework/core/TextCoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <vector>

/// The four characters that name a chunk. They stand in reading order whatever the stream's byte order.
struct ChunkID {
    constexpr ChunkID() = default;
    constexpr explicit ChunkID(std::uint32_t bigEndianCode)
        : code(bigEndianCode)
    {
    }
    constexpr ChunkID(const char (&name)[5])
    {
        for (int index = 0; index < 4; ++index)
            code = code << 8 | std::uint8_t(name[index]);
    }

    bool operator==(const ChunkID&) const = default;

    std::uint32_t code = 0;
};

/// Bytes in a file or in memory, read and written as numbers, strings and nested chunks.
/// Every failure throws `ZVError`, and so does reading past the end.
///
/// The positional operations of a file may be used by several threads at once; all others share the
/// marker, and belong to one thread at a time.
class CStream {
public:
    /// The length field of a chunk's header. The 32-bit kinds pad an odd body with a zero.
    enum class ChunkType { bigEndian32, littleEndian32, bigEndian64 };
    enum class NumberType { bigEndian, littleEndian };
    enum class StringType {
        /// A 16-bit length and UTF-8; a negative length counts UTF-16 units.
        counted,
        /// A length byte and at most 255 bytes, padded to an even total.
        pascal,
        /// Ends with a zero, and is padded to an even total.
        terminatedEven,
        /// UTF-8 that ends with a zero.
        terminated,
    };

    struct Chunk {
        ChunkID id;
        /// Where the body begins, and its length, clipped to the stream.
        qint64 start = 0;
        qint64 length = 0;
        /// What the header says, which may reach past the end of a damaged stream.
        qint64 statedLength = 0;

        qint64 end() const { return start + length; }
    };

    virtual ~CStream() = default;

    // By position

    virtual qint64 GetEOF() const = 0;
    /// Cuts, or grows with zeros.
    virtual void SetEOF(qint64 length) = 0;
    /// Answers how many bytes were read: fewer than asked only at the end.
    virtual qint64 ReadBlockUpTo(void* bytes, qint64 position, qint64 count) const = 0;
    void ReadBlock(void* bytes, qint64 position, qint64 count) const;
    virtual void WriteBlock(const void* bytes, qint64 position, qint64 count) = 0;

    // At the marker

    qint64 GetMarker() const { return marker_; }
    void SetMarker(qint64 position);
    void Skip(qint64 count) { SetMarker(marker_ + count); }

    void ReadData(void* bytes, qint64 count);
    /// A count that the stream cannot satisfy throws before any memory is taken.
    QByteArray ReadData(qint64 count);
    void WriteData(const void* bytes, qint64 count);
    void WriteData(QByteArrayView bytes) { WriteData(bytes.data(), bytes.size()); }

    // Numbers and strings. A new stream is big-endian, with counted strings in UTF-8.

    void SetNumberType(NumberType type) { numberType_ = type; }
    void SetStringType(StringType type) { stringType_ = type; }
    StringType GetStringType() const { return stringType_; }
    void SetStringEncoding(TextEncoding encoding) { encoding_ = encoding; }

    template <typename Number>
    requires std::is_arithmetic_v<Number> CStream& operator<<(Number number)
    {
        number = inStreamOrder(number);
        WriteData(&number, sizeof number);
        return *this;
    }
    template <typename Number>
    requires std::is_arithmetic_v<Number> CStream& operator>>(Number& number)
    {
        ReadData(&number, sizeof number);
        number = inStreamOrder(number);
        return *this;
    }
    CStream& operator<<(const QString& text);
    CStream& operator>>(QString& text);
    CStream& operator<<(ChunkID id);
    CStream& operator>>(ChunkID& id);

    template <typename Value>
    Value Read()
    {
        Value value{};
        *this >> value;
        return value;
    }

    // Reading chunks. Opening one puts the marker at its body. Lists nest.

    void SetChunkType(ChunkType type) { chunkType_ = type; }

    /// The list begins at the marker. Without a length it runs to the end of the open chunk or the stream.
    void OpenChunkList(qint64 length = 0);
    void CloseChunkList();
    void RewindChunkList();

    /// The next chunk of the list, whatever its name.
    std::optional<Chunk> OpenChunk();
    std::optional<Chunk> OpenFirstChunk(ChunkID id);
    std::optional<Chunk> OpenNextChunk(ChunkID id);
    /// Corrects the open chunk's length, for formats that keep the true one elsewhere.
    void SetChunkLength(qint64 length);
    /// Moves the marker behind the open chunk. Opening another does so by itself.
    void CloseChunk();

    // Writing chunks, which nest

    void StartWriteChunk(ChunkID id);
    /// The body ends at the marker. A length that does not fit its field is written as all ones, which
    /// is read as "to the end of the stream".
    void FinishWriteChunk();

    /// Where the body begins of the innermost chunk being written, or else of the one being read.
    qint64 GetChunkStart() const;

private:
    struct ChunkList {
        qint64 start = 0;
        qint64 end = 0;
        qint64 next = 0;
        std::optional<Chunk> open;
    };

    template <typename Number>
    Number inStreamOrder(Number number) const
    {
        auto bytes = std::bit_cast<std::array<char, sizeof number>>(number);
        if ((numberType_ == NumberType::bigEndian) != (std::endian::native == std::endian::big))
            std::ranges::reverse(bytes);
        return std::bit_cast<Number>(bytes);
    }

    QString readCountedString();
    QByteArray readTerminatedBytes();
    ChunkList& currentList();
    int lengthFieldBytes() const { return chunkType_ == ChunkType::bigEndian64 ? 8 : 4; }
    qint64 paddingAfter(qint64 length) const { return chunkType_ == ChunkType::bigEndian64 ? 0 : length % 2; }
    qint64 readChunkLength();
    void writeChunkLength(qint64 position, qint64 length);

    qint64 marker_ = 0;
    ChunkType chunkType_ = ChunkType::bigEndian32;
    NumberType numberType_ = NumberType::bigEndian;
    StringType stringType_ = StringType::counted;
    TextEncoding encoding_ = TextEncoding::utf8;
    std::vector<ChunkList> lists_;
    std::vector<qint64> unfinishedChunks_;
};

/// A stream over bytes in memory.
class CIOHandle final : public CStream {
public:
    explicit CIOHandle(QByteArray bytes = {})
        : bytes_(std::move(bytes))
    {
    }

    const QByteArray& GetDatas() const { return bytes_; }

    qint64 GetEOF() const override { return bytes_.size(); }
    void SetEOF(qint64 length) override;
    qint64 ReadBlockUpTo(void* bytes, qint64 position, qint64 count) const override;
    void WriteBlock(const void* bytes, qint64 position, qint64 count) override;

private:
    QByteArray bytes_;
};
