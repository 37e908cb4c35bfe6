#pragma once

#include "app/formats/media/ZVAVFormat.h"
#include "support/Files.h"

#include <QTemporaryDir>

#include <stdexcept>

/// A temporary folder for the files of a test.
struct Folder {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

/// One of the formats read and written through the media libraries, by its name.
inline const ZVAVFormat& formatNamed(const QString& name)
{
    static const auto formats = ZVAVFormat::all();
    for (const auto& format : formats)
        if (format->formatName() == name)
            return *format;
    throw std::logic_error("no such format");
}

/// Reads the whole file through the format.
inline SoundFile readMedia(const ZVAVFormat& format, const QString& path)
{
    return format.reader()->readSoundFromFile(path, ZVProcessing::none());
}
