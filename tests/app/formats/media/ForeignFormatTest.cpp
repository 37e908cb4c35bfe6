#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QtEndian>

namespace {

const ZVSoundFormatManager& builtInFormats()
{
    loadBuiltInFormats();
    return ZVSoundFormatManager::sharedInstance();
}

/// The bytes of a number already put in the order that a file wants.
template <typename Number>
QByteArray bytesOf(Number ordered)
{
    return {reinterpret_cast<const char*>(&ordered), qsizetype(sizeof ordered)};
}

template <typename Number>
QByteArray little(Number value)
{
    return bytesOf(qToLittleEndian(value));
}

template <typename Number>
QByteArray big(Number value)
{
    return bytesOf(qToBigEndian(value));
}

/// A DSD stream file of two channels at 2.8224 MHz, in blocks of 4096 bytes a channel.
QByteArray dsfFile(int blocks)
{
    constexpr quint32 blockBytes = 4096;
    QByteArray data;
    for (int block = 0; block < blocks; ++block)
        for (int channel = 0; channel < 2; ++channel)
            for (quint32 index = 0; index < blockBytes; ++index)
                data.append(char(channel == 0 ? 0x69 + (index / 64 % 3) : 0x96 - (index / 32 % 5)));
    const QByteArray format = "fmt " + little<quint64>(52) + little<quint32>(1) + little<quint32>(0)
                              + little<quint32>(2) + little<quint32>(2) + little<quint32>(2'822'400)
                              + little<quint32>(1) + little<quint64>(quint64(blocks) * blockBytes * 8)
                              + little<quint32>(blockBytes) + little<quint32>(0);
    const QByteArray samples = "data" + little<quint64>(12 + quint64(data.size())) + data;
    const quint64 total = 28 + quint64(format.size() + samples.size());
    return "DSD " + little<quint64>(28) + little<quint64>(total) + little<quint64>(0) + format + samples;
}

/// A DSD interchange file of two channels at 2.8224 MHz, uncompressed.
QByteArray dffFile(int frames)
{
    const auto chunk = [](const QByteArray& type, const QByteArray& body) {
        return type + big<quint64>(quint64(body.size())) + body + QByteArray(body.size() % 2, '\0');
    };
    QByteArray data;
    for (int index = 0; index < frames; ++index)
        data.append(char(0x69 + (index / 64 % 3))).append(char(0x96 - (index / 32 % 5)));
    const QByteArray properties = "SND " + chunk("FS  ", big<quint32>(2'822'400))
                                  + chunk("CHNL", big<quint16>(2) + "SLFTSRGT")
                                  + chunk("CMPR", "DSD \x0enot compressed");
    return chunk("FRM8", "DSD " + chunk("FVER", big<quint32>(0x01050000)) + chunk("PROP", properties)
                             + chunk("DSD ", data));
}

} // namespace

TEST(ForeignFormat, SoundsThatOnlyTheMediaCodecsDecodeOpenAsFFmpegDecodesThem)
{
    const auto& manager = builtInFormats();
    const QTemporaryDir folder;
    const QString tone = ffmpegTone(1);
    const struct {
        const char* name;
        QString arguments;
        const char* format;
        int bits;
    } cases[] = {
        {"made.wv", QString("%1 OUT").arg(tone), "WavPack", 16},
        {"deep.wv", QString("%1 -sample_fmt s32p OUT").arg(tone), "WavPack", 32},
        {"made.tta", QString("%1 OUT").arg(tone), "TTA", 16},
        {"made.spx", "-f lavfi -i sine=f=440:r=16000:d=1 -c:a libspeex OUT", "Speex", 16},
        {"made.oga", QString("%1 -c:a flac -sample_fmt s32 OUT").arg(tone), "OggFLAC", 24},
        {"made.dsf", {}, "DSD", 16},
        {"made.dff", {}, "DSD", 16},
        {"made.mpc", {}, "Musepack", 16},
    };
    for (const auto& [name, arguments, formatName, bits] : cases) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(name);
        if (QString(name) == "made.dsf") {
            writeFile(path, dsfFile(4));
        } else if (QString(name) == "made.dff") {
            writeFile(path, dffFile(20'000));
        } else if (QString(name) == "made.mpc") {
            const QString wave = folder.filePath("for musepack.wav");
            makeWith("ffmpeg", QString("%1 OUT").arg(tone), wave);
            ASSERT_EQ(outputOf("mpcenc", {"--silent", "--overwrite", wave, path}), QByteArray());
        } else {
            makeWith("ffmpeg", arguments, path);
        }
        const auto opened = manager.readFile(path, ZVProcessing::none());
        EXPECT_EQ(opened.format->formatName(), formatName) << name;
        EXPECT_FALSE(opened.format->properties().canWrite) << name;
        EXPECT_EQ(opened.format->writer(), nullptr) << name;
        EXPECT_EQ(opened.contents.metadata.value(meta::bitdepth).toInt(), bits) << name;
        const Planes theirs = planesFromFFmpeg(path);
        ASSERT_GT(theirs.at(0).size(), 10'000u) << name;
        expectSameChannels(planesOfTracks(opened.contents.tracks), theirs, 1e-6f);
    }
}

TEST(ForeignFormat, TagsAreReadAsTheMediaLibraryReadsThem)
{
    const auto& manager = builtInFormats();
    const QTemporaryDir folder;
    const QString cover = folder.filePath("cover.png");
    writeFile(cover, pngImage(Qt::darkCyan));
    // APEv2 tags as WavPack and Musepack files hold them, and ID3 in a DSD stream file.
    const QString wave = folder.filePath("for musepack.wav");
    makeWith("ffmpeg", QString("%1 OUT").arg(ffmpegTone(1)), wave);
    makeWith("ffmpeg", QString("%1 OUT").arg(ffmpegTone(1)), folder.filePath("a.wv"));
    ASSERT_EQ(outputOf("mpcenc", {"--silent", "--overwrite", wave, folder.filePath("a.mpc")}), QByteArray());
    writeFile(folder.filePath("a.dsf"), dsfFile(4));
    outputOf("/usr/bin/python3",
             {"-c", R"(import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.dsf import DSF
from mutagen.id3 import TIT2, TPE1, TPE2, TALB, TRCK, TPOS, TDRC, TXXX, APIC
cover = open(sys.argv[1], 'rb').read()
for path in sys.argv[2:4]:
    tags = APEv2()
    for name, value in [('Title', 'Song'), ('Artist', 'Someone'), ('Album Artist', 'Band'), ('Album', 'Album'),
                        ('Year', '2001'), ('Track', '3/12'), ('Disc', '1/2'), ('Mood', 'calm')]:
        tags[name] = value
    tags['Cover Art (Front)'] = APEValue(b'cover.png\0' + cover, BINARY)
    tags.save(path)
dsd = DSD = DSF(sys.argv[4])
dsd.add_tags()
for frame in [TIT2(3, 'Song'), TPE1(3, 'Someone'), TPE2(3, 'Band'), TALB(3, 'Album'), TDRC(3, '2001'),
              TRCK(3, '3/12'), TPOS(3, '1/2'), TXXX(3, 'MOOD', 'calm'), APIC(3, 'image/png', 3, '', cover)]:
    dsd.tags.add(frame)
dsd.save()
)",
              cover, folder.filePath("a.wv"), folder.filePath("a.mpc"), folder.filePath("a.dsf")});
    for (const char* name : {"a.wv", "a.mpc", "a.dsf"}) {
        Metadata metadata = manager.readFile(folder.filePath(name), ZVProcessing::none()).contents.metadata;
        for (const char* key : {meta::codec, meta::bitdepth, meta::bitrate})
            metadata.remove(key);
        EXPECT_EQ(metadata, (Metadata{{meta::title, "Song"},
                                      {meta::artist, "Someone"},
                                      {meta::albumArtist, "Band"},
                                      {meta::album, "Album"},
                                      {meta::year, "2001"},
                                      {meta::track, "3/12"},
                                      {"ZVVorbisComment-DISCNUMBER", "1/2"},
                                      {"ZVVorbisComment-MOOD", "calm"},
                                      {meta::artwork, pngImage(Qt::darkCyan)}}))
            << name;
    }
}

TEST(ForeignFormat, TextThatMerelyPassesForARawStreamIsNoSound)
{
    const auto& manager = builtInFormats();
    const QTemporaryDir folder;
    // The media library takes these for raw AMR-NB, which decodes without a fault into 4 s of hiss.
    for (const QByteArray line : {"$ ls -la /usr/share\n", "$ make && make test\n"})
        for (const char* extension : {"m4a", "aac", "au", "wv", "mov", "tta", "mp4", "wma", "asf"}) {
            const QString path = folder.filePath(QString("notes.") + extension);
            writeFile(path, line.repeated(200));
            EXPECT_THROW(manager.readFile(path, ZVProcessing::none()), ZVError) << line.data() << extension;
        }
    // A raw stream of a codec with a frame mark of its own is still taken, and one too short for the
    // library to be sure of it where its name agrees.
    const QString adts = folder.filePath("made.aac");
    makeWith("ffmpeg", ffmpegTone(1) + " -c:a aac -f adts OUT", adts);
    const auto opened = manager.readFile(adts, ZVProcessing::none());
    EXPECT_NEAR(double(opened.contents.tracks.at(0)->sound().length()), 44100, 2048);
    const QString ac3 = folder.filePath("short.ac3");
    makeWith("ffmpeg", "-f lavfi -i sine=r=48000:d=0.1 -c:a ac3 OUT", ac3);
    EXPECT_NEAR(double(manager.readFile(ac3, ZVProcessing::none()).contents.tracks.at(0)->sound().length()),
                4800, 1536);
}

TEST(ForeignFormat, ACutFileTellsTheLengthThatItsHeaderStates)
{
    const auto& manager = builtInFormats();
    const QTemporaryDir folder;
    const QString path = folder.filePath("cut.wv");
    makeWith("ffmpeg", ffmpegTone(3) + " OUT", path);
    EXPECT_EQ(manager.readFile(path, ZVProcessing::none()).contents.statedFrames, -1);
    writeFile(path, contentsOf(path).left(contentsOf(path).size() / 3));
    const double stated = probeStream(path, "duration").toDouble();
    ASSERT_NEAR(stated, 3, 0.01);
    const SoundFile cut = manager.readFile(path, ZVProcessing::none()).contents;
    EXPECT_NEAR(double(cut.statedFrames), stated * 44100, 1);
    EXPECT_LT(cut.tracks.at(0)->sound().length(), 2 * 44100);
}

TEST(ForeignFormat, EachIsKnownByItsMarkAndItsName)
{
    const auto& manager = builtInFormats();
    const QTemporaryDir folder;
    const struct {
        const char* name;
        QByteArray head;
        const char* format;
    } cases[] = {
        {"a.ape", "MAC ", "MonkeysAudio"},
        {"a.bin", "MAC ", "MonkeysAudio"},
        {"a.tak", "tBaK", "TAK"},
        {"a.mp3", "tBaK", "TAK"},
        {"a.mpc", "MPCK", "Musepack"},
        {"a.wav", "MP+\x07", "Musepack"},
        {"a.dff", "FRM8\0\0\0\0\0\0\0\0DSD ", "DSD"},
        {"a.ogg", QByteArray("OggS") + QByteArray(24, '\0') + "Speex   ", "Speex"},
    };
    for (const auto& [name, head, expected] : cases) {
        const QString path = folder.filePath(name);
        writeFile(path, head + QByteArray(64, '\1'));
        const ZVSoundFormat* format = manager.formatForFile(path);
        EXPECT_EQ(format ? format->formatName() : "", expected) << name;
    }
}
