// Ending the program by a signal, as a session, a service manager or a terminal does: nothing is asked,
// an untouched session leaves nothing behind, and an edited sound is kept for the next start to recover.

#include "app/formats/OutsideTools.h"
#include "framework/core/CTempFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/ui/ZVKorvaneController.h"
#include "journeys/Journey.h"
#include "platform/system/StandardFolders.h"
#include "support/Files.h"
#include "support/SmallVolume.h"

#include <QDataStream>
#include <QTemporaryDir>

#include <csignal>

namespace {

QStringList leftOvers()
{
    return QDir(tempFilesFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

QByteArray littleEndian(qsizetype value)
{
    const auto number = quint32(value);
    return QByteArray(reinterpret_cast<const char*>(&number), 4);
}

QString sweepIn(const QTemporaryDir& folder)
{
    const QString path = folder.filePath("sweep.wav");
    outputOf("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "2", "sine", "200-3000"});
    return path;
}

/// A WAVE file whose format chunk names no channels: it is taken for WAVE, and its reading fails.
QString brokenIn(const QTemporaryDir& folder)
{
    QByteArray format;
    QDataStream stream(&format, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << quint16(1) << quint16(0) << quint32(44100) << quint32(0) << quint16(0) << quint16(16);
    const QByteArray body = "WAVEfmt " + littleEndian(format.size()) + format + "data" + littleEndian(1000)
                            + QByteArray(1000, '\0');
    const QString path = folder.filePath("broken.wav");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF" + littleEndian(body.size()) + body);
    return path;
}

/// A drag across both channels, as the editor's journey makes it, from 300 to 600 points; gives the height at
/// which it went.
QString selectAcrossBothChannels(const QString& window)
{
    const QString between = QString::number(windowSize(window, "HEIGHT") - 318);
    const QByteArray before = stillScreen();
    xdotool({"mousemove", "--window", window, "300", between, "mousedown", "1", "mousemove", "--window",
             window, "450", between, "mousemove", "--window", window, "600", between, "mouseup", "1"});
    EXPECT_TRUE(screenChangesFrom(before));
    return between;
}

/// The run cut out.
void cutAcrossBothChannels(const QString& window)
{
    selectAcrossBothChannels(window);
    const QByteArray before = stillScreen();
    key(window, "ctrl+x");
    ASSERT_TRUE(screenChangesFrom(before));
}

void openAndSignal(Program& program, int number, const std::function<void(const QString&)>& before = {})
{
    QString window;
    ASSERT_TRUE(eventually([&] { return !(window = windowNamed("sweep.wav")).isEmpty(); }));
    ASSERT_TRUE(activated(window));
    stillScreen();
    if (before)
        before(window);
    ::kill(pid_t(program.process().processId()), number);
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
}

/// Sound > Record into the sound, which the panel does a moment after it has slid down; returns once the
/// take has grown for a while.
void startRecordingInto(const QString& window)
{
    const QByteArray before = stillScreen();
    key(window, "ctrl+shift+r");
    ASSERT_TRUE(screenChangesFrom(before));
    const QByteArray waiting = stillScreen();
    ASSERT_TRUE(eventually([&] { return screen() != waiting; }));
    const QByteArray recording = screen();
    ASSERT_TRUE(eventually([&] { return screen() != recording; }));
}

QString keptIn(const QString& folder, const QString& name)
{
    return QDir(folder).filePath("Recovered " + name + ".wav");
}

QString fallbackFolder()
{
    return folderOfType(StandardFolder::state) + "/Recovered";
}

} // namespace

TEST(EndingJourney, ASignalEndsAnUntouchedSessionAndLeavesNothing)
{
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    // Sounds kept on disk, in temporary files, as long ones are.
    const ScopedSetting onDisk(setting::maxRAMUsage, 0);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(testing::Message() << "signal " << number);
        Program program(sound);
        // Else the test would pass whatever the ending did.
        openAndSignal(program, number, [](const QString&) { ASSERT_FALSE(leftOvers().isEmpty()); });
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << number;
        EXPECT_EQ(program.process().exitCode(), 0) << number;
        EXPECT_THAT(leftOvers(), testing::IsEmpty()) << number;
        EXPECT_FALSE(CTempFile::CleanTempFiles()) << number;
    }
}

TEST(EndingJourney, ASignalKeepsAnEditedSoundForTheNextStartToRecover)
{
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    const Planes original = planesFromFFmpeg(sound);
    // Held in memory, where nothing else would outlast the program.
    Program program(sound);
    openAndSignal(program, SIGTERM, cutAcrossBothChannels);

    // Ended by the signal, as its sender expects.
    EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);
    const QString kept = QDir(tempFilesFolder()).filePath("Recovered sweep.wav");
    ASSERT_TRUE(QFileInfo::exists(kept)) << leftOvers().join(", ").toStdString();
    EXPECT_EQ(probeStream(kept, "codec_name"), "pcm_f32le");
    const Planes recovered = planesFromFFmpeg(kept);
    ASSERT_EQ(recovered.size(), 2u);
    EXPECT_GT(std::ssize(recovered[0]), 44100 / 2);
    EXPECT_LT(std::ssize(recovered[0]), std::ssize(original[0]) - 4410);
    // The next start offers it, with the other temporary files.
    EXPECT_TRUE(CTempFile::CleanTempFiles());
    EXPECT_THAT(leftOvers(), testing::IsEmpty());
}

TEST(EndingJourney, ASignalKeepsTheRecordersTakeForTheNextStartToRecover)
{
    Program program(QStringList{});
    const QString window = openedWindow("Untitled");
    stillScreen();
    key(window, "ctrl+alt+n");
    const QString recorder = openedWindow("New Recording");
    ASSERT_TRUE(activated(recorder));
    const QByteArray idle = stillScreen();
    key(recorder, "space");
    // The clock runs while the take grows from the sound server's input.
    ASSERT_TRUE(eventually([&] { return screen() != idle; }));
    const QByteArray recording = screen();
    ASSERT_TRUE(eventually([&] { return screen() != recording; }));

    ::kill(pid_t(program.process().processId()), SIGTERM);
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);
    const QString kept = QDir(tempFilesFolder()).filePath("Recovered Recording.wav");
    ASSERT_TRUE(QFileInfo::exists(kept)) << leftOvers().join(", ").toStdString();
    EXPECT_EQ(probeStream(kept, "codec_name"), "pcm_f32le");
    const Planes take = planesFromFFmpeg(kept);
    ASSERT_FALSE(take.empty());
    EXPECT_GT(std::ssize(take[0]), 0);
    EXPECT_TRUE(CTempFile::CleanTempFiles());
    EXPECT_THAT(leftOvers(), testing::IsEmpty());
}

TEST(EndingJourney, ASignalEndsTheProgramWhileATaskWaitsForItsMessage)
{
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    const QString broken = brokenIn(folder);
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "untouched");
        QFile::remove(QDir(tempFilesFolder()).filePath("Recovered sweep.wav"));
        Program program(sound);
        QString window;
        ASSERT_TRUE(eventually([&] { return !(window = windowNamed("sweep.wav")).isEmpty(); }));
        ASSERT_TRUE(activated(window));
        stillScreen();
        if (edited) {
            const QByteArray before = stillScreen();
            key(window, "ctrl+a");
            key(window, "ctrl+x");
            ASSERT_TRUE(screenChangesFrom(before));
        }
        // The reading task shows why it failed, and waits for the answer.
        key(window, "ctrl+o");
        const QString panel = openedWindow("Open");
        xdotool({"windowactivate", "--sync", panel, "type", broken});
        key(panel, "Return");
        ASSERT_TRUE(eventually([] {
            return !xdotool({"search", "--onlyvisible", "--name", "^Korvane Vell$"}).isEmpty();
        }));

        ::kill(pid_t(program.process().processId()), SIGTERM);
        EXPECT_TRUE(program.process().waitForFinished(5000)) << edited;
        EXPECT_EQ(program.process().exitStatus(), edited ? QProcess::CrashExit : QProcess::NormalExit);
        EXPECT_EQ(QFileInfo::exists(QDir(tempFilesFolder()).filePath("Recovered sweep.wav")), edited);
        CTempFile::CleanTempFiles();
        EXPECT_THAT(leftOvers(), testing::IsEmpty()) << edited;
    }
}

TEST(EndingJourney, ASignalEndsTheProgramWhileTheMessageAfterInstallingCaptureIsUp)
{
    const QTemporaryDir folder;
    Program program(sweepIn(folder));
    const QString window = openedWindow("sweep.wav");
    stillScreen();
    chooseFromMenu(window, "alt+k", "", "Install");
    // The installing worker shows it, and waits for the answer.
    ASSERT_TRUE(eventually([] {
        return !xdotool({"search", "--onlyvisible", "--name", "^Korvane Vell$"}).isEmpty();
    }));

    ::kill(pid_t(program.process().processId()), SIGTERM);
    EXPECT_TRUE(program.process().waitForFinished(5000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_THAT(leftOvers(), testing::IsEmpty());

    // The service that the program installed into this home, and started, outlives it.
    const QString service = folderOfType(StandardFolder::applicationSupport) + "/KorvaneCommunicator";
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs))
        if (QFileInfo(QString("/proc/%1/exe").arg(process)).symLinkTarget() == service)
            ::kill(pid_t(process.toInt()), SIGTERM);
}

TEST(EndingJourney, ASignalEndsAnUntouchedSessionWhileASelectionIsDragged)
{
    const QTemporaryDir folder;
    Program program(sweepIn(folder));
    const QString window = openedWindow("sweep.wav");
    ASSERT_TRUE(activated(window));
    const QString between = selectAcrossBothChannels(window);
    // Pressed within the selection and held, as a person does to drag it out; the drag then runs a loop of
    // its own, which held the quit until the program ended without it.
    const QByteArray before = stillScreen();
    xdotool({"mousemove", "--window", window, "450", between, "mousedown", "1", "sleep", "0.6", "mousemove",
             "--window", window, "470", between, "mousemove", "--window", window, "520",
             QString::number(between.toInt() + 20)});
    ASSERT_TRUE(screenChangesFrom(before));

    ::kill(pid_t(program.process().processId()), SIGTERM);
    EXPECT_TRUE(program.process().waitForFinished(5000));
    xdotool({"mouseup", "1"});
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_THAT(leftOvers(), testing::IsEmpty());
}

TEST(EndingJourney, ASignalKeepsATakeRecordingIntoAnOpenSoundForTheNextStartToRecover)
{
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    const QString kept = keptIn(tempFilesFolder(), "Recording");
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(testing::Message() << "signal " << number);
        QFile::remove(kept);
        Program program(sound);
        openAndSignal(program, number, startRecordingInto);
        // The take was unsaved work, so the program kept it rather than quit.
        EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);
        ASSERT_TRUE(QFileInfo::exists(kept)) << leftOvers().join(", ").toStdString();
        EXPECT_EQ(probeStream(kept, "codec_name"), "pcm_f32le");
        EXPECT_GT(framesBySox(kept), 0);
        // Kept whole, it needs no raw pieces beside it, nor the hint to them.
        const RecoveredWork found = CTempFile::CleanTempFiles();
        ASSERT_EQ(found.sounds.size(), 1);
        // The Trash numbers names that it holds already.
        EXPECT_TRUE(QFileInfo(found.sounds.front()).fileName().startsWith("Recovered Recording.wav"));
        EXPECT_FALSE(found.rawPieces);
        EXPECT_THAT(leftOvers(), testing::IsEmpty());
    }
}

TEST(EndingJourney, QuitWhileATakeRecordsIntoAnOpenSoundAsksAndSavesTheTake)
{
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    const qint64 frames = framesBySox(sound);
    Program program(sound);
    const QString window = openedWindow("sweep.wav");
    stillScreen();
    startRecordingInto(window);

    key(window, "ctrl+q");
    // The question, over the recording's panel; the program waits for the answer.
    QString question;
    ASSERT_TRUE(eventually([&] {
        return !(question = xdotool({"search", "--onlyvisible", "--name", "^Korvane Vell$"})).isEmpty();
    }));
    EXPECT_EQ(program.process().state(), QProcess::Running);
    ASSERT_TRUE(activated(question.section('\n', 0, 0)));
    key(question.section('\n', 0, 0), "Return");
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    // The take went into the sound at its start, and the sound into its file.
    EXPECT_GT(framesBySox(sound), frames);
    EXPECT_THAT(leftOvers(), testing::IsEmpty());
}

TEST(EndingJourney, ASignalKeepsTheEditsElsewhereWhenTheDiskOfTheTemporaryFilesIsFull)
{
    const SmallVolume volume(4096);
    ASSERT_MOUNTED(volume.mounted());
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    const ScopedSetting there(setting::tempFilesVolumeUUID, volume.identifier());
    ASSERT_TRUE(tempFilesFolder().startsWith(volume.path()));
    QDir(fallbackFolder()).removeRecursively();

    Program program(sound);
    openAndSignal(program, SIGTERM, [&](const QString& window) {
        cutAcrossBothChannels(window);
        volume.fill();
    });
    EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);
    const QString kept = keptIn(fallbackFolder(), "sweep");
    ASSERT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(probeStream(kept, "codec_name"), "pcm_f32le");
    EXPECT_LT(framesBySox(kept), 2 * 44100 - 4410);
    EXPECT_FALSE(QFileInfo::exists(keptIn(tempFilesFolder(), "sweep")));
    const qint64 size = QFileInfo(kept).size();

    // The next start says which sound it kept, and where it is now.
    const RecoveredWork found = CTempFile::CleanTempFiles();
    ASSERT_EQ(found.sounds.size(), 1);
    EXPECT_EQ(QFileInfo(found.sounds.front()).size(), size);
    const QString told = ZVKorvaneController::crashRecoveryDescription(found);
    EXPECT_TRUE(told.contains("Recovered sweep.wav")) << told.toStdString();
    EXPECT_TRUE(told.contains(QFileInfo(found.sounds.front()).absolutePath())) << told.toStdString();
    EXPECT_FALSE(told.contains("Import Raw Data")) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST(EndingJourney, ASignalNotesWhatItCouldKeepNowhere)
{
    const SmallVolume volume(4096);
    const QString state = folderOfType(StandardFolder::state);
    const SmallVolume fallback(256, state);
    ASSERT_MOUNTED(volume.mounted() && fallback.mounted());
    const QTemporaryDir folder;
    const QString sound = sweepIn(folder);
    const ScopedSetting there(setting::tempFilesVolumeUUID, volume.identifier());

    Program program(sound);
    openAndSignal(program, SIGTERM, [&](const QString& window) {
        cutAcrossBothChannels(window);
        volume.fill();
        fallback.fill();
    });
    EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFileInfo::exists(keptIn(fallbackFolder(), "sweep")));
    // Noted in the settings, which the next start reads.
    const UserDefaults stored(UserDefaults::ownDomain);
    EXPECT_EQ(stored.value("ZVUnkeptWork").toStringList(), QStringList{"sweep"});
}
