// Splitting a long recording at its silences as a person would: tags, markers at the silences, and the
// pieces written as FLAC files, read back with metaflac and ffprobe.

#include "app/formats/OutsideTools.h"
#include "journeys/Journey.h"

#include <QFileInfo>
#include <QTemporaryDir>

TEST(SplitJourney, ALongRecordingSplitAtItsSilencesIntoTaggedFlacFiles)
{
    const QTemporaryDir folder;
    const QString recording = folder.filePath("long.wav");
    // Three tones of three seconds, two seconds of silence between them.
    outputOf("sox",
             {"-n",    "-r",  "44100", "-c",    "2",     "-b",   "16",   recording, "synth", "3",    "sine",
              "440",   "vol", "0.5",   ":",     "synth", "2",    "sine", "440",     "vol",   "0",    ":",
              "synth", "3",   "sine",  "660",   "vol",   "0.5",  ":",    "synth",   "2",     "sine", "440",
              "vol",   "0",   ":",     "synth", "3",     "sine", "880",  "vol",     "0.5"});

    Program program(recording);
    const QString window = openedWindow("long.wav");
    stillScreen();

    // The tag sheet opens on the title; the artist and the album stand below it.
    key(window, "ctrl+i");
    const QString tags = openedWindow("Tags and Artwork");
    xdotool({"key", "Down"});
    xdotool({"type", "Test Band"});
    xdotool({"key", "Return", "Down"});
    xdotool({"type", "Quiet Album"});
    xdotool({"key", "Return", "Return"});
    ASSERT_TRUE(eventually([&] { return windowNamed("Tags and Artwork").isEmpty(); }));

    // A marker in the middle of each silence of more than a second. They are searched for once the dialog
    // has gone, and Split is there only once they show, as a person would see.
    QByteArray before = stillScreen();
    chooseFromMenu(window, "alt+s", "Markers", "Generate");
    openedWindow("Generate Markers");
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return windowNamed("Generate Markers").isEmpty(); }));
    ASSERT_TRUE(screenChangesFrom(before));

    chooseFromMenu(window, "alt+s", "Markers", "Split");
    const QString split = openedWindow("^Split");
    // The format under the file list, the numbering under it, and the name field above them, where they
    // stand in a panel of the size it opens at. A click lands where the screen shows, so each waits for the
    // list of formats to have opened or gone: one given while it still shows would be lost.
    before = stillScreen();
    xdotool({"mousemove", "--window", split, "295", "352", "click", "1"});
    ASSERT_TRUE(screenChangesFrom(before));
    before = screen();
    xdotool({"type", "--delay", "50", "FLAC"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(screenChangesFrom(before));
    before = screen();
    xdotool({"mousemove", "--window", split, "17", "387", "click", "1"});
    ASSERT_TRUE(screenChangesFrom(before));
    xdotool({"mousemove", "--window", split, "312", "286", "click", "--repeat", "3", "1"});
    const QString pieces = folder.filePath("songs");
    xdotool({"type", pieces});
    xdotool({"key", "Return"});

    // Before the first marker nothing is written; each marker starts a piece, named after it.
    const QString first = pieces + "/Song 01.flac";
    const QString second = pieces + "/Song 02.flac";
    // Whole once metaflac reads their tags.
    const auto tagged = [](const QString& path) {
        return QFileInfo::exists(path)
               && QProcess::execute("metaflac", {"--show-tag=TRACKNUMBER", path}) == 0;
    };
    ASSERT_TRUE(eventually([&] { return tagged(first) && tagged(second); }));
    EXPECT_EQ(QDir(folder.path()).entryList({"songs*"}, QDir::AllEntries), QStringList{"songs"});
    const struct {
        QString path;
        QByteArray title;
        QByteArray number;
        double seconds;
    } expected[] = {{first, "Song 01", "1/2", 5}, {second, "Song 02", "2/2", 4}};
    for (const auto& [path, title, number, seconds] : expected) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const QByteArray tags = outputOf("metaflac", {"--export-tags-to=-", path});
        for (const QByteArray& line : {"TITLE=" + title, "TRACKNUMBER=" + number,
                                       QByteArray("ARTIST=Test Band"), QByteArray("ALBUM=Quiet Album")})
            EXPECT_TRUE(tags.contains(line + '\n')) << path.toStdString() << ": " << tags.toStdString();
        EXPECT_EQ(probeStream(path, "codec_name"), "flac");
        EXPECT_NEAR(outputOf("soxi", {"-D", path}).toDouble(), seconds, 0.01) << path.toStdString();
    }
}
