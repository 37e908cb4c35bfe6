#pragma once

#include "platform/system/Volumes.h"

// Where temporary files go. Any thread.

/// The root of the volume that the settings choose for temporary files, or the home folder.
QString tempFilesVolume();
QString tempFilesVolume(const QString& choice, bool localOnly, const std::vector<MountedVolume>& volumes);

/// The private folder "Temp Files" on that volume, made if need be. Where the volume does not allow
/// one, it is the home folder's.
QString tempFilesFolder();

/// The folders in which an earlier run may have left files.
QStringList existingTempFilesFolders();

/// The volume of the temporary files as the person knows it: its name, and where it is mounted.
QString tempFilesVolumeName();
