#include "app/document/Splitting.h"
#include "app/document/Clipping.h"
#include "app/document/Silences.h"

#include "SoundDocumentFixture.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/Sounds.h"
#include "support/Testing.h"

TEST(Splitting, EachMarkerStartsAPieceNamedAfterIt)
{
    const Markers markers = {
        {70000, QStringLiteral("a/b:c")}, {10000, QStringLiteral("Verse")}, {40000, QStringLiteral("Verse")}};
    const SplitPlan plan = planSplit(markers, 100000, QStringLiteral("/songs"), QStringLiteral("wav"));
    EXPECT_EQ(plan.paths, QStringList({"/songs/Verse.wav", "/songs/Verse-1.wav", "/songs/a-b-c.wav"}));
    const std::vector<ZVSoundSelection> pieces = {{10000, 40000}, {40000, 70000}, {70000, 100000}};
    EXPECT_EQ(plan.segments, pieces);

    const Metadata tags = segmentMetadata({{meta::artist, "Band"}}, plan, 1, true, markers);
    EXPECT_EQ(tags.value(meta::track).toString(), QStringLiteral("2/3"));
    EXPECT_EQ(tags.value(meta::title).toString(), QStringLiteral("Verse-1"));
    EXPECT_EQ(tags.value(meta::artist).toString(), QStringLiteral("Band"));
    EXPECT_EQ(markersIn(tags), Markers({{0, QStringLiteral("Verse")}}));
    EXPECT_FALSE(segmentMetadata({}, plan, 1, false, markers).contains(meta::title));
}

TEST(Splitting, EdgesOfThePlan)
{
    const QString folder = QStringLiteral("/f");
    EXPECT_TRUE(planSplit({}, 1000, folder, "aiff").segments.empty());
    const std::vector<ZVSoundSelection> whole = {{0, 1000}};
    EXPECT_EQ(planSplit({{0, "A"}}, 1000, folder, "aiff").segments, whole);
    const std::vector<ZVSoundSelection> tail = {{500, 1000}};
    EXPECT_EQ(planSplit({{500, "A"}}, 1000, folder, "aiff").segments, tail);
    const SplitPlan atEnd = planSplit({{500, "A"}, {1000, "B"}}, 1000, folder, "aiff");
    EXPECT_EQ(atEnd.segments, tail);
    EXPECT_EQ(atEnd.paths, QStringList({"/f/A.aiff"}));
    // Of two markers at one place the last names the piece.
    EXPECT_EQ(planSplit({{200, "A"}, {200, "B"}}, 1000, folder, "aiff").paths, QStringList({"/f/B.aiff"}));
}

TEST(Splitting, EveryNameMakesAFileInTheFolder)
{
    const QString longName(300, u'x');
    for (const QString& name :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../../etc"),
          QStringLiteral("a\nb\tc"), longName, QStringLiteral("  ")}) {
        const QString file = segmentFileName(name);
        EXPECT_FALSE(file.trimmed().isEmpty()) << name.toStdString();
        EXPECT_FALSE(file.startsWith(u'.')) << name.toStdString();
        EXPECT_FALSE(file.contains(u'/')) << name.toStdString();
        EXPECT_LE(file.toUtf8().size(), 200) << name.toStdString();
        for (const QChar c : file)
            EXPECT_NE(c.category(), QChar::Other_Control) << name.toStdString();
    }
    EXPECT_EQ(segmentFileName(QStringLiteral("../../etc")), QStringLiteral("-..-etc"));
}

TEST(Silences, AMarkerAtTheMiddleOfEachLongSilence)
{
    Samples samples(44100, 0.5f);
    samples.resize(44100 + 88200, 0.0f);
    samples.resize(44100 + 88200 + 44100, 0.5f);
    const SilenceSearch defaults{0.1f, 44100, QStringLiteral("Song 01"), 3};
    const auto found = silenceMarkers(dataOf({samples}), {}, 0, defaults);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, Markers({{88202, QStringLiteral("Song 01"), 3}}));

    // In the selection, counted from the document's start; a silence to the end is marked too.
    const auto tail = silenceMarkers(dataOf({samples}), {40000, 100000}, 1000, {0.1f, 1000, "Take 7b", 0});
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, Markers({{1000 + 100000 - (100000 - 44101) / 2, QStringLiteral("Take 7b")}}));

    // Stereo counts samples of both channels; a loud sample in either ends the silence.
    Samples right = samples;
    right[100000] = 0.5f;
    const auto stereo = silenceMarkers(dataOf({samples, right}), {}, 0, {0.1f, 44100, "S", 0});
    ASSERT_TRUE(stereo);
    EXPECT_EQ(*stereo, Markers({{100001 - (2 * 55900) / 4, QStringLiteral("S")},
                                {132301 - (2 * 32299 + 1) / 4, "S"}}));
}

TEST(Silences, ThresholdLengthCancellingAndChannels)
{
    Samples samples(1000, 0.5f);
    samples.resize(3001, 0.0f);
    samples.resize(4000, 0.5f);
    // The first quiet sample starts the count: 2001 quiet frames count 2000, which must exceed the minimum.
    EXPECT_EQ(silenceMarkers(dataOf({samples}), {}, 0, {0.1f, 1999, "M", 0})->size(), 1u);
    EXPECT_EQ(silenceMarkers(dataOf({samples}), {}, 0, {0.1f, 2000, "M", 0})->size(), 0u);
    // Samples at the threshold neither start nor end a silence.
    Samples level(1000, 0.5f);
    level.resize(3000, 0.1f);
    level.resize(4000, 0.5f);
    EXPECT_TRUE(silenceMarkers(dataOf({level}), {}, 0, {0.1f, 10, "M", 0})->empty());
    EXPECT_FALSE(silenceMarkers(dataOf({samples}), {}, 0, {0.1f, 10, "M", 0}, [](double) { return true; }));
    EXPECT_TRUE(silenceMarkers(dataOf({samples, samples, samples}), {}, 0, {0.1f, 10, "M", 0})->empty());
}

TEST(Silences, EqualIntervals)
{
    EXPECT_EQ(equallySpacedMarkers("Song 01", 100, 44100, 100000, 2),
              Markers({{100, "Song 01", 2}, {44200, "Song 02", 2}, {88300, "Song 03", 2}}));
    EXPECT_TRUE(equallySpacedMarkers("x", 0, 199, 100000, 0).empty());
    EXPECT_TRUE(equallySpacedMarkers("x", 200000, 44100, 100000, 0).empty());
    EXPECT_EQ(equallySpacedMarkers("x", -50, 60000, 100000, 0), Markers({{0, "x"}, {60000, "x"}}));
}

TEST(Clipping, TheLoudestInTheSelectionOrTheNextClippedAfterTheCaret)
{
    Samples left(1000, 0.1f), right(1000, 0.1f);
    left[100] = -0.7f;
    right[300] = 0.7f;
    right[500] = 1.0f;
    left[600] = -1.0f;
    left[900] = 0.99989f;
    const SoundData sound = dataOf({left, right});
    // The first of equal magnitudes; the first clipped one ends the search.
    EXPECT_EQ(findLoudest(sound, {0, 400}), Frame(100));
    EXPECT_EQ(findLoudest(sound, {0, 1000}), Frame(500));
    EXPECT_EQ(findLoudest(sound, ZVSoundSelection::caret(0)), Frame(500));
    // From a clipped sample on to the next.
    EXPECT_EQ(findLoudest(sound, ZVSoundSelection::caret(500)), Frame(600));
    EXPECT_EQ(findLoudest(sound, ZVSoundSelection::caret(600)), std::nullopt);
    EXPECT_EQ(findLoudest(sound, ZVSoundSelection::caret(999)), std::nullopt);
    EXPECT_EQ(findLoudest(sound, {0, 1000}, [](double) { return true; }), std::nullopt);
    EXPECT_EQ(findLoudest(dataOf({Samples(10, 0.0f)}), {2, 5}), Frame(2));
}

TEST_F(SoundDocument, SplittingAtMarkersWritesEachPieceIntoANewFolderAndReplacesOnlyWhenAsked)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    ZVSoundDocument& document = documentWith({Samples(100000, 0.25f)});
    document.markers().addMarkers({{10000, "Verse"}, {40000, "Verse"}, {70000, "a/b:c"}});
    const QString songs = folder.filePath("songs");
    CFile(songs, CFile::Mode::create).WriteData("keep", 4);

    {
        AlertAnswerer answerer({localized("No")});
        splitToFolder(document, songs, wave, {});
        EXPECT_EQ(answerer.messages(), QStringList({localized("Replace '%@'?", QString("songs"))}));
    }
    EXPECT_TRUE(QFileInfo(songs).isFile());

    AlertAnswerer answerer({localized("Yes")});
    splitToFolder(document, songs, wave, {});
    const QStringList names = {"Verse.wav", "Verse-1.wav", "a-b-c.wav"};
    for (const QString& name : names)
        EXPECT_TRUE(eventually([&] { return framesBySox(QDir(songs).filePath(name)) == 30000; }))
            << name.toStdString();
    EXPECT_EQ(QDir(songs).entryList(QDir::Files).size(), 3);
}
