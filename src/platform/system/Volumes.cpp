#include "platform/system/Volumes.h"

#include <QDir>
#include <QStorageInfo>

namespace {

bool isNetworked(const QStorageInfo& storage)
{
    static const QByteArrayList types{"nfs", "nfs4", "cifs",       "smb3",        "smbfs",         "afs",
                                      "9p",  "ceph", "fuse.sshfs", "fuse.rclone", "fuse.glusterfs"};
    return types.contains(storage.fileSystemType());
}

bool keepsFiles(const QStorageInfo& storage)
{
    // A file system held in memory keeps files as well as a disk does, while the system runs.
    static const QByteArrayList pseudoTypes{"devtmpfs", "squashfs", "efivarfs", "hugetlbfs"};
    return storage.isReady() && storage.bytesTotal() > 0 && !pseudoTypes.contains(storage.fileSystemType())
           && QFileInfo(storage.rootPath()).isDir();
}

bool belongsToSystem(const QString& path)
{
    const auto isBelow = [&](const char* folder) { return (path + '/').startsWith(folder); };
    const auto folders = {"/boot/", "/dev/",  "/efi/", "/etc/", "/proc/",
                          "/run/",  "/snap/", "/sys/", "/usr/", "/var/"};
    return std::ranges::any_of(folders, isBelow) && !isBelow("/run/media/") && !isBelow("/var/home/");
}

QString uuidOf(const QString& device)
{
    for (const QFileInfo& link : QDir("/dev/disk/by-uuid").entryInfoList(QDir::System | QDir::Files))
        if (!device.isEmpty() && link.canonicalFilePath() == device)
            return link.fileName();
    return {};
}

bool isRemovable(const QString& device)
{
    const QString node = QFileInfo("/sys/class/block/" + QFileInfo(device).fileName()).canonicalFilePath();
    if (device.isEmpty() || node.isEmpty())
        return false;

    // A partition has the flag of the disk above it.
    const auto isFlagged = [&](const char* name) {
        QFile flag(node + name);
        return flag.open(QIODevice::ReadOnly) && flag.read(1) == "1";
    };
    return node.contains("/usb") || isFlagged("/removable") || isFlagged("/../removable");
}

MountedVolume describe(const QStorageInfo& storage)
{
    const QString device =
        storage.device().startsWith("/dev/") ? QFileInfo(storage.device()).canonicalFilePath() : QString();
    return {.path = storage.rootPath(),
            .name = storage.displayName(),
            .uuid = uuidOf(device),
            .availableBytes = storage.bytesAvailable(),
            .browsable = !belongsToSystem(storage.rootPath()),
            .readOnly = storage.isReadOnly(),
            .local = !isNetworked(storage),
            .removable = isRemovable(device)};
}

} // namespace

std::vector<MountedVolume> mountedVolumes()
{
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes())
        if (keepsFiles(storage))
            volumes.push_back(describe(storage));
    return volumes;
}

std::optional<MountedVolume> volumeOf(const QString& path)
{
    const QStorageInfo storage(path);
    return storage.isValid() ? std::optional(describe(storage)) : std::nullopt;
}
