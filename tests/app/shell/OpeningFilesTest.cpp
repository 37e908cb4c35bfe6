#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Files.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const ZVSoundFormatManager& everyFormat()
{
    static const bool loaded = (loadBuiltInFormats(), loadPluginBundles(), true);
    Q_UNUSED(loaded);
    return ZVSoundFormatManager::sharedInstance();
}

struct Read {
    QString format;
    Planes planes;
};

Read readWith(const ZVSoundFormatManager& manager, const QString& path)
{
    const auto opened = manager.readFile(path, ZVProcessing::none());
    return {opened.format->formatName(), planesOfTracks(opened.contents.tracks)};
}

} // namespace

TEST(OpeningFiles, AFileNamedForAnotherFormatGivesTheSameSamplesAsUnderItsOwnName)
{
    const auto& manager = everyFormat();
    const QTemporaryDir folder;
    const QString tone = ffmpegTone(1);
    const struct {
        const char* name;
        QString arguments;
        /// Names that other formats go by; every file is also tried as .mp3.
        const char* wrong;
    } cases[] = {
        {"made.wav", QString("%1 OUT").arg(tone), "aif"},
        {"rf64.wav", QString("%1 -rf64 always OUT").arg(tone), "m4a"},
        {"made.aif", QString("%1 OUT").arg(tone), "wav"},
        {"float.aifc", QString("%1 -c:a pcm_f32be -f aiff OUT").arg(tone), "flac"},
        {"made.caf", QString("%1 OUT").arg(tone), "wav"},
        {"made.flac", QString("%1 OUT").arg(tone), "wav"},
        {"made.ogg", QString("%1 -c:a libvorbis OUT").arg(tone), "opus"},
        {"made.opus", QString("%1 -c:a libopus OUT").arg(tone), "ogg"},
        {"made.m4a", QString("%1 -c:a aac OUT").arg(tone), "wav"},
        {"made.wv", QString("%1 OUT").arg(tone), "flac"},
        {"made.oga", QString("%1 -c:a flac -f ogg OUT").arg(tone), "ogg"},
        // These begin with no mark of their own, but the reader that their name chooses refuses them.
        {"made.aac", QString("%1 -c:a aac -f adts OUT").arg(tone), "m4a"},
        {"made.ac3", QString("%1 -c:a ac3 OUT").arg(tone), "wav"},
        {"made.mp3", QString("%1 -c:a libmp3lame -write_xing 0 -id3v2_version 0 OUT").arg(tone), "wav"},
    };
    for (const auto& [name, arguments, wrong] : cases) {
        SCOPED_TRACE(name);
        const QString right = folder.filePath(name);
        makeWith("ffmpeg", arguments, right);
        const Read expected = readWith(manager, right);
        ASSERT_FALSE(expected.planes.empty()) << name;
        ASSERT_GT(expected.planes[0].size(), 40'000u) << name;
        for (const QString& extension : {QString("mp3"), QString(wrong)}) {
            SCOPED_TRACE(extension.toStdString());
            const QString other = folder.filePath(QString("renamed.") + extension);
            QFile::remove(other);
            ASSERT_TRUE(QFile::copy(right, other));
            const Read read = readWith(manager, other);
            EXPECT_EQ(read.format, expected.format) << name << " as ." << extension.toStdString();
            EXPECT_EQ(read.planes, expected.planes) << name << " as ." << extension.toStdString();
        }
    }

    // BW64 is RF64 under another name.
    QByteArray broadcast = contentsOf(folder.filePath("rf64.wav"));
    broadcast.replace(0, 4, "BW64");
    const QString bw64 = folder.filePath("broadcast.mp3");
    writeFile(bw64, broadcast);
    EXPECT_EQ(readWith(manager, bw64).planes, readWith(manager, folder.filePath("rf64.wav")).planes);
}

TEST(OpeningFiles, AFileCutShortOpensAsFarAsFFmpegDecodesIt)
{
    const auto& manager = everyFormat();
    const QTemporaryDir folder;
    const QString tone = ffmpegTone(4);
    const struct {
        const char* name;
        QString arguments;
    } cases[] = {
        // The cut falls inside a packet, whose decoding then fails.
        {"made.aac", QString("%1 -c:a aac -f adts OUT").arg(tone)},
        {"made.ac3", QString("%1 -c:a ac3 OUT").arg(tone)},
        // The demuxer reports the cut as a failed read.
        {"made.wv", QString("%1 OUT").arg(tone)},
    };
    for (const auto& [name, arguments] : cases) {
        const QString whole = folder.filePath(name);
        makeWith("ffmpeg", arguments, whole);
        const QString cut = folder.filePath(QString("cut-") + name);
        writeFile(cut, contentsOf(whole).chopped(contentsOf(whole).size() / 2 - 3));
        const Planes theirs = planesFromFFmpeg(cut);
        ASSERT_GT(theirs.at(0).size(), 44'100u) << name;
        const auto opened = manager.readFile(cut, ZVProcessing::none());
        expectSameChannels(planesOfTracks(opened.contents.tracks), theirs, 1e-6f);
    }

    // When not one packet decodes there is no sound to open, rather than an empty one.
    const struct {
        const char* name;
        QByteArray bytes;
    } nothing[] = {
        {"noise.aac", contentsOf(folder.filePath("made.aac")).left(7) + QByteArray(4000, '\x5A')},
        {"first block cut.wv", contentsOf(folder.filePath("made.wv")).left(1000)},
    };
    for (const auto& [name, bytes] : nothing) {
        const QString path = folder.filePath(name);
        writeFile(path, bytes);
        EXPECT_THROW(manager.readFile(path, ZVProcessing::none()), ZVError) << name;
    }
}
