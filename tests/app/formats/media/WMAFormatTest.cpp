#include "app/formats/OutsideTools.h"
#include "app/formats/media/ZVWMAFormat.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Strings.h"
#include "support/Files.h"
#include "support/Testing.h"

namespace {

const ZVWMAFormat format;

/// Keeps the furthest progress it was told.
class Progress final : public ZVProcessing {
public:
    bool progressTask(float fraction) override
    {
        furthest = std::max(furthest, fraction);
        return false;
    }
    float furthest = 0;
};

} // namespace

TEST(WMAFormat, SavesWhatFFmpegDecodesAndOpensFilesWhoseTagsLookLikeErrors)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("song.wma");
    const auto track = trackOf({sine(44'100, 440), sine(44'100, 660)});
    const Metadata metadata{{meta::title, "Human Error é"}, {meta::bitrate, "96"}, {"ZVWMACodec", 2}};
    format.writeTracks({track}, path, metadata, ZVProcessing::none());
    EXPECT_EQ(probeStream(path, "codec_name"), "wmav2");
    EXPECT_EQ(probeTag(path, "title"), "Human Error é");

    Progress progress;
    const SoundFile file = format.reader()->readSoundFromFile(path, progress);
    EXPECT_GT(progress.furthest, 0.9f);
    ASSERT_EQ(file.tracks.size(), 1u);
    const Planes ours = planesOfTracks(file.tracks);
    Planes theirs = planesFromFFmpeg(path);
    expectSameChannels(ours, theirs, 1e-6f);
    EXPECT_EQ(file.metadata.value("ZVWMACodec"), 2);
    EXPECT_EQ(file.metadata.value(meta::bitdepth), 16);
}

TEST(WMAFormat, ReadsTheTagsOfWindowsMedia)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("tagged.wma");
    makeWith("ffmpeg", QString("%1 OUT").arg(ffmpegTone(1)), path);
    outputOf("/usr/bin/python3", {"-c", R"(import sys
from mutagen.asf import ASF
tags = ASF(sys.argv[1])
for name, value in [('Title', 'Song'), ('Author', 'Someone'), ('WM/AlbumTitle', 'Album'), ('WM/AlbumArtist', 'Band'),
                    ('WM/Year', '2001'), ('WM/TrackNumber', '3'), ('WM/PartOfSet', '1/2'), ('WM/Mood', 'calm')]:
    tags[name] = [value]
tags.save()
)",
                                  path});
    const Metadata metadata = format.reader()->readSoundFromFile(path, ZVProcessing::none()).metadata;
    for (const auto& [key, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{meta::title, "Song"},
                                                                    {meta::artist, "Someone"},
                                                                    {meta::album, "Album"},
                                                                    {meta::albumArtist, "Band"},
                                                                    {meta::year, "2001"},
                                                                    {meta::track, "3"},
                                                                    {"ZVVorbisComment-DISCNUMBER", "1/2"},
                                                                    {"ZVVorbisComment-MOOD", "calm"}})
        EXPECT_EQ(metadata.value(key).toString(), value) << key;
    // The encoder that made the file is not the one that a save uses.
    EXPECT_FALSE(metadata.contains("ZVVorbisComment-ENCODER"));
}

TEST(WMAFormat, TheOlderTrackNumberCountsFromZero)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("tracks.wma");
    const struct {
        const char* items;
        const char* track;
    } cases[] = {
        {"tags['WM/Track'] = [ASFDWordAttribute(4)]", "5"},
        // Where both are there, they say the same.
        {"tags['WM/Track'] = [ASFDWordAttribute(1)]; tags['WM/TrackNumber'] = [ASFDWordAttribute(2)]", "2"},
    };
    for (const auto& [items, track] : cases) {
        makeWith("ffmpeg", QString("%1 OUT").arg(ffmpegTone(1)), path);
        outputOf(
            "/usr/bin/python3",
            {"-c",
             QString("import sys\nfrom mutagen.asf import ASF, ASFDWordAttribute\ntags = ASF(sys.argv[1])\n"
                     "%1\ntags.save()\n")
                 .arg(items),
             path});
        const Metadata metadata = format.reader()->readSoundFromFile(path, ZVProcessing::none()).metadata;
        EXPECT_EQ(metadata.value(meta::track).toString(), track) << items;
        EXPECT_EQ(carried::comments(metadata).size(), 0u) << items;
    }
}

TEST(WMAFormat, WiderLayoutsComeInAsStereoAndFailuresAreReported)
{
    const QTemporaryDir folder;
    const QString wide = folder.filePath("wide.asf");
    makeWith("ffmpeg",
             "-f lavfi -i sine=f=440:r=48000:d=0.5 -af pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0 "
             "-c:a ac3 -f asf OUT",
             wide);
    const SoundFile file = format.reader()->readSoundFromFile(wide, ZVProcessing::none());
    EXPECT_EQ(file.tracks.at(0)->sound().quality().channels, 2);
    EXPECT_NEAR(double(file.tracks.at(0)->sound().length()), 24'000, 1536);

    const QString damaged = folder.filePath("damaged.wma");
    writeFile(damaged, QByteArray(2000, 'x'));
    EXPECT_THROW(format.reader()->readSoundFromFile(damaged, ZVProcessing::none()), ZVError);
}

TEST(WMAFormat, AFileThatFFmpegRefusesGivesItsReason)
{
    const QTemporaryDir folder;
    const QString silent = folder.filePath("silent.wma");
    makeWith("ffmpeg", "-f lavfi -i testsrc=d=1:s=64x64 -c:v msmpeg4v2 -f asf OUT", silent);
    const QString invalid = localized("FFMpeg error") + " Invalid data found when processing input";
    const struct {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {QByteArray(), invalid},
        {QByteArray("x"), invalid},
        {QByteArray(2000, 'x'), invalid},
        // A movie without sound: what ffmpeg says of its own options would tell a person nothing.
        {contentsOf(silent), localized("The output of ffmpeg could not be parsed.")},
    };
    for (const auto& [bytes, message] : cases) {
        const QString path = folder.filePath("refused.wma");
        writeFile(path, bytes);
        try {
            format.reader()->readSoundFromFile(path, ZVProcessing::none());
            ADD_FAILURE() << bytes.size() << " bytes opened";
        } catch (const ZVError& error) {
            EXPECT_EQ(error.message(), message) << bytes.size() << " bytes";
        }
    }
}

TEST(WMAFormat, OnlyTheInputsStreamLinesCount)
{
    const QString forged =
        "Input #0, asf, from 'file:/a.wma':\n"
        "  Metadata:\n"
        "    title           : x Stream #0:0: Audio: wmav1, 8000 Hz, mono, s16, 8 kb/s\n"
        "                    :   Duration: 09:00:00.00, bitrate: 8 kb/s\n"
        "                    :   Stream #0:0: Audio: wmav1, 8000 Hz, mono, s16, 8 kb/s\n"
        "  Duration: 00:00:01.00, bitrate: 128 kb/s\n"
        "  Stream #0:0: Audio: wmav2 (a1[0][0] / 0x0161), 44100 Hz, stereo, fltp, 128 kb/s\n"
        "Output #0, null, to 'pipe:':\n"
        "  Stream #0:0: Audio: pcm_s16le, 8000 Hz, mono, s16, 128 kb/s\n";
    const auto stream = ZVWMAFormat::parseStreamLine(forged);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->codec, "wmav2");
    EXPECT_EQ(stream->rate, 44100);
    EXPECT_EQ(stream->channels, 2);
    EXPECT_EQ(stream->kilobits, 128);
    EXPECT_EQ(stream->seconds, 1.0);
    EXPECT_FALSE(ZVWMAFormat::parseStreamLine("Error opening input"));

    EXPECT_EQ(ZVWMAFormat::outputOptions({{meta::bitrate, 9}}).value(1), "128000");
    EXPECT_EQ(ZVWMAFormat::outputOptions({{meta::bitrate, " 64"}, {"ZVWMACodec", 1}}),
              QStringList({"-b:a", "64000", "-f", "asf", "-acodec", "wmav1"}));
}

TEST(WMAFormat, TheDialogStartsAtChoicesItOffers)
{
    const struct {
        Metadata metadata;
        int codec;
        int kilobits;
    } cases[] = {
        {{}, 2, 128},
        {{{meta::bitrate, "127"}, {"ZVWMACodec", 1}}, 1, 128},
        {{{meta::bitrate, 64}}, 2, 64},
        {{{meta::bitrate, "5"}}, 2, 128},
        {{{meta::bitrate, 999}}, 2, 256},
    };
    for (const auto& [metadata, codec, kilobits] : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << codec << ", " << kilobits << " kbit/s");
        const QVariantMap settings = ZVWMAFormat::extractWMASettingsFromMetadata(metadata);
        EXPECT_EQ(settings.value("codec"), codec) << metadata.value(meta::bitrate).toString().toStdString();
        EXPECT_EQ(settings.value("bitrate"), kilobits)
            << metadata.value(meta::bitrate).toString().toStdString();
    }
}
