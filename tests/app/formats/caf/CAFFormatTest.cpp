#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "app/formats/aiff/ExtendedFloat.h"
#include "app/formats/caf/CAFChunks.h"
#include "app/formats/caf/ZVCAFFormat.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QBuffer>
#include <QtEndian>

namespace {

const ZVCAFFormat format;

SoundFile readCAF(const QString& path)
{
    return format.reader()->readSoundFromFile(path, ZVProcessing::none());
}

void writeCAF(const Tracks& tracks, const QString& path, const Metadata& metadata)
{
    format.writeTracks(ReadableTracks(tracks.begin(), tracks.end()), path, metadata, ZVProcessing::none());
}

std::vector<caf::Chunk> chunksIn(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return caf::chunksOf(file);
}

QByteArray bodyIn(const QString& path, const char* type)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const auto bodies = caf::smallBodies(file, caf::chunksOf(file));
    return bodies.contains(type) ? bodies.at(type) : QByteArray();
}

} // namespace

TEST(CAFFormat, EachCodecDecodesInFFmpegAndComesBackWithItsLength)
{
    const QTemporaryDir folder;
    const Frame frames = 10'001;
    const auto track = trackOf({sine(int(frames), 440), sine(int(frames), 1000)}, 44100, 3);
    const struct {
        CodecID codec;
        int depth;
        const char* name;
    } cases[] = {
        {codec::named("aac "), 16, "aac"},   {codec::named("alac"), 16, "alac"},
        {codec::named("alac"), 24, "alac"},  {codec::linearPCM, 16, "pcm_s16le"},
        {codec::linearPCM, 24, "pcm_s24le"},
    };
    for (const auto& [codec, depth, name] : cases) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(depth));
        const QString path = folder.filePath(QString("%1-%2.caf").arg(name).arg(depth));
        writeCAF({track}, path, {{"ZVAVFormat-caf-CodecID", codec}, {meta::bitdepth, depth}});
        EXPECT_EQ(probeStream(path, "codec_name"), name);
        const Planes theirs = planesFromFFmpeg(path);
        ASSERT_EQ(theirs.size(), 2u);
        const SoundFile file = readCAF(path);
        ASSERT_EQ(file.tracks.size(), 1u);
        EXPECT_EQ(file.tracks[0]->sound().length(), frames);
        if (codec == codec::named("aac ")) {
            expectNear(planesOf(*track), planesOf(*file.tracks[0]));
        } else {
            expectSameChannels(planesOf(*track), theirs, depth == 16 ? 1.0f / 32768 : 0);
            expectSameChannels(planesOf(*file.tracks[0]), theirs, 0);
        }
    }
}

TEST(CAFFormat, TagsAndMarkersTravelInTheirChunks)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("tagged.caf");
    Metadata metadata{{meta::title, "Song"}};
    setMarkers(metadata, {{0, "One", 1}, {1000, "Two", 2}, {2000, "Drei é", 3}});
    const auto track = trackOf({sine(3000, 440)});
    EXPECT_TRUE(format.lossesFor({track}, metadata).isEmpty());
    writeCAF({track}, path, metadata);

    const QByteArray info = bodyIn(path, "info");
    constexpr char expected[] = "\0\0\0\x02title\0Song\0encoding application\0Korvane Vell";
    EXPECT_EQ(info, QByteArray(expected, sizeof expected));
    EXPECT_EQ(bodyIn(path, "mark").size(), 92);
    EXPECT_EQ(bodyIn(path, "CLST").toHex(), "00000003010002000300");
    EXPECT_EQ(probeTag(path, "title"), "Song");

    const SoundFile file = readCAF(path);
    EXPECT_EQ(file.metadata.value(meta::title), "Song");
    EXPECT_EQ(markersIn(file.metadata), markersIn(metadata));
}

TEST(CAFFormat, AMarkerOfAnUnknownColourComesBackAsItWasAndShowsTheFirstColour)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("coloured.caf");
    Metadata metadata;
    setMarkers(metadata, {{0, "Known", 2}, {1000, "Unknown", 9}});
    writeCAF({trackOf({sine(3000, 440)})}, path, metadata);
    EXPECT_EQ(bodyIn(path, "CLST").toHex(), "0000000202000900");

    const Markers read = markersIn(readCAF(path).metadata);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].colorIndex, 2);
    EXPECT_EQ(read[1].colorIndex, 9);
    EXPECT_EQ(ZVMarker::shownColorIndex(read[1].colorIndex), 0);
}

TEST(CAFFormat, RetitlingAFileOfFFmpegKeepsItsPacketsAndDropsOnlyTheOldTags)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("made.caf");
    // ffmpeg puts its 'info' before the sound and the packet table behind it.
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:r=44100:d=1 -c:a alac -metadata title=Old OUT", path);
    const SoundFile before = readCAF(path);
    EXPECT_EQ(before.metadata.value(meta::title), "Old");
    const QByteArray packets = outputOf("ffprobe", {"-v", "error", "-show_entries", "packet=size,data_hash",
                                                    "-show_data_hash", "MD5", "-of", "csv", path});

    Metadata metadata = before.metadata;
    metadata[meta::title] = "New";
    ASSERT_TRUE(format.setMetadata(metadata, path, path, ZVProcessing::none()));

    const SoundFile after = readCAF(path);
    EXPECT_EQ(after.metadata.value(meta::title), "New");
    EXPECT_EQ(planesOf(*after.tracks.at(0)), planesOf(*before.tracks.at(0)));
    EXPECT_EQ(outputOf("ffprobe", {"-v", "error", "-show_entries", "packet=size,data_hash", "-show_data_hash",
                                   "MD5", "-of", "csv", path}),
              packets);
    int infos = 0;
    for (const auto& chunk : chunksIn(path))
        infos += chunk.type == "info";
    EXPECT_EQ(infos, 1);
}

TEST(CAFFormat, MarkersKeepTheirMomentsWhenTheCodecTakesAnotherRate)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("moved.caf");
    // AAC takes no 50 kHz, so the file is at 48 kHz.
    Metadata metadata{{"ZVAVFormat-caf-CodecID", codec::named("aac ")}};
    setMarkers(metadata, {{12'500, "A", 0}, {50'000, "B", 1}});
    writeCAF({trackOf({sine(100'000, 440)}, 50'000)}, path, metadata);
    ASSERT_EQ(probeStream(path, "sample_rate"), "48000");
    const Markers atFileRate{{12'000, "A", 0}, {48'000, "B", 1}};
    EXPECT_EQ(markersIn(readCAF(path).metadata), atFileRate);

    // The document still holds the sound at its own rate when only its tags are saved again.
    metadata[meta::title] = "Later";
    metadata[meta::originalSampleRate] = 50'000.0;
    ASSERT_TRUE(format.setMetadata(metadata, path, path, ZVProcessing::none()));
    const SoundFile after = readCAF(path);
    EXPECT_EQ(after.metadata.value(meta::title), "Later");
    EXPECT_EQ(markersIn(after.metadata), atFileRate);
    EXPECT_FALSE(after.metadata.contains(meta::originalSampleRate));
}

TEST(CAFFormat, DamagedChunksGiveWhatCanBeRead)
{
    caf::Bodies bodies;
    bodies["info"] = QByteArray("\xff\xff\xff\xff"
                                "title\0Song\0artist",
                                21);
    bodies["strg"] = QByteArray("\x7f\xff\xff\xff", 4);
    bodies["mark"] = QByteArray("\0\0\0\0\x7f\xff\xff\xff", 8);
    const Metadata metadata = caf::readMetadata(bodies);
    EXPECT_EQ(metadata.value(meta::title), "Song");
    EXPECT_TRUE(markersIn(metadata).empty());

    QByteArray file("caff\0\x01\0\0", 8);
    file += caf::chunk("desc", QByteArray(32, '\0'));
    file += QByteArray("data\x7f\0\0\0\0\0\0\0", 12);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(caf::chunksOf(buffer).size(), 1u);
}

TEST(CAFFormat, ARateThatNoSoundHasIsRefused)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("rate.caf");
    makeWith("ffmpeg", "-f lavfi -i sine=frequency=440:duration=0.1:sample_rate=8000 -c:a pcm_s16le OUT",
             path);
    const QByteArray made = contentsOf(path);
    const qsizetype rateAt = made.indexOf("desc") + 12;
    const struct {
        double rate;
        bool opens;
    } cases[] = {
        {8000, true},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {4294967296.0, false},
        {0.5, false},
    };
    for (const auto& [rate, opens] : cases) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        QByteArray bytes = made;
        qToBigEndian<quint64>(std::bit_cast<quint64>(rate), bytes.data() + rateAt);
        writeFile(path, bytes);
        if (opens)
            EXPECT_EQ(readCAF(path).tracks.at(0)->sound().length(), 800) << rate;
        else
            EXPECT_THROW(readCAF(path), ZVError) << rate;
    }
}

TEST(MediaCodecs, WaveFilesInCodecsOfTheirOwnOpenAsFFmpegDecodesThem)
{
    loadBuiltInFormats();
    const QTemporaryDir folder;
    const QString path = folder.filePath("adpcm.wav");
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:r=22050:d=0.5 -c:a adpcm_ms OUT", path);
    const auto* wave = ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    ASSERT_NE(wave, nullptr);
    const SoundFile file = wave->reader()->readSoundFromFile(path, ZVProcessing::none());
    ASSERT_EQ(file.tracks.size(), 1u);
    expectSameChannels(planesOfTracks(file.tracks), planesFromFFmpeg(path), 0);
}

TEST(MediaCodecs, AIFCFilesInCodecsOfTheirOwnOpenAsFFmpegDecodesThemAndKeepTheirMarkers)
{
    loadBuiltInFormats();
    const QTemporaryDir folder;
    // ffmpeg writes G.722 only bare, so it goes into an AIFC here, as other programs make it.
    const QString packets = folder.filePath("sine.g722");
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:r=16000:d=0.5 -c:a adpcm_g722 -f g722 OUT", packets);
    QFile bare(packets);
    ASSERT_TRUE(bare.open(QIODevice::ReadOnly));
    const QByteArray data = bare.readAll();

    const auto number = [](auto value) {
        QByteArray bytes(sizeof value, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const char* type, const QByteArray& body) {
        return type + number(quint32(body.size())) + body + QByteArray(body.size() % 2, '\0');
    };
    const ExtendedFloat rate = ConvertToIeeeExtended(16000);
    const QByteArray common = number(qint16(1)) + number(quint32(data.size() * 2)) + number(qint16(16))
                              + QByteArray(reinterpret_cast<const char*>(rate.data()), qsizetype(rate.size()))
                              + "G722" + QByteArray(2, '\0');
    const QByteArray marker = number(quint16(1)) + number(quint16(1)) + number(quint32(4000)) + "\x04Half";
    const QByteArray form = "AIFC" + chunk("FVER", number(quint32(0xA2805140))) + chunk("COMM", common)
                            + chunk("MARK", marker) + chunk("SSND", QByteArray(8, '\0') + data);
    const QString path = folder.filePath("g722.aifc");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(chunk("FORM", form));
    file.close();

    const auto* aiff = ZVSoundFormatManager::sharedInstance().formatForName("AIFF");
    ASSERT_NE(aiff, nullptr);
    const SoundFile read = aiff->reader()->readSoundFromFile(path, ZVProcessing::none());
    ASSERT_EQ(read.tracks.size(), 1u);
    expectSameChannels(planesOfTracks(read.tracks), planesFromFFmpeg(path), 0);
    EXPECT_EQ(markersIn(read.metadata), Markers({{4000, "Half", 0}}));
}
