#pragma once

#include "platform/system/ChildProcess.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

/// While it lives, nothing in the folder can be made, removed or replaced. Permissions do not stop the
/// administrator, so then the folder becomes a read-only mount of itself. The mounts are made as the
/// program starts its tools: a child that QProcess starts shares the memory of the test until it runs
/// the tool, and the thread sanitizer then takes what the child does to its descriptors for the test's.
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
            tool("umount", {probe.path()});
        return mounted;
    }

    ~ReadOnlyFolder()
    {
        if (mounted_)
            tool("umount", {path_});
        else
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Q_DISABLE_COPY_MOVE(ReadOnlyFolder)

private:
    static bool run(const QStringList& arguments) { return tool("mount", arguments); }
    static bool tool(const QString& name, const QStringList& arguments)
    {
        const QString program = findTool(name);
        if (program.isEmpty())
            return false;
        ChildProcess child({.program = program, .arguments = arguments});
        return child.wait() == 0;
    }

    QString path_;
    bool mounted_;
};
