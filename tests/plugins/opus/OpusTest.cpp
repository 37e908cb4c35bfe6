#include "framework/core/Strings.h"
#include "plugins/PluginTesting.h"
#include "plugins/opus/ZVOpusFormat.h"
#include "plugins/opus/ZVOpusWriter.h"
#include "support/Testing.h"

#include <QTemporaryDir>

namespace {

const ZVSoundFormat& opusFormat()
{
    return pluginFormat("opus");
}

} // namespace

TEST(ZVOpusFormat, LengthAndCommentsSurviveInAnyLocale)
{
    QTemporaryDir folder;
    const Metadata metadata{
        {meta::title, "One = two"}, {meta::artist, "Someone"}, {meta::isrc, "XX0000000001"}};
    for (const bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal comma" : "decimal point");
        std::optional<DecimalCommaLocale> locale;
        if (comma)
            locale.emplace();
        const QString path = folder.filePath(QString("%1.opus").arg(comma));
        save(opusFormat(), toneOf(88'200), path, metadata);
        const auto opened = open(opusFormat(), path);
        EXPECT_EQ(opened.tracks.at(0)->sound().length(), 88'200) << comma;
        EXPECT_EQ(opened.tracks.at(0)->sound().quality().rate, 44100);
        for (const auto& [key, value] : metadata.asKeyValueRange())
            EXPECT_EQ(opened.metadata.value(key), value) << key.toStdString();
        EXPECT_EQ(opened.metadata.value(meta::bitrate), 128);
    }
    const QString report = mutagenReport(folder.filePath("0.opus"));
    for (const char* line : {"title=One = two", "artist=Someone", "isrc=XX0000000001"})
        EXPECT_TRUE(report.contains(line)) << line << "\n" << report.toStdString();
}

TEST(ZVOpusFormat, AFailingEncoderFailsTheSave)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.opus");
    writeFile(path, "old");
    writeTool(folder.path(), "opusenc", "cat >/dev/null; exit 1");
    const ScopedSearchPath search(folder.path());
    try {
        save(opusFormat(), toneOf(44'100), path);
        ADD_FAILURE() << "saved";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("Opus encoding failed with result %d", 1));
    }
    EXPECT_EQ(contentsOf(path), "old");
}

TEST(ZVOpusFormat, OpeningReportsWhatIsNoOpus)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("a.opus"), QByteArray(3000, 'x'));
    EXPECT_THROW(open(opusFormat(), folder.filePath("a.opus")), ZVError);
}

TEST(ZVOpusFormat, BitRatesLeanToTheLowerStandardRate)
{
    const std::pair<int, int> cases[] = {{0, 8},    {9, 8},     {13, 16},  {96, 96},
                                         {100, 96}, {102, 112}, {500, 320}};
    for (const auto& [requested, chosen] : cases)
        EXPECT_EQ(opus::bitRateNearestTo(requested), chosen) << requested;

    EXPECT_EQ(ZVOpusWriter::opusencArguments({{meta::bitrate, 100}}, 44100, 2, "out").join(' '),
              "--raw --vbr --raw-bits 16 --raw-rate 44100 --raw-chan 2 --bitrate 96 - out");
}

TEST(ZVOpusFormat, WarnsOfWhatItCannotKeep)
{
    Metadata metadata{{meta::artwork, pngImage()}};
    setMarkers(metadata, {{1, "A"}});
    EXPECT_EQ(opusFormat().lossesFor({toneOf(10)}, metadata),
              (QStringList{localized("artwork lost"), localized("markers lost")}));
}

TEST(ZVOpusFormat, ACommentTooLongForTheEncoderIsLeftOutAndNamed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("long.opus");
    const Metadata metadata{{meta::title, "Short"},
                            {"ZVVorbisComment-METADATA_BLOCK_PICTURE", QString(200'000, 'A')},
                            {"ZVVorbisComment-MOOD", "calm"}};
    EXPECT_EQ(opusFormat().lossesFor({toneOf(10)}, metadata), QStringList(localized("long comments lost")));
    save(opusFormat(), toneOf(4800), path, metadata);
    const QString report = mutagenReport(path);
    for (const char* line : {"title=Short", "mood=calm"})
        EXPECT_TRUE(report.contains(line)) << line << "\n" << report.toStdString();
    EXPECT_TRUE(opusFormat().lossesFor({toneOf(10)}, {{meta::title, "Short"}}).isEmpty());
}

TEST(ZVOpusFormat, ATruncatedFileOpensAndAFailingDecoderFailsTheOpening)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cut.opus");
    expectOpensWhenCut(opusFormat(), path);

    writeTool(folder.path(), "opusdec", "head -c 100000 /dev/zero; exit 2");
    const ScopedSearchPath search(folder.path());
    try {
        open(opusFormat(), path);
        ADD_FAILURE() << "opened";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("The Opus decoder failed with result %d", 2));
    }
}
