#pragma once

#include "framework/core/CFile.h"

/// A new, empty file in the folder "Temp Files", deleted with this object. It is locked meanwhile, so
/// that another running copy of the program does not take it for a left-over. Any thread.
class CTempFile final : public CFile {
public:
    CTempFile();
    ~CTempFile() override;

    /// For the start: moves the files that a crashed run left behind to the Trash, and answers whether
    /// there were any, which the person should then be told.
    static bool CleanTempFiles();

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
