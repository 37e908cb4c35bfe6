#pragma once

#include "platform/system/ChildProcess.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>

/// Empty if the file cannot be read.
inline QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A small PNG picture, as a file's cover holds it.
inline QByteArray pngImage(QColor colour = Qt::red)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(path));
}

/// A temporary folder that goes whole, with the files whose names are not UTF-8, which Qt leaves.
class BytesFolder : public QTemporaryDir {
public:
    BytesFolder() = default;
    Q_DISABLE_COPY_MOVE(BytesFolder)
    ~BytesFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(path()).constData(), ignored);
    }
};

/// Hidden ones included.
inline QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

/// What soxi says of the file with the option, or nothing if it cannot read it. Started as the program
/// starts its tools, which spares the thread sanitizer a fork of a process with threads at work.
inline QString soxInfo(const QString& option, const QString& path)
{
    ChildProcess soxi({.program = findTool("soxi"), .arguments = {option, path}, .pipeOutput = true});
    const QByteArray said = soxi.readAll().trimmed();
    return soxi.wait() == 0 ? QString::fromUtf8(said) : QString();
}

/// The frames that sox finds in the file, or -1 if it cannot read it.
inline qint64 framesBySox(const QString& path)
{
    const QString said = soxInfo("-s", path);
    return said.isEmpty() ? -1 : said.toLongLong();
}
