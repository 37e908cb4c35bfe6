#include "support/Files.h"
#include "framework/core/CTempFile.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/core/ZVError.h"
#include "platform/system/ByteNames.h"
#include "support/FullDisk.h"
#include "support/Testing.h"

#include <QStandardPaths>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

using namespace testing;

TEST(CFile, AFailedWriteFailsTheSaveEvenIfLaterOnesSucceed)
{
    const QTemporaryDir folder;
    writeFile(folder.filePath("a"), "a stale tail");
    CFile file(folder.filePath("a"), CFile::Mode::create);
    EXPECT_EQ(file.GetEOF(), 0);
    {
        const FullDisk full(4);
        EXPECT_THROW(file.WriteData("too much"), ZVError);
    }
    file.WriteData("ok");
    EXPECT_THAT([&] { file.CloseFile(); }, ThrowsMessage<ZVError>(StrEq("Disk full.")));
    EXPECT_THROW(CFile(folder.filePath("missing")), ZVError);
}

TEST(FileReplacement, KeepsLinksAndPermissionsAndLeavesNothingBehind)
{
    const QTemporaryDir folder;
    const QString name = QString(120, u'é') + ":.wav";
    const QString real = folder.filePath("real");
    const QString link = folder.filePath(name);
    writeFile(real, "old");
    std::filesystem::permissions(real.toStdString(), std::filesystem::perms(0640));
    std::filesystem::create_symlink("real", link.toStdString());

    for (const bool commits : {false, true}) {
        SCOPED_TRACE(commits ? "committed" : "not committed");
        {
            FileReplacement replacement(link);
            EXPECT_TRUE(replacement.path().endsWith("é-.wav"));
            EXPECT_THROW(replacement.commit(), ZVError);
            writeFile(replacement.path(), "new");
            if (commits)
                replacement.commit();
        }
        EXPECT_EQ(contentsOf(real), commits ? "new" : "old");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(std::filesystem::status(real.toStdString()).permissions(), std::filesystem::perms(0640));
        EXPECT_THAT(namesIn(folder.path()), UnorderedElementsAre("real", name));
    }
    EXPECT_THROW(FileReplacement(folder.filePath("missing/a.wav")), ZVError);
    EXPECT_THROW(FileReplacement{folder.path()}, ZVError);
}

TEST(FileReplacement, ReplacesAFileWhoseNameIsNotUtf8ByItsBytes)
{
    const BytesFolder folder;
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/caf\xe9.wav";
    writeFile(pathForBytes(bytes), "old");
    {
        FileReplacement replacement(pathForBytes(bytes));
        EXPECT_TRUE(replacement.path().startsWith(folder.path() + '/')) << replacement.path().toStdString();
        EXPECT_TRUE(replacement.path().endsWith(QString::fromUtf8("café.wav")));
        writeFile(replacement.path(), "new");
        replacement.commit();
    }
    EXPECT_EQ(contentsOf(pathForBytes(bytes)), "new");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(bytes.constData())));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()), {}), 1);
}

TEST(FileReplacement, RemovesWhatKilledSavesLeftAndSparesSavesUnderWay)
{
    const QTemporaryDir folder;
    const QDir place(folder.path());
    place.mkpath(".KorvaneVell-save-Killed/half");
    place.mkpath(".KorvaneVell-0");
    place.mkpath(".KorvaneVell-Xy12Ab");
    // The folder of temporary files is held for as long as the program runs, and a save may go there.
    const Descriptor held = lockPath(folder.path(), LOCK_EX);
    const FileReplacement underWay(folder.filePath("a.wav"));
    const QString underWayFolder = QFileInfo(underWay.path()).path();
    {
        const FileReplacement next(folder.filePath("b.wav"));
        // A folder of temporary files, beside the file or of the whole volume, is not a save's.
        EXPECT_THAT(namesIn(folder.path()),
                    UnorderedElementsAre(".KorvaneVell-0", ".KorvaneVell-Xy12Ab",
                                         QFileInfo(underWayFolder).fileName(),
                                         QFileInfo(QFileInfo(next.path()).path()).fileName()));
    }
    EXPECT_TRUE(QFileInfo(underWayFolder).isDir());
}

TEST(FileReplacement, TheNextStartRemovesWhatAKilledSaveLeftAndSparesOnlyThat)
{
    const QTemporaryDir folder;
    const QString temporary = tempFilesFolder();
    const auto notes = [&] {
        const QStringList names = QDir(temporary).entryList({"Save-*"}, QDir::Files);
        return QSet<QString>(names.begin(), names.end());
    };
    QDir(folder.path()).mkpath("killed");
    QDir(folder.path()).mkpath("kept");
    // Ended in the middle of its write, as by SIGKILL: nothing of its own is removed.
    const QSet<QString> before = notes();
    const pid_t child = fork();
    if (child == 0) {
        auto* killed = new FileReplacement(folder.filePath("killed/a.wav"));
        writeFile(killed->path(), "half");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(namesIn(folder.filePath("killed")).size(), 1);
    const QSet<QString> killedNote = notes() - before;
    ASSERT_EQ(killedNote.size(), 1);
    // Notes that name something that no save of ours makes are dropped, and what they name stays.
    const QStringList named = {folder.filePath("kept"), "relative/.KorvaneVell-save-x", ""};
    QSet<QString> made;
    for (qsizetype index = 0; index < named.size(); ++index) {
        const QString note = "Save-made" + QString::number(index);
        writeFile(temporary + '/' + note, named[index].toUtf8());
        made.insert(note);
    }
    const QSet<QString> beforeLive = notes();
    const FileReplacement underWay(folder.filePath("b.wav"));
    writeFile(underWay.path(), "being written");
    const QSet<QString> liveNote = notes() - beforeLive;
    ASSERT_EQ(liveNote.size(), 1);

    CTempFile::CleanTempFiles();
    EXPECT_THAT(namesIn(folder.filePath("killed")), IsEmpty());
    EXPECT_TRUE(QFileInfo(folder.filePath("kept")).isDir());
    EXPECT_EQ(contentsOf(underWay.path()), "being written");
    const QSet<QString> after = notes();
    EXPECT_FALSE(after.intersects(killedNote));
    EXPECT_FALSE(after.intersects(made));
    EXPECT_TRUE(after.contains(liveNote));
}

TEST(FileReplacement, TheNextStartRemovesWhatAKilledSaveLeftInAFolderWhoseNameIsNotUtf8)
{
    const BytesFolder folder;
    const QByteArray place = QFile::encodeName(folder.path()) + "/\xe4lter";
    ASSERT_EQ(::mkdir(place.constData(), 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        auto* killed = new FileReplacement(pathForBytes(place + "/a.wav"));
        writeFile(killed->path(), "half");
        writeFile(folder.filePath("stand-in"), QFile::encodeName(QFileInfo(killed->path()).path()));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(place.constData()), {});
    };
    ASSERT_EQ(entries(), 1);
    // The names that the killed process gave went with it, as the next to give one removes them.
    const QString standIn = QFile::decodeName(contentsOf(folder.filePath("stand-in")));
    ASSERT_TRUE(standIn.startsWith(QDir::tempPath() + "/KorvaneVell-names-")) << standIn.toStdString();
    ASSERT_TRUE(std::filesystem::remove(QFile::encodeName(QFileInfo(standIn).path()).constData()));

    CTempFile::CleanTempFiles();
    EXPECT_EQ(entries(), 0);
}

TEST(CTempFile, CleaningTrashesLeftOversAndSparesFilesInUse)
{
    const QDir folder(tempFilesFolder());
    writeFile(folder.filePath("Temp_Korv_000000.korvanetemp"), "a lost recording");
    writeFile(folder.filePath("Temp_Korv_000001.korvanetemp"), "");
    folder.mkpath("Scratch-old/export");

    CTempFile inUse;
    inUse.WriteData("in use");
    const QString scratch = pathForUniqueTemporaryFile();
    EXPECT_NE(pathForUniqueTemporaryFile(), scratch);
    writeFile(scratch, "export");
    const QString finished = CTempFile().path();
    EXPECT_FALSE(QFile::exists(finished));

    EXPECT_TRUE(CTempFile::CleanTempFiles());
    EXPECT_FALSE(CTempFile::CleanTempFiles());
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    EXPECT_THAT(namesIn(trash), SizeIs(1));
    EXPECT_EQ(contentsOf(trash + "Temp_Korv_000000.korvanetemp"), "a lost recording");
    EXPECT_EQ(contentsOf(inUse.path()), "in use");
    EXPECT_EQ(contentsOf(scratch), "export");
    EXPECT_THAT(namesIn(folder.path()), SizeIs(2));

    CTempFile::DestroyTempFiles();
    EXPECT_THAT(namesIn(folder.path()), IsEmpty());

    // What a run could keep nowhere is told at the next start, once.
    noteUnkeptWork({"song"});
    noteUnkeptWork({"Recording"});
    EXPECT_EQ(CTempFile::CleanTempFiles().lost, QStringList({"song", "Recording"}));
    EXPECT_FALSE(CTempFile::CleanTempFiles());
}

TEST(TempFilesVolume, FollowsTheChoice)
{
    const std::vector<MountedVolume> volumes{
        {.path = "/first", .uuid = "1234", .availableBytes = 10},
        {.path = "/equal", .availableBytes = 10},
        {.path = "/network", .availableBytes = 20, .local = false},
        {.path = "/disc", .availableBytes = 30, .readOnly = true},
        {.path = "/boot", .availableBytes = 30, .browsable = false},
    };
    EXPECT_EQ(tempFilesVolume("largest", false, volumes), "/network");
    EXPECT_EQ(tempFilesVolume("largest", true, volumes), "/first");
    EXPECT_EQ(tempFilesVolume("1234", false, volumes), "/first");
    EXPECT_EQ(tempFilesVolume("ZVFakeUUID:/equal", false, volumes), "/equal");
    EXPECT_EQ(tempFilesVolume("unplugged", false, volumes), QDir::homePath());
    EXPECT_EQ(tempFilesVolume("largest", false, {}), QDir::homePath());
}
