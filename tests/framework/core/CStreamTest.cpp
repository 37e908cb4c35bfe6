#include "framework/core/CFile.h"
#include "framework/core/ZVError.h"
#include "support/Files.h"
#include "support/Testing.h"

using StringType = CStream::StringType;
using ChunkType = CStream::ChunkType;

TEST(CStream, StringsHaveTheirLayoutAndLeaveWhatFollowsIntact)
{
    const struct {
        StringType type;
        TextEncoding encoding;
        QString text;
        QByteArray hex;
        QString readBack = text;
    } cases[] = {
        {StringType::counted, TextEncoding::utf8, "aé", "0003 61c3a9"},
        {StringType::pascal, TextEncoding::utf8, "ab", "02 6162 00"},
        {StringType::pascal, TextEncoding::macRoman, "é™音", "03 8eaa3f", "é™?"},
        {StringType::pascal, TextEncoding::utf8, QString(200, u'é'),
         "fe" + QByteArray("c3a9").repeated(127) + "00", QString(127, u'é')},
        {StringType::terminatedEven, TextEncoding::utf8, "ab", "6162 0000"},
        {StringType::terminatedEven, TextEncoding::utf8, "a", "61 00"},
        {StringType::terminated, TextEncoding::utf8, QString(300, 'a'),
         QByteArray("61").repeated(300) + "00"},
    };
    for (const auto& [type, encoding, text, hex, readBack] : cases) {
        SCOPED_TRACE(text.toStdString());
        CIOHandle stream;
        stream.SetStringType(type);
        stream.SetStringEncoding(encoding);
        stream << text << qint16(-2);
        EXPECT_EQ(stream.GetDatas(), QByteArray::fromHex(hex + "fffe")) << hex.constData();
        stream.SetMarker(0);
        EXPECT_EQ(stream.Read<QString>(), readBack);
        EXPECT_EQ(stream.Read<qint16>(), -2);
        EXPECT_THROW(stream.Read<quint8>(), ZVError);
    }
    EXPECT_EQ(CIOHandle(QByteArray::fromHex("fffe 0061 97f3")).Read<QString>(), "a音");
    EXPECT_EQ(CIOHandle(QByteArray::fromHex("0002 618e")).Read<QString>(), "aé");
}

TEST(CStream, ChunksNestInEveryLayout)
{
    const struct {
        ChunkType type;
        const char* hex;
    } cases[] = {
        {ChunkType::bigEndian32, "464f524d 00000014 61616161 00000001 0700 61616161 00000002 0102"},
        {ChunkType::littleEndian32, "464f524d 14000000 61616161 01000000 0700 61616161 02000000 0102"},
        {ChunkType::bigEndian64,
         "464f524d 000000000000001b 61616161 0000000000000001 07 61616161 0000000000000002 0102"},
    };
    for (const auto& [type, hex] : cases) {
        SCOPED_TRACE(hex);
        CIOHandle stream;
        stream.SetChunkType(type);
        stream.SetNumberType(CStream::NumberType::littleEndian);
        stream.StartWriteChunk("FORM");
        stream.StartWriteChunk("aaaa");
        (stream << quint8(7)).FinishWriteChunk();
        stream.StartWriteChunk("aaaa");
        (stream << quint16(0x0201)).FinishWriteChunk();
        stream.FinishWriteChunk();
        EXPECT_EQ(stream.GetDatas(), QByteArray::fromHex(hex));
        stream.StartWriteChunk("tail");
        stream.WriteData("unfinished");

        stream.SetMarker(0);
        stream.OpenChunkList();
        ASSERT_TRUE(stream.OpenFirstChunk("FORM"));
        stream.OpenChunkList();
        EXPECT_FALSE(stream.OpenFirstChunk("tail"));
        EXPECT_EQ(stream.OpenFirstChunk("aaaa").value().length, 1);
        ASSERT_TRUE(stream.OpenNextChunk("aaaa"));
        EXPECT_EQ(stream.Read<quint16>(), 0x0201);
        stream.CloseChunkList();
        EXPECT_EQ(stream.ReadData(stream.OpenChunk().value().length), "unfinished");
        EXPECT_FALSE(stream.OpenChunk());
    }
}

TEST(CStream, LyingLengthsAreClipped)
{
    for (const char* length : {"7fffffffffffffff", "8000000000000000", "0000000000000003"}) {
        SCOPED_TRACE(length);
        CIOHandle stream("data" + QByteArray::fromHex(length) + "ab");
        stream.SetChunkType(ChunkType::bigEndian64);
        EXPECT_EQ(stream.OpenFirstChunk("data").value().length, 2);
        EXPECT_THROW(stream.ReadData(qint64(1) << 60), ZVError);
        EXPECT_FALSE(stream.OpenChunk());
    }
}

TEST(CStream, AChunkMayPassFourGibibytes)
{
    constexpr qint64 length = 5'000'000'000;
    const QTemporaryDir folder;
    CFile file(folder.filePath("sparse"), CFile::Mode::create);
    file.StartWriteChunk("data");
    file.Skip(length - 1);
    (file << quint8(1)).FinishWriteChunk();
    file.StartWriteChunk("tail");
    file.FinishWriteChunk();

    CFile reader(file.path());
    EXPECT_EQ(reader.OpenFirstChunk("data").value().length, length + 8);
    reader.SetChunkLength(length);
    EXPECT_TRUE(reader.OpenNextChunk("tail"));
}
