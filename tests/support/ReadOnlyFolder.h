#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

/// While it lives, nothing in the folder can be made, removed or replaced. Permissions do not stop the
/// administrator, so then the folder becomes a read-only mount of itself.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path)
        : path_(std::move(path))
        , mounted_(geteuid() == 0)
    {
        if (!mounted_)
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
        else if (!run({"--bind", path_, path_}) || !run({"-o", "remount,bind,ro", path_}))
            qFatal("Cannot make %s read-only", qPrintable(path_));
    }
    /// Whether a folder can be made read-only here: not if the administrator may not mount.
    static bool possible()
    {
        if (geteuid() != 0)
            return true;
        const QTemporaryDir probe;
        const bool mounted = run({"--bind", probe.path(), probe.path()});
        if (mounted)
            QProcess::execute("umount", {probe.path()});
        return mounted;
    }

    ~ReadOnlyFolder()
    {
        if (mounted_)
            QProcess::execute("umount", {path_});
        else
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Q_DISABLE_COPY_MOVE(ReadOnlyFolder)

private:
    static bool run(const QStringList& arguments) { return QProcess::execute("mount", arguments) == 0; }

    QString path_;
    bool mounted_;
};
