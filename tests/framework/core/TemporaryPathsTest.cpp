#include "framework/core/CTempFile.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

struct Placed {
    QString folder;
    QString runIdentifier;
    int index = 0;
};

Placed placed(const QString& path)
{
    static const QRegularExpression pattern("^Tmp_([0-9a-f-]{36})_([0-9]+)_a-b\\.aif$");
    const auto match = pattern.match(QFileInfo(path).fileName());
    EXPECT_TRUE(match.hasMatch()) << qPrintable(path);
    return {QFileInfo(path).absolutePath(), match.captured(1), match.captured(2).toInt()};
}

struct stat statusOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
    return status;
}

} // namespace

TEST(TemporaryPaths, BesideAFileTheyStayOnItsVolumeInAPrivateFolderAndNeverCollide)
{
    // The second lies on another volume than the temporary files, so it gets a folder of its own.
    for (const QString& parent : {QDir::tempPath(), QString("/dev/shm")}) {
        SCOPED_TRACE(parent.toStdString());
        const QTemporaryDir place(parent + "/place-XXXXXX");
        const QString file = place.filePath("a:b.aif");
        const Placed first = placed(pathForUniqueTemporaryFile(file));
        const Placed second = placed(pathForUniqueTemporaryFile(file));

        EXPECT_EQ(statusOf(first.folder).st_dev, statusOf(place.path()).st_dev) << qPrintable(parent);
        EXPECT_EQ(statusOf(first.folder).st_mode & 0777, 0700u) << qPrintable(parent);
        EXPECT_NE(first.folder, place.path());
        EXPECT_EQ(second.folder, first.folder);
        EXPECT_EQ(second.runIdentifier, first.runIdentifier);
        EXPECT_GT(second.index, first.index);

        // Names that are taken are passed over.
        for (int index : {second.index + 1, second.index + 2}) {
            writeFile(QString("%1/Tmp_%2_%3_a-b.aif").arg(first.folder, first.runIdentifier).arg(index),
                      "taken");
        }
        EXPECT_EQ(placed(pathForUniqueTemporaryFile(file)).index, second.index + 3);
    }
}

TEST(TemporaryPaths, ThePrivateFoldersGoAtExit)
{
    const QTemporaryDir place("/dev/shm/place-XXXXXX");
    const QString folder = QFileInfo(pathForUniqueTemporaryFile(place.filePath("a:b.aif"))).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(folder));
    CTempFile::DestroyTempFiles();
    EXPECT_FALSE(QFileInfo::exists(folder));
}
