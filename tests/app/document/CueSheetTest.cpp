#include "app/document/CueSheet.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/Testing.h"

namespace {

const CueSheetHeader header{QStringLiteral("Live"), QStringLiteral("Live.wav"), QStringLiteral("WAVE"), {}};

} // namespace

TEST(CueSheet, TracksAreWrittenInCompactDiscFramesWithTheRestAsAnOffset)
{
    const Markers markers = {{2646000 + 44100 + 588, QStringLiteral("Two"), 2},
                             {600, QStringLiteral("One"), 9}};
    EXPECT_EQ(
        cueSheetText(header, markers, 44100),
        QStringLiteral("TITLE \"Live\"\nFILE \"Live.wav\" WAVE\n"
                       "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:01\n"
                       "    REM OFFSET 0.272109\n    REM COLOR black\n"
                       "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 01:01:01\n    REM COLOR green\n"));
    CueSheetHeader withPerformer = header;
    withPerformer.performer = QStringLiteral("Band");
    EXPECT_TRUE(cueSheetText(withPerformer, {}, 44100).endsWith(u"WAVE\nPERFORMER \"Band\"\n"));
}

TEST(CueSheet, WhatIsWrittenReadsBackExactly)
{
    for (const double rate : {44100.0, 32000.0, 48000.0, 22050.0, 96000.0, 11025.0}) {
        Markers markers;
        for (const Frame position : {Frame(0), Frame(1), Frame(427), Frame(600), Frame(rate / 75) - 1,
                                     Frame(rate * 61 + 7), Frame(rate * 3600 * 5 + 12345)})
            markers.push_back({position, QStringLiteral("M %1").arg(position), int(position % 6)});
        std::ranges::sort(markers, {}, &ZVMarker::position);
        EXPECT_EQ(markersOfCueSheet(cueSheetText(header, markers, rate), rate), markers) << rate;
    }
}

TEST(CueSheet, NamesCannotBreakTheSheet)
{
    const Markers markers = {
        {100, QStringLiteral("a\nTRACK 99 AUDIO\r\nINDEX 01 09:00:00\u2028x %2 \"q\""), 1}};
    const QString text = cueSheetText(header, markers, 44100);
    EXPECT_EQ(text.count(u'\n'), 2 + 5);
    const Markers read = markersOfCueSheet(text, 44100);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].position, 100);
    EXPECT_EQ(read[0].name, QStringLiteral("a TRACK 99 AUDIO  INDEX 01 09:00:00 x %2 \"q"));
}

TEST(CueSheet, ReadingFollowsTheKeywordsAndSurvivesShortLines)
{
    const QString text =
        QStringLiteral("TITLE \"Disc\"\r\nFILE \"x.wav\" WAVE\n"
                       "TRACK\nindex 01 00:02:00\n  TITLE \"Two  spaces\"  \nREM COLOR Red\n"
                       "TRACK 02\nINDEX 00 00:00:00\nINDEX 01 00:01\nREM COLOR cyan\nREM\nINDEX\n"
                       "TRACK 03\rINDEX 01 aa:00:00\rREM OFFSET\rREM OFFSET 10\rTITLE\n"
                       "TRACK 04\nINDEX 01 01:00:74\nREM COLOR magenta");
    const Markers read = markersOfCueSheet(text, 44100);
    const Markers expected = {{88200, QStringLiteral("Two  spaces"), 6},
                              {0, QString(), 4},
                              {441, QString(), 0},
                              {2646000 + 74 * 588, QString(), 5}};
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(markersOfCueSheet(QStringLiteral("TITLE \"x\"\nFILE \"y\" WAVE\n"), 44100).empty());
    EXPECT_TRUE(markersOfCueSheet({}, 44100).empty());
}

TEST(CueSheet, TimesNoSoundCouldReachAreIgnored)
{
    const QString text = QStringLiteral("TRACK 01\nINDEX 01 00666666666666666666:02:03\n"
                                        "TRACK 02\nINDEX 01 -1:00:00\nREM OFFSET 1e300\n"
                                        "TRACK 03\nINDEX 01 00:00:01\nREM OFFSET -100\n");
    const Markers expected = {{0, QString(), 0}, {0, QString(), 0}, {0, QString(), 0}};
    EXPECT_EQ(markersOfCueSheet(text, 44100), expected);
}

TEST_F(SoundDocument, MarkersGoThroughACueSheetAndBackInOneStep)
{
    ZVSoundDocument& document = documentWith({Samples(100000)});
    document.markers().addMarkers({{600, "One", 1}, {70000, "Two", 4}});
    const QString sheet = folder.filePath("marks.cue");
    exportMarkersTo(document, sheet);
    document.markers().removeMarkersFrom(0, 100000);
    importMarkersFrom(document, sheet);
    EXPECT_EQ(document.markers().markers(), Markers({{600, "One", 1}, {70000, "Two", 4}}));
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Add Markers"));

    AlertAnswerer answerer;
    importMarkersFrom(document, folder.filePath("missing.cue"));
    EXPECT_TRUE(
        eventually([&] { return answerer.messages() == QStringList({localized("No marker was found!")}); }));
    EXPECT_EQ(document.markers().count(), 2);

    // A sound chosen by mistake is read no further than its first zero byte, and a sheet no further than
    // a sheet can reach.
    const QByteArray track = "TRACK 01 AUDIO\nINDEX 01 00:00:01\n";
    const QString notSheet = folder.filePath("tone.wav");
    writeFile(notSheet, QByteArray("RIFF\x24\0\0\0WAVE", 12) + QByteArray(1 << 20, ' ') + track);
    importMarkersFrom(document, notSheet);
    EXPECT_TRUE(eventually([&] { return answerer.messages().size() == 2; }));
    const QString huge = folder.filePath("huge.cue");
    writeFile(huge, track + QByteArray(20 << 20, '\n') + track);
    importMarkersFrom(document, huge);
    EXPECT_EQ(document.markers().count(), 3);
}
