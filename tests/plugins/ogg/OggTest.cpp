#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"
#include "plugins/PluginTesting.h"
#include "plugins/ogg/COggPlug.h"
#include "plugins/ogg/ZVOggStreamDecoder.h"
#include "support/FullDisk.h"
#include "support/Testing.h"

#include <QTemporaryDir>

namespace {

const ZVSoundFormat& oggFormat()
{
    return pluginFormat("ogg");
}

/// Sets comments with mutagen, as another program would have written them.
void setComments(const QString& path, const QStringList& comments)
{
    static const char* script = R"(
import sys
from mutagen.oggvorbis import OggVorbis
f = OggVorbis(sys.argv[1])
f.tags.clear()
for c in sys.argv[2:]:
    k, v = c.split('=', 1)
    f.tags.append((k, v))
f.save()
)";
    ASSERT_EQ(run("/usr/bin/python3", QStringList{"-c", script, path} + comments).status, 0);
}

float largestDifference(const Samples& one, const Samples& other, std::size_t from = 0)
{
    float largest = 0;
    for (std::size_t index = from; index < std::min(one.size(), other.size()); ++index)
        largest = std::max(largest, std::abs(one[index] - other[index]));
    return largest;
}

} // namespace

TEST(OggFormat, LengthCommentsAndSettingsSurviveSavingAndOpening)
{
    QTemporaryDir folder;
    const Metadata tags{{meta::title, "Über = alles"},
                        {meta::artist, "Someone"},
                        {meta::year, "2001"},
                        {meta::track, "7"},
                        {"ZVVorbisComment-MOOD", "calm"}};
    const struct {
        int encodingType;
        int kilobits;
    } cases[] = {{0, 96}, {1, 160}, {2, 0}};
    for (const auto& [type, kilobits] : cases) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", " << kilobits << " kbit/s");
        Metadata metadata = tags;
        metadata[ogg::encodingType] = type;
        metadata[meta::bitrate] = QString::number(kilobits);
        metadata[ogg::quality] = "4";
        const QString path = folder.filePath(QString("%1.ogg").arg(type));
        save(oggFormat(), toneOf(88'200), path, metadata);

        const auto opened = open(oggFormat(), path);
        EXPECT_EQ(opened.tracks.at(0)->sound().length(), 88'200) << type;
        EXPECT_EQ(opened.tracks.at(0)->sound().quality().channels, 2);
        EXPECT_LT(largestDifference(planesOf(*opened.tracks.at(0)).at(0), planesOf(*toneOf(88'200)).at(0)),
                  0.05f)
            << type;
        for (const auto& [key, value] : tags.asKeyValueRange())
            EXPECT_EQ(opened.metadata.value(key), value) << key.toStdString();
        EXPECT_EQ(opened.metadata.value(meta::codec), "Ogg Vorbis");
        EXPECT_EQ(opened.metadata.value(ogg::encodingType), 1);
        if (type != 2) {
            EXPECT_EQ(opened.metadata.value(meta::bitrate), QString::number(kilobits));
        }

        const QString report = mutagenReport(path);
        for (const char* line : {"title=Über = alles", "artist=Someone", "date=2001", "tracknumber=7",
                                 "mood=calm", "creator=Korvane Vell"})
            EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();
        EXPECT_FALSE(report.contains("album=")) << report.toStdString();
        const auto probe = run("ffprobe", {"-v", "error", "-show_entries", "stream=duration_ts,sample_rate",
                                           "-of", "default=nw=1", path});
        EXPECT_TRUE(probe.output.contains("duration_ts=88200")) << probe.output.toStdString();
    }
    // The quality decides the size where it steers the encoder.
    const qint64 small = QFileInfo(folder.filePath("2.ogg")).size();
    save(oggFormat(), toneOf(88'200), folder.filePath("best.ogg"),
         {{ogg::encodingType, 2}, {ogg::quality, "11"}});
    EXPECT_GT(QFileInfo(folder.filePath("best.ogg")).size(), small);
}

TEST(OggFormat, CommentsOfOtherProgramsAreMapped)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("a.ogg");
    save(oggFormat(), toneOf(10'000), path);
    setComments(path, {"ALBUMARTIST=Band", "REPLAYGAIN_TRACK_GAIN=-3 dB", "YEAR=1990", "date=1991",
                       "ARTIST=First", "ARTIST=Second", "TRACK=a"});

    const Metadata metadata = open(oggFormat(), path).metadata;
    EXPECT_EQ(metadata.value("ZVVorbisComment-ALBUMARTIST"), "Band");
    // Names too long for the tables' keys travel as they are.
    EXPECT_EQ(metadata.value("ZVVorbisComment-REPLAYGAIN_TRACK_GAIN"), "-3 dB");
    EXPECT_EQ(metadata.value(meta::year), "1991");
    EXPECT_EQ(metadata.value(meta::artist), "First");
    EXPECT_EQ(metadata.value("ZVVorbisComment-ARTIST"), "Second");
    EXPECT_EQ(metadata.value(meta::trackInfo), "a");

    const QString again = folder.filePath("again.ogg");
    save(oggFormat(), toneOf(1000), again, metadata);
    const QString report = mutagenReport(again);
    EXPECT_TRUE(report.contains("date=1991")) << report.toStdString();
    EXPECT_FALSE(report.contains("year=")) << report.toStdString();
    EXPECT_TRUE(report.contains("artist=First/Second")) << report.toStdString();
    EXPECT_TRUE(report.contains("albumartist=Band")) << report.toStdString();
    EXPECT_TRUE(report.contains("replaygain_track_gain=-3 dB")) << report.toStdString();
}

TEST(OggFormat, OpensTheFirstTwoChannelsOfAWiderFileAndEveryLinkOfAChain)
{
    QTemporaryDir folder;
    const QString wide = folder.filePath("wide.ogg");
    ASSERT_EQ(run("sox", {"-n", "-r", "44100", "-c", "5", wide, "synth", "1", "sine", "300", "sine", "600",
                          "sine", "900", "sine", "1200", "sine", "1500"})
                  .status,
              0);
    const auto opened = open(oggFormat(), wide);
    const Planes planes = planesOf(*opened.tracks.at(0));
    ASSERT_EQ(planes.size(), 2u);
    // So that saving over the file can say what it would lose.
    EXPECT_EQ(opened.fileChannels, 5);
    const QByteArray raw =
        run("sox", {wide, "-t", "f32", "-e", "floating-point", "-", "remix", "1", "2"}).output;
    Samples left, right;
    for (qsizetype at = 0; at + 8 <= raw.size(); at += 8) {
        left.push_back(*reinterpret_cast<const float*>(raw.constData() + at));
        right.push_back(*reinterpret_cast<const float*>(raw.constData() + at + 4));
    }
    EXPECT_EQ(planes[0].size(), left.size());
    EXPECT_LT(largestDifference(planes[0], left), 1e-4f);
    EXPECT_LT(largestDifference(planes[1], right), 1e-4f);

    // A stereo link followed by a mono one: the mono sound fills both channels.
    const QString stereo = folder.filePath("stereo.ogg"), mono = folder.filePath("mono.ogg");
    save(oggFormat(), toneOf(20'000), stereo);
    save(oggFormat(), trackOf({Samples(30'000, 0.5f)}), mono);
    const QString chain = folder.filePath("chain.ogg");
    writeFile(chain, contentsOf(stereo) + contentsOf(mono));
    const Planes chained = planesOf(*open(oggFormat(), chain).tracks.at(0));
    ASSERT_EQ(chained.size(), 2u);
    EXPECT_EQ(chained[0].size(), 50'000u);
    EXPECT_LT(largestDifference(chained[0], chained[1], 21'000), 1e-6f);
    EXPECT_NEAR(chained[1][40'000], 0.5f, 0.02f);

    // A link at another rate cannot join the sound.
    const QString other = folder.filePath("other.ogg");
    save(oggFormat(), toneOf(20'000, 48000), other);
    writeFile(chain, contentsOf(stereo) + contentsOf(other));
    try {
        open(oggFormat(), chain);
        ADD_FAILURE() << "opened";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("Ogg rate change"));
    }
}

TEST(OggFormat, ATruncatedFileOpensWithWhatItHolds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cut.ogg");
    expectOpensWhenCut(oggFormat(), path);

    writeFile(path, QByteArray(5000, 'x'));
    try {
        open(oggFormat(), path);
        ADD_FAILURE() << "opened";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("The file does not seem to be an Ogg Vorbis file."));
    }
}

TEST(OggFormat, AFailedSaveKeepsTheOldFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.ogg");
    writeFile(path, "old");
    {
        const FullDisk disk(20'000);
        EXPECT_THROW(save(oggFormat(), toneOf(441'000), path), ZVError);
    }
    EXPECT_EQ(contentsOf(path), "old");

    // No encoder set-up gives 320 kbit/s for a mono sound at 8 kHz.
    try {
        save(oggFormat(), trackOf({Samples(8000, 0.1f)}, 8000), path,
             {{ogg::encodingType, 0}, {meta::bitrate, "320"}});
        ADD_FAILURE() << "saved";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("Initialization of the Ogg Vorbis encoding engine failed!"));
    }
    EXPECT_EQ(contentsOf(path), "old");
    EXPECT_EQ(namesIn(folder.path()), QStringList{"kept.ogg"});
}

TEST(OggFormat, SettingsComeFromTheMetadataThenTheStore)
{
    const ScopedSetting stored(
        ogg::settingsKey, QVariantMap{{meta::bitrate, "500"}, {ogg::quality, "4"}, {ogg::encodingType, 0}});
    const auto fromStore = ogg::EncoderSettings::from({});
    EXPECT_EQ(fromStore.kilobits, 320);
    EXPECT_EQ(fromStore.quality, 3);
    EXPECT_EQ(fromStore.encodingType, 0);
    const auto fromMetadata = ogg::EncoderSettings::from({{meta::bitrate, "96"}, {ogg::encodingType, 7}});
    EXPECT_EQ(fromMetadata.kilobits, 96);
    EXPECT_EQ(fromMetadata.encodingType, 2);
}

TEST(OggFormat, WarnsOfArtworkAndMarkers)
{
    Metadata metadata{{meta::title, "x"}};
    EXPECT_TRUE(oggFormat().lossesFor({toneOf(10)}, metadata).isEmpty());
    metadata[meta::artwork] = pngImage();
    setMarkers(metadata, {{1, "A"}});
    EXPECT_EQ(oggFormat().lossesFor({toneOf(10)}, metadata),
              (QStringList{localized("artwork lost"), localized("markers lost")}));
}

TEST(OggStreamDecoder, RecognisesOggStreams)
{
    const QByteArray ogg = "OggS" + QByteArray(20, '\0');
    const struct {
        QByteArray bytes;
        QString url;
        QVariantMap headers;
        ZVStreamDecoder::Recognition answer;
    } cases[] = {
        {"OggS\0\0\0\0\0", "http://radio/live.ogg", {}, ZVStreamDecoder::Recognition::NeedMore},
        {ogg, "http://radio/live", {}, ZVStreamDecoder::Recognition::Yes},
        {QByteArray(20, 'x'), "http://radio/live.OGG", {}, ZVStreamDecoder::Recognition::Yes},
        {QByteArray(20, 'x'),
         "http://radio/live",
         {{"Content-Type", "application/ogg"}},
         ZVStreamDecoder::Recognition::Yes},
        {QByteArray(20, 'x'),
         "http://radio/live",
         {{"content-type", "audio/mpeg"}},
         ZVStreamDecoder::Recognition::No},
    };
    for (const auto& [bytes, url, headers, answer] : cases)
        EXPECT_EQ(ZVOggStreamDecoder::canDecodeStream(bytes, QUrl(url), headers), answer)
            << url.toStdString();
}

TEST(OggStreamDecoder, DecodesBytesAsTheyArriveAndCountsThemOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("stream.ogg");
    save(oggFormat(), toneOf(88'200), path, {{ogg::encodingType, 0}, {meta::bitrate, "128"}});
    const QByteArray bytes = contentsOf(path);

    ZVOggStreamDecoder decoder;
    feedAndPull(decoder, bytes, 80'000);
    EXPECT_EQ(decoder.bitrate(), "128k");
    EXPECT_LE(decoder.usedData(), bytes.size());
    EXPECT_GT(decoder.usedData(), bytes.size() * 8 / 10);
    decoder.stopDecoding();
    AudioBuffer buffer(2, 4096);
    while (!decoder.ended())
        decoder.retrieveData(buffer.block());
}

TEST(OggStreamDecoder, AStreamWithoutAHeaderEndsSilently)
{
    ZVOggStreamDecoder decoder;
    decoder.feedData(QByteArray(50'000, 'x'));
    ASSERT_TRUE(decoder.finaliseStream());
    decoder.stopDecoding();
    AudioBuffer buffer(2, 1024);
    Frame pulled = 0;
    while (!decoder.ended())
        pulled += decoder.retrieveData(buffer.block());
    EXPECT_EQ(pulled, 0);
    EXPECT_EQ(decoder.bitrate(), "VBR");
}
