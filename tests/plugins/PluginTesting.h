#pragma once

// Saving and opening through a plug-in's format, and asking outside tools about the result.

#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Files.h"
#include "support/Sounds.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

/// Registers the plug-in that the test program holds, once.
inline const ZVSoundFormat& pluginFormat(const QString& extension)
{
    static const bool loaded = (loadPlug(), true);
    Q_UNUSED(loaded);
    const ZVSoundFormat* format = ZVSoundFormatManager::sharedInstance().formatForExtension(extension);
    if (!format)
        qFatal("No format for %s", qPrintable(extension));
    return *format;
}

inline void save(const ZVSoundFormat& format, const ReadableTrackPtr& track, const QString& path,
                 const Metadata& metadata = {})
{
    format.writeTracks({track}, path, metadata, ZVProcessing::none());
}

inline SoundFile open(const ZVSoundFormat& format, const QString& path)
{
    return format.reader()->readSoundFromFile(path, ZVProcessing::none());
}

struct Outcome {
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

inline Outcome run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120'000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// What mutagen reads: "key=value" lines of the tags, and "picture <bytes>" for each picture.
inline QString mutagenReport(const QString& path)
{
    static const char* script = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
pictures = list(getattr(f, 'pictures', []))
for key, value in sorted((f.tags or {}).items()):
    if key.startswith('APIC'):
        print('picture', len(value.data))
    elif key.lower() == 'metadata_block_picture':
        import base64
        from mutagen.flac import Picture
        for v in value: pictures.append(Picture(base64.b64decode(v)))
    else:
        text = value.text if hasattr(value, 'text') else value
        print(key.split(':')[0].lower() + '=' + '/'.join(str(v) for v in text))
for p in pictures:
    print('picture', len(p.data))
)";
    return QString::fromUtf8(run("/usr/bin/python3", {"-c", script, path}).output);
}

/// A small PNG image, as a file holds it.
inline QByteArray pngImage()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
