#include "OutsideTools.h"
#include "app/formats/BuiltInFormats.h"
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

template <typename Number>
QByteArray little(Number value)
{
    QByteArray bytes(sizeof value, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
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

} // namespace

TEST(ForeignFormat, SoundsThatOnlyTheMediaCodecsDecodeOpenAsFFmpegDecodesThem)
{
    const auto& manager = builtInFormats();
    const QTemporaryDir folder;
    const char* const tone = "-f lavfi -i sine=f=440:r=44100:d=1 -ac 2";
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
    };
    for (const auto& [name, arguments, formatName, bits] : cases) {
        const QString path = folder.filePath(name);
        if (arguments.isEmpty())
            writeFile(path, dsfFile(4));
        else
            makeWith("ffmpeg", arguments, path);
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
