#pragma once

#include "framework/core/CFile.h"

/// What the start found of an earlier run that ended with unsaved work.
struct RecoveredWork {
    /// The sounds that were kept whole, as WAVE files, where they are now.
    QStringList sounds;
    /// Pieces of sounds, without a header, went to the Trash.
    bool rawPieces = false;
    /// The names of what could be kept nowhere.
    QStringList lost;

    bool empty() const { return sounds.isEmpty() && !rawPieces && lost.isEmpty(); }
    explicit operator bool() const { return !empty(); }
};

/// A new, empty file in the folder "Temp Files", deleted with this object. It is locked meanwhile, so
/// that another running copy of the program does not take it for a left-over. Any thread.
class CTempFile final : public CFile {
public:
    CTempFile();
    ~CTempFile() override;

    /// For the start: moves the files that a crashed run left behind to the Trash, with the sounds that a
    /// run kept for recovery here or in the fallback folder, and answers what there was, which the person
    /// should then be told.
    static RecoveredWork CleanTempFiles();

    /// For the exit: deletes all of this process's temporary files. Open ones stay usable.
    static void DestroyTempFiles();

private:
    explicit CTempFile(std::pair<QString, Descriptor> file);
};

/// A fresh path, for a file that a writer or a tool will make, in a private folder that is deleted
/// at exit. Any thread.
QString pathForUniqueTemporaryFile();

/// A fresh path for a file that is to replace `file`, or to be moved beside it: on the same volume, in
/// a private folder that is deleted at exit, and named after the file. Where that volume cannot be
/// written it is in the scratch folder. Any thread.
QString pathForUniqueTemporaryFile(const QString& file);

/// A fresh path in the folder "Temp Files" for a sound that this run leaves for the next one to
/// recover, named after it. The cleaning at the start puts it into the Trash with the other left-overs.
/// Any thread.
QString pathForRecoveredSound(const QString& name);
/// The same in another folder.
QString pathForRecoveredSound(const QString& name, const QString& folder);

/// Where a sound to recover goes when the disk of the temporary files has no room for it: a folder of
/// the person's own state, made if need be. Any thread.
QString recoveryFallbackFolder();

/// Notes, for the next start, what could be kept nowhere. Main thread.
void noteUnkeptWork(const QStringList& names);
