#include "app/document/Burning.h"
#include "framework/core/ZVError.h"

#include "app/document/ZVSoundDocument.h"
#include "app/formats/BuiltInFormats.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/Threads.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QTemporaryDir>

namespace {

/// A WAVE file of so many frames of 44,100 Hz 16-bit stereo silence.
QString silentWave(const QString& path, qint64 frames)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const auto le32 = [](quint32 value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); };
    const auto le16 = [](quint16 value) { return QByteArray(reinterpret_cast<const char*>(&value), 2); };
    const quint32 bytes = quint32(frames * 4);
    file.write("RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100)
               + le32(176400) + le16(4) + le16(16) + "data" + le32(bytes));
    file.write(QByteArray(qsizetype(bytes), '\0'));
    return path;
}

struct Cdrdao {
    int status;
    QString output;
};

/// Its report on a table of contents, which names its files by absolute path. Started as the program
/// starts its tools, which spares the thread sanitizer a fork of a process with threads at work.
Cdrdao cdrdao(const QString& command, const QString& tableOfContents)
{
    ChildProcess tool(
        {.program = "/usr/bin/cdrdao", .arguments = {command, tableOfContents}, .pipeOutput = true});
    const QString output = QString::fromUtf8(tool.readAll());
    const int status = tool.wait();
    // Its report goes to standard output; what went wrong, to standard error.
    return {status, status == 0 ? output : output + tool.errorText()};
}

TEST(Burning, MarkersBecomeTracksThatCdrdaoAccepts)
{
    const QVariantMap settings{{burnKey::gaps, 0},
                               {burnKey::hasCDText, true},
                               {burnKey::marker, 1},
                               {burnKey::title, "Disc \"one\""},
                               {burnKey::performer, "Ann\\Bob"}};
    const Markers markers{{441'500, "B: T"}, {1000, "Band: Song"}};
    const auto tracks = prepareTracks(markers, 882'000, 44100, settings);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].start, 588);
    EXPECT_EQ(cdBlocks(tracks[0].end - tracks[0].start, 44100), 749);
    EXPECT_EQ(cdBlocks(tracks[1].end - tracks[1].start, 44100), 750);

    QTemporaryDir folder;
    QStringList files;
    for (std::size_t index = 0; index < tracks.size(); ++index)
        files << silentWave(folder.filePath(QString("track%1.wav").arg(index + 1)),
                            cdBlocks(tracks[index].end - tracks[index].start, 44100) * framesPerBlock);
    QFile toc(folder.filePath("disc.toc"));
    ASSERT_TRUE(toc.open(QIODevice::WriteOnly));
    toc.write(tableOfContents(tracks, files, settings));
    toc.close();

    const std::string text = tableOfContents(tracks, files, settings).toStdString();
    EXPECT_THAT(text, testing::HasSubstr("PERFORMER \"Band\""));
    EXPECT_THAT(text, testing::HasSubstr("TITLE \"Song\""));
    EXPECT_THAT(text, testing::HasSubstr("TITLE \"Disc \\042one\\042\""));
    EXPECT_THAT(text, testing::HasSubstr("PERFORMER \"Ann\\134Bob\""));
    const Cdrdao shown = cdrdao("show-toc", toc.fileName());
    EXPECT_EQ(shown.status, 0) << shown.output.toStdString();
    EXPECT_THAT(shown.output.toStdString(), testing::HasSubstr("END    00:09:74(   749)"));
    EXPECT_THAT(shown.output.toStdString(), testing::HasSubstr("END    00:19:74(  1499)"));
    const Cdrdao size = cdrdao("toc-size", toc.fileName());
    EXPECT_EQ(size.status, 0) << size.output.toStdString();
    EXPECT_EQ(size.output.trimmed().section('\n', -1).toLongLong(), discBlocks(tracks, 44100, settings));
    EXPECT_EQ(cdrdao("read-test", toc.fileName()).status, 0);
}

TEST(Burning, PausesAreCountedAndNamesCannotBreakTheTable)
{
    const QVariantMap settings{{burnKey::gaps, 2},
                               {burnKey::hasCDText, true},
                               {burnKey::title, "T"},
                               {burnKey::mcn, "1234567890123"}};
    const auto tracks =
        prepareTracks({{0, "x\" }\nTRACK AUDIO"}, {44100 * 4, "é"}}, 44100 * 8, 44100, settings);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].start, 44100 * 4);

    QTemporaryDir folder;
    QStringList files{silentWave(folder.filePath("a.wav"), 44100 * 4),
                      silentWave(folder.filePath("b.wav"), 44100 * 4)};
    QFile toc(folder.filePath("disc.toc"));
    ASSERT_TRUE(toc.open(QIODevice::WriteOnly));
    toc.write(tableOfContents(tracks, files, settings));
    toc.close();
    const Cdrdao shown = cdrdao("show-toc", toc.fileName());
    EXPECT_EQ(shown.status, 0) << shown.output.toStdString();
    EXPECT_EQ(QString(shown.output).count("Mode AUDIO"), 2) << shown.output.toStdString();
    EXPECT_THAT(shown.output.toStdString(), testing::HasSubstr("CATALOG NUMBER: 1234567890123"));
    const Cdrdao size = cdrdao("toc-size", toc.fileName());
    EXPECT_EQ(discBlocks(tracks, 44100, settings), 300 + 150 + 300);
    EXPECT_EQ(size.output.trimmed().section('\n', -1).toLongLong(), discBlocks(tracks, 44100, settings));
}

TEST(Burning, TracksFollowTheMarkers)
{
    const QVariantMap titled{{burnKey::title, "Album"}, {burnKey::gaps, 2}};
    const auto starts = [](const std::vector<CDTrack>& tracks) {
        QStringList names;
        for (const CDTrack& track : tracks)
            names << QString("%1@%2-%3").arg(track.name).arg(track.start).arg(track.end);
        return names;
    };
    EXPECT_EQ(starts(prepareTracks({}, 1000, 44100, titled)), QStringList({"Album@0-1000"}));
    // A marker past the end keeps the last track.
    EXPECT_EQ(starts(prepareTracks({{100, "A"}, {5000, "late"}}, 1000, 44100, titled)),
              QStringList({"A@100-1000"}));
    // An unnamed stretch is left out, except the last one, which takes the disc's title.
    EXPECT_EQ(starts(prepareTracks({{0, "A"}, {200, ""}, {400, "B"}, {600, ""}}, 1000, 44100, titled)),
              QStringList({"A@0-200", "B@400-600", "Album@600-1000"}));
    EXPECT_EQ(cdBlocks(48000, 48000), 75);

    Markers many;
    for (int index = 0; index < 100; ++index)
        many.push_back({index * 1000, QString::number(index)});
    EXPECT_THROW(prepareTracks(many, 200'000, 44100, titled), ZVError);
    many.pop_back();
    EXPECT_EQ(prepareTracks(many, 200'000, 44100, titled).size(), 99u);
}

TEST(Burning, NamesSplitIntoPerformerAndTitle)
{
    const struct {
        QString name;
        int mode;
        QString performer;
        QString title;
    } cases[] = {
        {"Band: Song", 1, "Band", "Song"},   {"Band:Song", 1, "Band", "Song"},
        {": Song", 1, "", ": Song"},         {"Song (Band)", 2, "Band", "Song"},
        {"Song (Band", 2, "", "Song (Band"}, {"Band: Song", 0, "", "Band: Song"},
    };
    for (const auto& [name, mode, performer, title] : cases) {
        SCOPED_TRACE(name.toStdString());
        const CDText text = cdTextFor(name, mode);
        EXPECT_EQ(text.performer, performer) << name.toStdString();
        EXPECT_EQ(text.title, title) << name.toStdString();
    }
}

/// Runs the layout of a document as the burn command does, with the sound's samples at the rate.
class DiscLayout : public testing::Test {
protected:
    static void SetUpTestSuite() { loadBuiltInFormats(); }
};

TEST_F(DiscLayout, TheDocumentsTracksAreWrittenAsCdrdaoReadsThem)
{
    const struct {
        float rate;
        Frame frames;
        int channels;
        Markers markers;
        std::vector<qint64> ends;
    } cases[] = {
        {44100, 882'000, 2, {{1000, "Band: Song"}, {441'500, "B: T"}}, {749, 1499}},
        {48000, 48'000 * 5, 1, {}, {375}},
    };
    for (const auto& [rate, frames, channels, markers, ends] : cases) {
        SCOPED_TRACE(testing::Message()
                     << rate << " Hz, " << frames << " frames, " << channels << " channels");
        ZVSoundDocument document(
            Tracks{trackOf(Planes(std::size_t(channels), Samples(std::size_t(frames), 0.25f)), rate)});
        for (const ZVMarker& marker : markers)
            document.markers().addMarker(marker);
        const QVariantMap settings{{burnKey::gaps, 0}, {burnKey::hasCDText, true}, {burnKey::marker, 1}};
        const auto tracks = prepareTracks(document.markers().markers(), document.length(), rate, settings);
        QTemporaryDir folder;
        ZVProcessing task;
        const QString toc = writeDiscLayout(document, tracks, settings, folder.path(), task);
        const Cdrdao shown = cdrdao("show-toc", toc);
        ASSERT_EQ(shown.status, 0) << shown.output.toStdString();
        for (const qint64 end : ends)
            EXPECT_THAT(shown.output.toStdString(),
                        testing::HasSubstr(QString("END    %1(%2)").arg(msf(end)).arg(end, 6).toStdString()));
        EXPECT_EQ(cdrdao("read-test", toc).status, 0);
        // The markers stay where they were.
        EXPECT_EQ(document.markers().markers(), markers);
    }
}

TEST_F(DiscLayout, BurningFollowsTheDrivesProgress)
{
    // Only the commands that need a drive are stood in for.
    QTemporaryDir tools;
    QFile standIn(tools.filePath("cdrdao"));
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    standIn.write(
        "#!/bin/sh\n"
        "case \"$1\" in\n"
        "scanbus) echo '/dev/sr7 : Stand-In, CD Writer, 1.0' >&2 ;;\n"
        "disk-info) echo 'CD-RW                : no' ; echo 'Remaining Capacity   : 79:59:74 (359999 "
        "blocks)' ;;\n"
        "write) echo \"$@\" > \"$(dirname \"$0\")/written\"; echo 'Wrote 5 of 10 MB (Buffers 100%).' >&2 ;;\n"
        "*) exec /usr/bin/cdrdao \"$@\" ;;\n"
        "esac\n");
    standIn.close();
    standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toLocal8Bit() + ":" + path);

    const auto drives = cdDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].device, "/dev/sr7");
    EXPECT_EQ(cdCapacity("/dev/sr7"), 359999);

    struct Progress final : ZVProcessing {
        bool progressTask(float fraction) override
        {
            last = fraction;
            return false;
        }
        float last = 0;
    } task;
    burnDisc("/dev/sr7", "/tmp/disc.toc", task);
    qputenv("PATH", path);
    EXPECT_FLOAT_EQ(task.last, 0.5f);
    QFile written(tools.filePath("written"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed(), "write --device /dev/sr7 -n --eject /tmp/disc.toc");
}

} // namespace
