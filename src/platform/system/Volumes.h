#pragma once

#include <QString>

#include <optional>
#include <vector>

/// A mounted file system that keeps files, on a disk here or on the network, or in memory.
struct MountedVolume {
    QString path;
    QString name;
    /// Empty where the system knows none.
    QString uuid;
    qint64 availableBytes = 0;
    /// False for what belongs to the system, such as the boot partition.
    bool browsable = true;
    bool readOnly = false;
    bool local = true;
    bool removable = false;

    /// What the settings store to name this volume.
    QString identifier() const { return uuid.isEmpty() ? "ZVFakeUUID:" + path : uuid; }
};

/// In the system's order, without pseudo file systems.
std::vector<MountedVolume> mountedVolumes();

/// The volume that holds an existing file or folder.
std::optional<MountedVolume> volumeOf(const QString& path);
