#include "app/document/RawExport.h"

#include "SoundDocumentFixture.h"
#include "app/formats/OutsideTools.h"

namespace {

TEST_F(SoundDocument, RawDataIsTheSamplesInTheChosenByteOrderAndReplacesTheFileOnlyWhenWhole)
{
    const struct {
        int bytes;
        int channels;
        bool little;
        QByteArray frame;
    } cases[] = {
        {2, 1, true, QByteArray::fromHex("0040")},          {2, 1, false, QByteArray::fromHex("4000")},
        {3, 2, false, QByteArray::fromHex("400000400000")}, {4, 1, true, QByteArray::fromHex("0000003f")},
        {4, 1, false, QByteArray::fromHex("3f000000")},
    };
    const QString path = folder.filePath("out.raw");
    for (const auto& [bytes, channels, little, frame] : cases) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes, " << channels << " channels, "
                                        << (little ? "little" : "big") << "-endian");
        const Planes planes(std::size_t(channels), Samples(3, 0.5f));
        exportRawDataTo(dataOf(planes, 44100, bytes), path, little, ZVProcessing::none());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), frame.repeated(3)) << bytes << " bytes, little " << little;
    }
    // sox reads it back as it was meant.
    exportRawDataTo(dataOf({Samples(1000, 0.5f), Samples(1000, -0.25f)}, 44100, 3), path, false,
                    ZVProcessing::none());
    const QByteArray decoded =
        outputOf("sox", {"-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "24", "-c", "2", "-B",
                         path, "-t", "f32", "-e", "floating-point", "-L", "-"});
    ASSERT_EQ(decoded.size(), 2000 * 4);
    const auto* floats = reinterpret_cast<const float*>(decoded.constData());
    EXPECT_FLOAT_EQ(floats[0], 0.5f);
    EXPECT_FLOAT_EQ(floats[1999], -0.25f);

    exportRawDataTo(SoundData({44100, 2, 1}), path, true, ZVProcessing::none());
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // A cancelled export leaves the file there as it was; a folder that is not there is an error.
    CFile(path, CFile::Mode::create).WriteData("keep", 4);
    struct Cancelling final : ZVProcessing {
        bool cancelled() const override { return true; }
    } cancelling;
    EXPECT_THROW(exportRawDataTo(dataOf({Samples(100000, 0.5f)}, 44100, 2), path, true, cancelling),
                 Cancelled);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
    EXPECT_THROW(
        exportRawDataTo(dataOf({Samples(10)}), folder.filePath("none/out.raw"), true, ZVProcessing::none()),
        ZVError);
}

} // namespace
