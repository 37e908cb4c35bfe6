#include "framework/core/TempFilesFolder.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/ZVError.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto folderName = "/Temp Files";
constexpr auto homeChoice = "default";

/// The root of a volume is shared, so what is there already may be another person's, or a link.
bool isOwnFolder(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == geteuid();
}

bool makePrivateFolder(const QString& path)
{
    return mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

QString ownFolderOn(const QString& volume)
{
    return QDir(volume).filePath(".KorvaneVell-" + QString::number(geteuid()));
}

bool holdsHome(const QString& volume)
{
    if (volume == QDir::homePath())
        return true;
    const auto home = volumeOf(QDir::homePath());
    return home && home->path == volume;
}

} // namespace

QString tempFilesVolume()
{
    const QString choice = defaults().stringForKey(setting::tempFilesVolumeUUID, homeChoice);
    if (choice == homeChoice)
        return QDir::homePath();
    return tempFilesVolume(choice, defaults().boolForKey(setting::noNetworkedVolumes), mountedVolumes());
}

QString tempFilesVolume(const QString& choice, bool localOnly, const std::vector<MountedVolume>& volumes)
{
    const MountedVolume* largest = nullptr;
    for (const MountedVolume& volume : volumes) {
        if (volume.identifier() == choice)
            return volume.path;
        const bool suits = volume.browsable && !volume.readOnly && (volume.local || !localOnly);
        if (suits && volume.availableBytes > (largest ? largest->availableBytes : 0))
            largest = &volume;
    }
    return choice == "largest" && largest ? largest->path : QDir::homePath();
}

QString tempFilesFolder()
{
    if (const QString volume = tempFilesVolume(); !holdsHome(volume)) {
        const QString own = ownFolderOn(volume);
        if (makePrivateFolder(own) && isOwnFolder(own) && makePrivateFolder(own + folderName))
            return own + folderName;
    }

    const QString folder = folderOfType(StandardFolder::caches) + folderName;
    if (!makePrivateFolder(folder))
        throw ZVError::errorWithCode(errno);
    return folder;
}

QStringList existingTempFilesFolders()
{
    QStringList folders{folderOfType(StandardFolder::caches, false) + folderName};
    // The largest volume of today need not be that of the last run.
    if (defaults().stringForKey(setting::tempFilesVolumeUUID, homeChoice) != homeChoice)
        for (const MountedVolume& volume : mountedVolumes())
            if (const QString own = ownFolderOn(volume.path); isOwnFolder(own))
                folders.append(own + folderName);

    folders.removeIf([](const QString& folder) { return !isOwnFolder(folder); });
    return folders;
}

QString tempFilesVolumeName()
{
    QString folder;
    try {
        folder = tempFilesFolder();
    } catch (const ZVError&) {
        folder = tempFilesVolume();
    }
    const auto volume = volumeOf(folder);
    if (!volume)
        return folder;
    return volume->name.isEmpty() || volume->name == volume->path
               ? volume->path
               : QStringLiteral("%1 (%2)").arg(volume->name, volume->path);
}
