#pragma once

// Saving and opening through a plug-in's format, and asking outside tools about the result.

#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/formats/ZVStreamDecoder.h"
#include "platform/system/ChildProcess.h"
#include "support/Files.h"
#include "support/Sounds.h"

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

/// Started as the program starts its tools: a fork of a process with threads at work leaves the thread
/// sanitizer unsure of what happened before what.
inline Outcome run(const QString& program, const QStringList& arguments)
{
    ChildProcess process({.program = program.startsWith('/') ? program : findTool(program),
                          .arguments = arguments,
                          .pipeOutput = true});
    QByteArray output = process.readAll();
    const int status = process.wait();
    return {status, output, process.errorText().toUtf8()};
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
        if isinstance(value, list): text = value
        elif hasattr(value, 'text'): text = value.text
        else: continue
        print(key.split(':')[0].lower() + '=' + '/'.join(str(v) for v in text))
for p in pictures:
    print('picture', len(p.data))
)";
    return QString::fromUtf8(run("/usr/bin/python3", {"-c", script, path}).output);
}

/// Puts a folder in front of the search path for the length of a scope, or makes it the whole path.
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(const QString& folder, bool alone = false)
        : previous_(qgetenv("PATH"))
    {
        qputenv("PATH", alone ? QFile::encodeName(folder) : QFile::encodeName(folder) + ":" + previous_);
    }
    ~ScopedSearchPath() { qputenv("PATH", previous_); }
    Q_DISABLE_COPY_MOVE(ScopedSearchPath)

private:
    QByteArray previous_;
};

/// A script that stands in for a tool.
inline void writeTool(const QString& folder, const QString& name, const QByteArray& script)
{
    const QString path = folder + "/" + name;
    writeFile(path, "#!/bin/sh\n" + script + "\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

/// A stereo sound of that many frames that is not silent.
inline TrackPtr toneOf(Frame frames, float rate = 44100)
{
    Samples left(frames), right(frames);
    for (Frame frame = 0; frame < frames; ++frame) {
        left[frame] = 0.5f * std::sin(float(frame) * 0.0627f);
        right[frame] = 0.25f * std::sin(float(frame) * 0.031f);
    }
    return trackOf({left, right}, rate, 2);
}

/// Under a locale that writes numbers with a decimal comma, for the length of a scope.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
        : previous_(setlocale(LC_ALL, nullptr))
    {
        if (!setlocale(LC_ALL, "de_DE.UTF-8"))
            qFatal("The locale de_DE.UTF-8 is not installed");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~DecimalCommaLocale()
    {
        setlocale(LC_ALL, previous_.c_str());
        QLocale::setDefault(QLocale::c());
    }
    Q_DISABLE_COPY_MOVE(DecimalCommaLocale)

private:
    std::string previous_;
};

/// Saves ten seconds, cuts the file after 60 % of its bytes and opens it: about as many frames remain.
inline void expectOpensWhenCut(const ZVSoundFormat& format, const QString& path)
{
    save(format, toneOf(441'000), path);
    const QByteArray bytes = contentsOf(path);
    writeFile(path, bytes.left(bytes.size() * 6 / 10));
    const Frame frames = open(format, path).tracks.at(0)->sound().length();
    EXPECT_GT(frames, 441'000 * 5 / 10);
    EXPECT_LT(frames, 441'000 * 7 / 10);
}

/// Starts a stream decoder after its first bytes, feeds it the rest in pieces and pulls that many frames.
inline void feedAndPull(ZVStreamDecoder& decoder, const QByteArray& bytes, Frame frames)
{
    decoder.feedData(bytes.left(1000));
    ASSERT_TRUE(decoder.finaliseStream());
    for (qsizetype at = 1000; at < bytes.size(); at += 4096)
        decoder.feedData(bytes.mid(at, 4096));
    AudioBuffer buffer(2, 4096);
    for (Frame pulled = 0; pulled < frames;)
        pulled += decoder.retrieveData(buffer.block());
}
