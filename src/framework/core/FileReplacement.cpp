#include "framework/core/FileReplacement.h"

#include "framework/core/TempFilesFolder.h"
#include "framework/core/ZVError.h"
#include "platform/system/ByteNames.h"
#include "platform/system/Descriptor.h"

#include <QDir>
#include <QRandomGenerator>
#include <QUuid>

#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

void check(bool succeeded)
{
    if (!succeeded)
        throw ZVError::errorWithCode(errno);
}

/// Unlike a canonical path, this also follows a link to a file that does not exist yet. In bytes, which
/// are all that some names are.
std::filesystem::path followLinks(const QString& start)
{
    constexpr int maximumLinks = 40;
    auto path = QFileInfo(start).filesystemAbsoluteFilePath();
    for (int links = 0; links < maximumLinks; ++links) {
        std::error_code notALink;
        const auto destination = std::filesystem::read_symlink(path, notALink);
        if (notALink)
            return path;
        path = path.parent_path() / destination;
    }
    throw ZVError::errorWithCode(ELOOP);
}

/// A rename would ask only the folder, and so replace a protected file, or a device.
void checkReplaceable(const QByteArray& target)
{
    struct stat status {};
    if (stat(target.constData(), &status) != 0)
        return;
    if (!S_ISREG(status.st_mode))
        throw ZVError::errorWithCode(S_ISDIR(status.st_mode) ? EISDIR : EPERM);
    check(access(target.constData(), W_OK) == 0);
}

QString uniqueNameFor(const QString& target)
{
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    static std::atomic<quint32> nextIndex = 1;

    const QString prefix = QString("Tmp_%1_%2_").arg(run).arg(nextIndex++);
    QString name = QFileInfo(target).fileName().replace(':', '-');
    while (QFile::encodeName(prefix + name).size() > NAME_MAX)
        name.remove(0, name.front().isHighSurrogate() ? 2 : 1);
    return prefix + name;
}

/// Access lists and a file manager's labels are among these.
void copyExtendedAttributes(const char* source, int file)
{
    QByteArray names(XATTR_LIST_MAX, Qt::Uninitialized);
    names.resize(std::max<ssize_t>(listxattr(source, names.data(), XATTR_LIST_MAX), 0));
    QByteArray value(XATTR_SIZE_MAX, Qt::Uninitialized);
    for (const QByteArray& name : names.split('\0'))
        if (const ssize_t size = getxattr(source, name.constData(), value.data(), XATTR_SIZE_MAX); size >= 0)
            fsetxattr(file, name.constData(), value.constData(), std::size_t(size), XATTR_CREATE);
}

/// As far as the volume and our rights allow: none of it is worth failing a save for.
void copyPermissions(const char* source, int file)
{
    struct stat status {};
    if (stat(source, &status) != 0)
        return;
    if (fchown(file, status.st_uid, status.st_gid) != 0)
        std::ignore = fchown(file, uid_t(-1), status.st_gid);
    copyExtendedAttributes(source, file);
    fchmod(file, status.st_mode & ACCESSPERMS);
}

constexpr auto privateFolderPrefix = ".KorvaneVell-save-";

/// Private folders of saves whose process has ended without removing them hold half a file each. A
/// folder's lock goes with its process.
void removeRemnants(const QString& place)
{
    for (const QFileInfo& entry : QDir(place).entryInfoList({QString(privateFolderPrefix) + '*'},
                                                            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        if (const Descriptor unused = lockPath(entry.filePath(), LOCK_EX | LOCK_NB))
            QDir(entry.filePath()).removeRecursively();
}

constexpr auto notePrefix = "Save-";

/// A note, locked, in the folder of temporary files; none where that folder cannot take one, which the
/// save does without.
std::pair<QString, Descriptor> makeNote()
{
    QString folder;
    try {
        folder = tempFilesFolder();
    } catch (const ZVError&) {
        return {};
    }
    // Kept from the cleaner until locked, as the temporary files are.
    const Descriptor folderLock = lockPath(folder, LOCK_SH);
    QByteArray path = QFile::encodeName(folder + '/' + notePrefix + "XXXXXX");
    Descriptor note(mkostemp(path.data(), O_CLOEXEC));
    if (!note || TEMP_FAILURE_RETRY(flock(note.get(), LOCK_EX | LOCK_NB)) != 0)
        return {};
    return {QFile::decodeName(path), std::move(note)};
}

/// A new private folder beside the target, and its lock. Its name is in the note before the folder is
/// there, so that a save killed at any moment leaves nothing that the note does not name. Another save
/// that removes remnants may take the folder for one between its making and its locking; then it is made
/// again. Where the volume has no locks, the folder goes without.
std::pair<QString, Descriptor> makeLockedFolder(const QString& place, int note)
{
    constexpr int attempts = 100;
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QByteArray folder = QFile::encodeName(place + '/' + privateFolderPrefix);
        for (int index = 0; index < 6; ++index)
            folder += letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)];
        // By the folder's own bytes, as a name given to it for this process goes with the process.
        const QByteArray noted = bytesOfPath(QFile::decodeName(folder));
        if (note >= 0
            && (ftruncate(note, 0) != 0 || pwrite(note, noted.constData(), noted.size(), 0) != noted.size()))
            note = -1;
        if (mkdir(folder.constData(), 0700) != 0) {
            check(errno == EEXIST);
            continue;
        }
        Descriptor lock(open(folder.constData(), O_RDONLY | O_CLOEXEC));
        check(bool(lock));
        const bool locked = TEMP_FAILURE_RETRY(flock(lock.get(), LOCK_EX | LOCK_NB)) == 0;
        if (!locked && errno != EWOULDBLOCK)
            return {QFile::decodeName(folder), Descriptor()};
        if (locked && isSameFile(lock.get(), folder))
            return {QFile::decodeName(folder), std::move(lock)};
    }
    throw ZVError::errorWithCode(EAGAIN);
}

} // namespace

FileReplacement::FileReplacement(const QString& target)
{
    const auto followed = followLinks(target);
    target_ = QByteArray(followed.c_str());
    checkReplaceable(target_);
    const QString place = pathForBytes(followed.parent_path().c_str());
    removeRemnants(place);
    std::tie(notePath_, note_) = makeNote();
    std::tie(folder_, folderLock_) = makeLockedFolder(place, note_ ? note_.get() : -1);
    path_ = folder_ + '/' + uniqueNameFor(target);
}

FileReplacement::~FileReplacement()
{
    QDir(folder_).removeRecursively();
    if (!notePath_.isEmpty())
        QFile::remove(notePath_);
}

void FileReplacement::commit()
{
    const QByteArray source = QFile::encodeName(path_);

    const Descriptor file(open(source.constData(), O_RDONLY | O_CLOEXEC));
    check(bool(file));
    copyPermissions(target_.constData(), file.get());
    check(fsync(file.get()) == 0 || errno == EINVAL);
    check(rename(source.constData(), target_.constData()) == 0);

    const Descriptor folder(
        open(std::filesystem::path(target_.constData()).parent_path().c_str(), O_RDONLY | O_CLOEXEC));
    if (folder)
        fsync(folder.get());
}

void removeFoldersOfKilledSaves(const QString& folder)
{
    constexpr qint64 longestNote = PATH_MAX;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList({QString(notePrefix) + '*'}, QDir::Files | QDir::NoSymLinks)) {
        const Descriptor note = lockPath(entry.filePath(), LOCK_EX | LOCK_NB);
        if (!note)
            continue;
        QFile file;
        if (file.open(note.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            const QByteArray noted = file.read(longestNote);
            const QFileInfo named(noted.startsWith('/') ? pathForBytes(noted) : QString());
            // Only what a save of ours makes, and only once nobody holds it.
            if (named.fileName().startsWith(privateFolderPrefix) && named.isDir() && !named.isSymLink())
                if (const Descriptor unused = lockPath(named.filePath(), LOCK_EX | LOCK_NB))
                    QDir(named.filePath()).removeRecursively();
        }
        QFile::remove(entry.filePath());
    }
}
