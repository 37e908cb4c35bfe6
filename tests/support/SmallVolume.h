#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

/// A small file system in memory, mounted for the test's life: a disk that fills up for real, with
/// ENOSPC, in this process and in the programs it starts. Mounting needs the right to, which a test
/// checks with `mounted` and skips without.
class SmallVolume {
public:
    /// Mounted over `at` when it is given.
    explicit SmallVolume(qint64 kilobytes, const QString& at = {})
        : path_(at.isEmpty() ? folder_.filePath("small") : at)
    {
        QDir().mkpath(path_);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallVolume()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    Q_DISABLE_COPY_MOVE(SmallVolume)

    bool mounted() const { return mounted_; }
    const QString& path() const { return path_; }
    /// What the settings store to choose it for the temporary files.
    QString identifier() const { return "ZVFakeUUID:" + path_; }

    /// Fills what is left of it.
    void fill() const
    {
        QFile filler(QDir(path_).filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
    }

private:
    QTemporaryDir folder_;
    QString path_;
    bool mounted_ = false;
};
