#include "framework/core/CTempFile.h"

#include "framework/core/FileReplacement.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/core/ZVError.h"
#include "platform/system/DesktopServices.h"
#include "platform/system/Log.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

constexpr auto recoveredPrefix = "Recovered ";
constexpr auto recoveredSuffix = ".wav";
constexpr auto fallbackName = "/Recovered";
/// The names of unsaved work that the last run could keep nowhere.
constexpr auto unkeptWorkKey = "ZVUnkeptWork";

struct Registry {
    std::mutex mutex;
    QSet<QString> files;
    int nextFile = 0;

    QString scratchFolder;
    Descriptor scratchLock;
    qint64 nextScratchFile = 0;

    /// Private folders beside other files, by their volume.
    std::map<dev_t, QString> besideFolders;
    const QString runIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    quint32 nextBesideFile = 1;
};

Registry& registry()
{
    // Never destroyed: the exit hook needs it.
    static auto* instance = new Registry;
    return *instance;
}

/// The cleaner locks the whole folder, so it cannot meet an entry that is made but not yet locked.
Descriptor keepCleanerOutOf(const QString& folder)
{
    return lockPath(folder, LOCK_SH);
}

std::pair<QString, Descriptor> createLockedFile()
{
    const QString folder = tempFilesFolder();
    const Descriptor folderLock = keepCleanerOutOf(folder);
    const std::scoped_lock lock(registry().mutex);
    for (;;) {
        const QString path = folder + QString::asprintf("/Temp_Korv_%06d.korvanetemp", registry().nextFile++);
        Descriptor file(
            open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file) {
            flock(file.get(), LOCK_EX | LOCK_NB);
            registry().files.insert(path);
            return {path, std::move(file)};
        }
        if (errno != EEXIST)
            throw ZVError::errorWithCode(errno);
    }
}

std::optional<dev_t> volumeOfPath(const QString& path)
{
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return status.st_dev;
}

bool isThere(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void createScratchFolder()
{
    const QString folder = tempFilesFolder();
    const Descriptor folderLock = keepCleanerOutOf(folder);
    QByteArray path = QFile::encodeName(folder + "/Scratch-XXXXXX");
    if (!mkdtemp(path.data()))
        throw ZVError::errorWithCode(errno);
    registry().scratchFolder = QFile::decodeName(path);
    registry().scratchLock = lockPath(registry().scratchFolder, LOCK_EX | LOCK_NB);
}

/// Notes what of worth went to the Trash, or stays where it is.
void clearAway(const QFileInfo& leftOver, RecoveredWork& found)
{
    if (leftOver.isDir()) {
        QDir(leftOver.filePath()).removeRecursively();
        return;
    }
    if (leftOver.size() == 0) {
        QFile::remove(leftOver.filePath());
        return;
    }

    const bool sound = leftOver.fileName().startsWith(recoveredPrefix);
    QString trashed;
    if (moveToTrash(leftOver.filePath(), &trashed)) {
        if (sound)
            found.sounds.append(trashed);
        else
            found.rawPieces = true;
        return;
    }
    // It may be all that is left of a recording, so it stays.
    qCWarning(ZVLogger) << "Could not move to the Trash:" << leftOver.filePath();
    if (sound)
        found.sounds.append(leftOver.filePath());
}

QString recoveredPattern()
{
    return recoveredPrefix + QString("*") + recoveredSuffix;
}

} // namespace

CTempFile::CTempFile()
    : CTempFile(createLockedFile())
{
}

CTempFile::CTempFile(std::pair<QString, Descriptor> file)
    : CFile(file.first, std::move(file.second))
{
}

CTempFile::~CTempFile()
{
    const std::scoped_lock lock(registry().mutex);
    if (registry().files.remove(path()))
        QFile::remove(path());
}

RecoveredWork CTempFile::CleanTempFiles()
{
    RecoveredWork found;
    for (const QString& folder : existingTempFilesFolders()) {
        const Descriptor folderLock = lockPath(folder, LOCK_EX);
        removeFoldersOfKilledSaves(folder);
        const auto kinds = QDir::Files | QDir::Dirs | QDir::NoSymLinks;
        for (const QFileInfo& entry :
             QDir(folder).entryInfoList({"Temp_Korv_*.korvanetemp", "Scratch-*", recoveredPattern()}, kinds))
            if (const Descriptor unused = lockPath(entry.filePath(), LOCK_SH | LOCK_NB))
                clearAway(entry, found);
    }
    const QString fallback = folderOfType(StandardFolder::state, false) + fallbackName;
    for (const QFileInfo& entry : QDir(fallback).entryInfoList({recoveredPattern()}, QDir::Files))
        clearAway(entry, found);
    found.lost = defaults().value(unkeptWorkKey).toStringList();
    if (!found.lost.isEmpty())
        defaults().remove(unkeptWorkKey);
    return found;
}

void CTempFile::DestroyTempFiles()
{
    const std::scoped_lock lock(registry().mutex);
    for (const QString& path : std::exchange(registry().files, {}))
        QFile::remove(path);
    if (!registry().scratchFolder.isEmpty())
        QDir(std::exchange(registry().scratchFolder, {})).removeRecursively();
    for (const auto& [volume, folder] : std::exchange(registry().besideFolders, {}))
        QDir(folder).removeRecursively();
}

QString pathForUniqueTemporaryFile()
{
    const std::scoped_lock lock(registry().mutex);
    if (!QFileInfo::exists(registry().scratchFolder))
        createScratchFolder();

    const qint64 milliseconds =
        QDate(2001, 1, 1).startOfDay(Qt::UTC).msecsTo(QDateTime::currentDateTimeUtc());
    return registry().scratchFolder
           + QString::asprintf("/File-%lld-%lld", milliseconds, registry().nextScratchFile++);
}

namespace {

/// Under the registry's lock.
QString privateFolderBeside(const QString& file)
{
    if (!isThere(registry().scratchFolder))
        createScratchFolder();
    const QString place = QFileInfo(file).absolutePath();
    const auto volume = volumeOfPath(place);
    if (!volume || volume == volumeOfPath(registry().scratchFolder))
        return registry().scratchFolder;

    QString& folder = registry().besideFolders[*volume];
    if (!isThere(folder)) {
        // The names that follow are predictable, so they must not lie where others may write.
        QByteArray path = QFile::encodeName(place + "/.KorvaneVell-XXXXXX");
        folder = mkdtemp(path.data()) ? QFile::decodeName(path) : registry().scratchFolder;
    }
    return folder;
}

} // namespace

QString pathForUniqueTemporaryFile(const QString& file)
{
    const std::scoped_lock lock(registry().mutex);
    const QString folder = privateFolderBeside(file);
    const QString name = QFileInfo(file).fileName().replace(':', '-').replace('/', '-');
    for (;;) {
        QString candidate =
            folder + QString("/Tmp_%1_%2_").arg(registry().runIdentifier).arg(registry().nextBesideFile++)
            + name;
        if (!isThere(candidate))
            return candidate;
    }
}

QString pathForRecoveredSound(const QString& name)
{
    return pathForRecoveredSound(name, tempFilesFolder());
}

QString pathForRecoveredSound(const QString& name, const QString& folder)
{
    const QString base = folder + '/' + recoveredPrefix + QString(name).replace('/', '-').replace(':', '-');
    QString candidate = base + recoveredSuffix;
    for (int counter = 2; isThere(candidate); ++counter)
        candidate = QStringLiteral("%1 %2%3").arg(base).arg(counter).arg(recoveredSuffix);
    return candidate;
}

QString recoveryFallbackFolder()
{
    const QString folder = folderOfType(StandardFolder::state) + fallbackName;
    if (!QDir().mkpath(folder))
        throw ZVError::errorWithCode(errno);
    return folder;
}

void noteUnkeptWork(const QStringList& names)
{
    defaults().setValue(unkeptWorkKey, defaults().value(unkeptWorkKey).toStringList() + names);
}
