// The display server goes away under the running program, as when a session's server crashes.

#include "app/formats/OutsideTools.h"
#include "framework/core/CTempFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/TempFilesFolder.h"
#include "journeys/Journey.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

/// A display server of the test's own, so that the test outlives it; the program is started on it.
class OwnDisplay {
public:
    OwnDisplay()
        : saved_(qgetenv("DISPLAY"))
    {
        server_.start("/bin/sh", {"-c", "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>\"$0\"",
                                  folder_.filePath("display")});
        QFile number(folder_.filePath("display"));
        EXPECT_TRUE(eventually([&] {
            number.close();
            return number.open(QIODevice::ReadOnly) && number.readAll().trimmed().size() > 0;
        }));
        number.seek(0);
        qputenv("DISPLAY", ":" + number.readAll().trimmed());
    }
    ~OwnDisplay()
    {
        qputenv("DISPLAY", saved_);
        end();
    }

    void end()
    {
        server_.kill();
        server_.waitForFinished();
    }

private:
    QByteArray saved_;
    QTemporaryDir folder_;
    QProcess server_;
};

/// With no window manager here, the window is given the focus directly, once it shows: keys sent before
/// are lost.
[[nodiscard]] bool focused(const QString& window)
{
    return eventually([&] {
        xdotool({"windowfocus", window});
        return xdotool({"getwindowfocus"}) == window;
    });
}

} // namespace

TEST(LostDisplayJourney, TheProgramEndsWithoutCrashingWhenItsDisplayServerDies)
{
    OwnDisplay display;
    Program program(QStringList{});
    QString window;
    ASSERT_TRUE(eventually([&] {
        return !(window = xdotool({"search", "--onlyvisible", "--name", "Untitled"}).section('\n', 0, 0))
                    .isEmpty();
    }));
    // The preferences window was destroyed by the exit handlers, which crashed.
    ASSERT_TRUE(focused(window));
    xdotool({"key", "--clearmodifiers", "ctrl+comma"});
    ASSERT_TRUE(eventually([&] { return !windowNamed("General").isEmpty(); }));

    display.end();
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
}

TEST(LostDisplayJourney, AnEditedSoundIsKeptForTheNextStartWhenTheDisplayServerDies)
{
    const QTemporaryDir folder;
    const QString sound = folder.filePath("sweep.wav");
    outputOf("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "2", "sine", "200-3000"});
    const QString kept = QDir(tempFilesFolder()).filePath("Recovered sweep.wav");
    QFile::remove(kept);
    const auto leftOvers = [] {
        return QDir(tempFilesFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // Sounds kept on disk, in temporary files, as long ones are.
    const ScopedSetting onDisk(setting::maxRAMUsage, 0);
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "untouched");
        OwnDisplay display;
        Program program(sound);
        QString window;
        ASSERT_TRUE(eventually([&] { return !(window = windowNamed("sweep.wav")).isEmpty(); }));
        stillScreen();
        // Else the untouched session would leave nothing whatever the ending did.
        ASSERT_FALSE(leftOvers().isEmpty());
        if (edited) {
            const QByteArray before = stillScreen();
            // With no window manager here, the window is given the focus directly.
            xdotool({"windowfocus", "--sync", window, "key", "--clearmodifiers", "ctrl+a", "ctrl+x"});
            ASSERT_TRUE(screenChangesFrom(before));
        }

        display.end();
        ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
        // The exit's cleaning had deleted what was unsaved along with the temporary files.
        ASSERT_EQ(QFileInfo::exists(kept), edited) << leftOvers().join(", ").toStdString();
        if (edited) {
            EXPECT_EQ(probeStream(kept, "codec_name"), "pcm_f32le");
            EXPECT_TRUE(CTempFile::CleanTempFiles());
        }
        EXPECT_THAT(leftOvers(), testing::IsEmpty()) << edited;
    }
}

TEST(LostDisplayJourney, ATakeRecordingIntoAnOpenSoundIsKeptWhenTheDisplayServerDies)
{
    const QTemporaryDir folder;
    const QString sound = folder.filePath("sweep.wav");
    outputOf("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "2", "sine", "200-3000"});
    const QString kept = QDir(tempFilesFolder()).filePath("Recovered Recording.wav");
    OwnDisplay display;
    Program program(sound);
    QString window;
    ASSERT_TRUE(eventually([&] { return !(window = windowNamed("sweep.wav")).isEmpty(); }));
    const QByteArray before = stillScreen();
    xdotool({"windowfocus", "--sync", window, "key", "--clearmodifiers", "ctrl+shift+r"});
    ASSERT_TRUE(screenChangesFrom(before));
    // The clock runs once the take grows.
    const QByteArray waiting = stillScreen();
    ASSERT_TRUE(eventually([&] { return screen() != waiting; }));

    display.end();
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    ASSERT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(probeStream(kept, "codec_name"), "pcm_f32le");
    EXPECT_TRUE(CTempFile::CleanTempFiles());
}
