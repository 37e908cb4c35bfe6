#include "platform/system/DesktopServices.h"

#include "support/Testing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(DesktopServices, TheTrashIsMadeWhereTheDesktopKeepsItEvenInAFreshAccount)
{
    // A data folder that does not exist yet, as in an account that has never run a desktop.
    const QTemporaryDir folder;
    const QString data = folder.filePath("never/made");
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    const QString path = folder.filePath("songs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("keep") == 4);
    file.close();

    EXPECT_TRUE(moveToTrash(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(data + "/Trash/files/songs"));
    EXPECT_FALSE(QFile::exists("files/songs"));
    if (previous.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}
