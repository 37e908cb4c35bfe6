#pragma once

#include "platform/system/Descriptor.h"

#include <QString>

/// Saves a file so that it is either complete or untouched. The new one is written at `path()`, in a
/// private folder beside the target, and `commit` puts it in place. Otherwise nothing is left behind.
///
/// A target that is a symbolic link stays one, and the file that it points to is replaced. What a process
/// that was killed while saving left beside a target goes with the next save there, or with the next
/// start's cleaning of the temporary files, where each save notes its private folder while it lasts.
class FileReplacement {
public:
    /// Throws `ZVError` at once if the target may not be written.
    explicit FileReplacement(const QString& target);
    ~FileReplacement();
    Q_DISABLE_COPY_MOVE(FileReplacement)

    /// No file is there yet. The name ends as the target's does, since tools go by the extension.
    const QString& path() const { return path_; }

    /// Gives the file the target's permissions, waits until it is on the disk, and renames it.
    void commit();

private:
    /// The file's own bytes, which its name in the program may stand in for.
    QByteArray target_;
    QString folder_;
    /// Held while the private folder is in use, so that no other save takes it for a remnant.
    Descriptor folderLock_;
    QString path_;
    /// In the folder of temporary files, naming the private folder; held as the folder's lock is.
    QString notePath_;
    Descriptor note_;
};

/// Removes the private folders of saves whose process ended without removing them, as their notes in
/// `folder`, the folder of temporary files, name them, and those notes. The caller keeps others from
/// making files in `folder` meanwhile.
void removeFoldersOfKilledSaves(const QString& folder);
