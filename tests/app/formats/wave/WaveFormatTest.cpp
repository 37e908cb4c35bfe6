#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/wave/ImaAdpcm.h"
#include "app/formats/wave/ZVWaveFormat.h"
#include "app/formats/wave/ZVWaveWriter.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVid3Converter.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/ZVDataFragment.h"
#include "framework/model/ZVSoundReader.h"
#include "support/Files.h"
#include "support/FullDisk.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QtEndian>

namespace {

const ZVWaveFormat format;

struct Folder {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

SoundFile readWave(const QString& path)
{
    return format.reader()->readSoundFromFile(path, ZVProcessing::none());
}

void writeWave(const Tracks& tracks, const QString& path, const Metadata& metadata = {},
               ZVProcessing& task = ZVProcessing::none())
{
    format.writeTracks(ReadableTracks(tracks.begin(), tracks.end()), path, metadata, task);
}

/// The body of the first chunk of that name, however deep.
QByteArray chunkBody(const QByteArray& file, const char* name)
{
    const qsizetype at = file.indexOf(name);
    if (at < 0)
        return {};
    const quint32 length = qFromLittleEndian<quint32>(file.constData() + at + 4);
    return file.mid(at + 8, length);
}

/// The tool's standard error from the mark that it gives a complaint on, line by line; the test fails if
/// the tool does not exit with 0.
QStringList complaintsOf(const QString& program, const QStringList& arguments, const QString& mark = {})
{
    ChildProcess process({.program = findTool(program), .arguments = arguments});
    EXPECT_EQ(process.wait(), 0) << program.toStdString();
    const QStringList lines = process.errorText().split('\n', Qt::SkipEmptyParts);
    QStringList complaints;
    for (const QString& line : lines)
        if (const qsizetype at = line.indexOf(mark); at >= 0)
            complaints << line.mid(at);
    return complaints;
}

TrackPtr typed(TrackPtr track, int type)
{
    track->metadata().setValueWithoutUndo(trackKey::type, type);
    return track;
}

} // namespace

TEST(WaveFormat, FilesOfOtherProgramsOpenWithTheSamplesThatFFmpegDecodes)
{
    const Folder folder;
    const QString sine6 = "sine 100 sine 200 sine 300 sine 400 sine 500 sine 600";
    const struct {
        QString program;
        QString arguments;
    } cases[] = {
        {"sox", "-n -r 44100 -b 8 -e unsigned -c 1 OUT synth 101s sine 300"},
        {"sox", "-n -r 44100 -b 16 -c 2 OUT synth 1s sine 300 sine 500"},
        {"sox", "-n -r 22050 -b 24 -c 6 OUT synth 333s " + sine6},
        {"sox", "-n -r 48000 -b 32 -c 2 OUT synth 99s sine 300 sine 500"},
        {"sox", "-n -r 48000 -b 32 -e float -c 1 OUT synth 77s sine 300"},
        {"sox", "-n -r 48000 -b 64 -e float -c 2 OUT synth 77s sine 300 sine 500"},
        {"sox", "-n -r 48000 -b 64 -e float -c 3 OUT synth 77s sine 300 sine 500 sine 700"},
        {"sox", "-n -r 8000 -e a-law -c 1 OUT synth 55s sine 300"},
        {"sox", "-n -r 8000 -e u-law -c 2 OUT synth 55s sine 300 sine 700"},
        {"sox", "-n -r 44100 -b 16 -c 2 OUT trim 0 0"},
        {"ffmpeg", "-f lavfi -i aevalsrc=sin(440*2*PI*t)|0.5*sin(97*2*PI*t):s=44100:d=0.01 -c:a pcm_u8 OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=sin(440*2*PI*t):s=44100:d=0.0101 -c:a pcm_s24le OUT"},
        {"ffmpeg",
         "-f lavfi -i aevalsrc=sin(440*2*PI*t)|0.3|0.5*sin(97*2*PI*t)|-0.2|0.1*sin(9*2*PI*t)|0:s=48000:"
         "d=0.0101:c=5.1 -c:a pcm_s16le OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t):s=44100:d=0.0101 -c:a pcm_f32le OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t)|0.2:s=44100:d=0.0101 -c:a pcm_f64le OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t)|0.2:s=8000:d=0.0101 -c:a pcm_alaw OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t):s=8000:d=0.0101 -c:a pcm_mulaw OUT"},
        {"ffmpeg",
         "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t)|0.5*sin(97*2*PI*t):s=44100:d=0.1 -c:a adpcm_ima_wav OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t):s=44100:d=0.1 -c:a adpcm_ima_wav OUT"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0:s=44100:d=0.01 -frames:a 0 -c:a pcm_s16le OUT"},
    };
    int number = 0;
    for (const auto& [program, arguments] : cases) {
        const QString path = folder.path(QString("made%1.wav").arg(number++));
        makeWith(program, arguments, path);
        SCOPED_TRACE((program + " " + arguments).toStdString());
        const SoundFile file = readWave(path);
        // ffmpeg's IMA decoder rounds each step more finely than the standard table's sums.
        const float tolerance = arguments.contains("adpcm")      ? 0.005f
                                : arguments.contains("-b 32 -c") ? 1e-7f
                                                                 : 0;
        expectSameChannels(planesOfTracks(file.tracks), planesFromFFmpeg(path), tolerance);
    }
}

TEST(WaveFormat, OpenAndSaveAreExactForEachDepth)
{
    const Folder folder;
    for (const QString encoding : {"-b 8 -e unsigned", "-b 16", "-b 24", "-b 32 -e float"}) {
        SCOPED_TRACE(encoding.toStdString());
        const QString made = folder.path("made.wav");
        const QString saved = folder.path("saved.wav");
        outputOf("sox", ("-n -r 44100 " + encoding + " -c 2 " + made + " synth 0.1 sine 300 sine 500 gain -1")
                            .split(' '));
        const SoundFile file = readWave(made);
        writeWave(file.tracks, saved, file.metadata);
        EXPECT_EQ(chunkBody(contentsOf(saved), "data"), chunkBody(contentsOf(made), "data"));
    }
}

TEST(WaveFormat, OutsideToolsReadWhatWeWriteWithoutComplaint)
{
    // sox asks every float file for an extension after the fields of "fmt ", and of the extensible
    // layout it asks again, whoever wrote it. That warning is all it says.
    const QString floatWarning = "WARN wav: wave header missing extended part of fmt chunk";
    const struct {
        Metadata settings;
        int channels;
        const char* codec;
    } cases[] = {
        {{{meta::bitdepth, 8}}, 2, "pcm_u8"},
        {{{meta::bitdepth, 16}}, 1, "pcm_s16le"},
        {{{meta::bitdepth, 24}}, 6, "pcm_s24le"},
        {{{meta::bitdepth, 32}}, 1, "pcm_f32le"},
        {{{meta::bitdepth, 32}}, 2, "pcm_f32le"},
        {{{meta::bitdepth, 32}}, 3, "pcm_f32le"},
        {{{meta::waveCodecID, codec::aLaw}}, 2, "pcm_alaw"},
        {{{meta::waveCodecID, codec::muLaw}}, 3, "pcm_mulaw"},
    };
    const Folder folder;
    const QString path = folder.path("written.wav");
    for (const auto& [settings, channels, codec] : cases) {
        SCOPED_TRACE(std::string(codec) + ", " + std::to_string(channels) + " channels");
        const Planes planes(std::size_t(channels), ramp(4410, 0.0002f));
        writeWave({trackOf(planes)}, path, settings);
        EXPECT_EQ(probeStream(path, "codec_name"), codec);
        EXPECT_THAT(complaintsOf("ffprobe", {"-v", "warning", path}), testing::IsEmpty());
        const QStringList expected =
            QString(codec) == "pcm_f32le" && channels > 2 ? QStringList{floatWarning} : QStringList();
        // Every format but integer PCM has the size of its extension and a frame count.
        const QByteArray bytes = contentsOf(path);
        const bool integers = QString(codec).startsWith("pcm_s") || QString(codec).startsWith("pcm_u");
        const qsizetype fmt = bytes.indexOf("fmt ");
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + fmt + 4), channels > 2 ? 40u
                                                                           : integers   ? 16u
                                                                                        : 18u);
        if (!integers && channels <= 2) {
            EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + fmt + 24), 0u);
        }
        EXPECT_EQ(chunkBody(bytes, "fact").toHex(), integers && channels <= 2 ? "" : QByteArray("3a110000"));
        EXPECT_EQ(complaintsOf("sox", {"--i", path}, "WARN "), expected);
        EXPECT_EQ(complaintsOf("sox", {path, "-n", "stats"}, "WARN "), expected);
        EXPECT_EQ(outputOf("sox", {"--i", "-s", path}).trimmed(), "4410");
        expectSameChannels(planesOfTracks(readWave(path).tracks), planesFromFFmpeg(path), 0);
    }
}

TEST(WaveFormat, FourStereoFramesMakeTheStandardLayout)
{
    const Folder folder;
    const QString path = folder.path("four.wav");
    writeWave({trackOf({{0, 0.5f, -0.5f, 1}, {0.25f, 0, 0, -1}}, 44100, 2)}, path);
    const QByteArray bytes = contentsOf(path);
    ASSERT_EQ(bytes.size(), 108);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), 100u);
    EXPECT_EQ(bytes.mid(12, 8), QByteArray("JUNK\x1c\0\0\0", 8));
    EXPECT_EQ(bytes.mid(48, 8), QByteArray("fmt \x10\0\0\0", 8));
    EXPECT_EQ(bytes.mid(72, 12), QByteArray("LIST\x04\0\0\0INFO", 12));
    EXPECT_EQ(bytes.mid(84, 8), QByteArray("data\x10\0\0\0", 8));
    EXPECT_EQ(bytes.mid(56, 16).toHex(), "0100020044ac000010b1020004001000");
    EXPECT_EQ(bytes.mid(92, 4).toHex(), "00000020");
}

TEST(WaveFormat, DecodesAnImaBlock)
{
    const QByteArray block = QByteArray::fromHex("0000000077 77f108");
    std::vector<std::int16_t> samples(9);
    ASSERT_EQ(
        imaAdpcm::decodeADPCMBlock(std::as_bytes(std::span(block.constData(), block.size())), samples, 1), 9);
    EXPECT_THAT(samples, testing::ElementsAre(0, 11, 41, 104, 240, 298, 32, -6, 28));

    const QByteArray damaged = QByteArray::fromHex("0000590077777777");
    EXPECT_EQ(
        imaAdpcm::decodeADPCMBlock(std::as_bytes(std::span(damaged.constData(), damaged.size())), samples, 1),
        0);
}

TEST(WaveFormat, LargeFilesBecomeRF64AndReopen)
{
    const Folder folder;
    const QString path = folder.path("large.wav");
    const Samples left = ramp(30'001, 0.001f);
    const auto track = trackOf({left, left}, 44100, 2);
    ZVWaveWriter writer(format);
    writer.setRF64Threshold(100'000);
    writer.writeTracks({track}, path, {{meta::title, "Large"}}, ZVProcessing::none());

    const QByteArray bytes = contentsOf(path);
    EXPECT_EQ(bytes.left(8), QByteArray("RF64\xff\xff\xff\xff", 8));
    EXPECT_EQ(bytes.mid(12, 4), "ds64");
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + 28), 30'001u * 4);
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + 36), 30'001u);
    EXPECT_EQ(probeStream(path, "duration_ts"), "30001");

    const SoundFile file = readWave(path);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(planesOf(*file.tracks[0]), planesOf(*track));
    EXPECT_EQ(file.metadata.value(meta::title), "Large");
}

// Its summary, some 120 kB, keeps its room from the start, which the first fragments read would
// otherwise fill.
TEST(WaveFormat, ALongFileLeavesRoomForItsSummaryInTheBudget)
{
    constexpr double megabytes = 2.05;
    const ScopedSetting memory(setting::maxRAMUsage, megabytes);
    const Folder folder;
    const QString path = folder.path("long.wav");
    constexpr Frame frames = 30'000'000;
    writeWave({ZVTrack::trackForSound(ZVSound::soundWithQuality({44100, 2, 1}, frames))}, path);
    const SoundFile opened = readWave(path);
    ASSERT_EQ(opened.tracks.at(0)->sound().length(), frames);
    const auto held = [] { return ZVDataFragmentManager::bytesHeld(); };
    EXPECT_TRUE(eventually([&] { return double(held()) <= megabytes * (1 << 20); })) << held();
    EXPECT_GE(held(), SoundSummary::bytesFor(1, frames));
}

// Writes and reads some 4 GiB, the reopened sound mostly in temporary files.
TEST(WaveFormat, FilesPast4GiBAreRF64ForReal)
{
    const ScopedSetting memory(setting::maxRAMUsage, 256);
    const Folder folder;
    const QString path = folder.path("huge.wav");
    const Frame frames = (Frame(1) << 32) / 8 + 1000;
    const auto track = ZVTrack::trackForSound(ZVSound::soundWithQuality({48000, 4, 2}, frames));
    writeWave({track}, path, {{meta::bitdepth, 32}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), "RF64");
    EXPECT_EQ(probeStream(path, "duration_ts"), QString::number(frames));
    const SoundFile opened = readWave(path);
    EXPECT_EQ(opened.tracks.at(0)->sound().length(), frames);
}

TEST(WaveFormat, MarkersAndTagsTravelAndOutsideToolsReadThem)
{
    const Folder folder;
    const QString path = folder.path("tagged.wav");
    // INFO texts are in UTF-8, as other programs read them.
    Metadata metadata{{meta::title, "Söng"}, {meta::artist, "Band"}, {meta::composer, "Writer"}};
    setMarkers(metadata, {{10, "Start", 2}, {20, "Odd", 0}, {30, "", 5}});
    writeWave({trackOf({ramp(100, 0.01f)}, 44100, 2)}, path, metadata);

    EXPECT_EQ(probeTag(path, "title"), "Söng");
    EXPECT_EQ(probeStream(path, "duration_ts"), "100");
    const QByteArray bytes = contentsOf(path);
    EXPECT_EQ(chunkBody(bytes, "INAM"), QByteArray("S\xC3\xB6ng\0", 6));
    EXPECT_EQ(chunkBody(bytes, "IART"), QByteArray("Band\0\0", 6));
    EXPECT_TRUE(bytes.contains("ID3 "));

    const SoundFile file = readWave(path);
    EXPECT_EQ(markersIn(file.metadata), markersIn(metadata));
    EXPECT_EQ(file.metadata.value(meta::composer), "Writer");
    EXPECT_EQ(file.metadata.value(meta::title), "Söng");
    EXPECT_EQ(file.tracks.at(0)->placementCode(), 2);

    // A lone tag that INFO cannot hold still makes an ID3 tag; ffprobe prefers INFO when it has any.
    const QString composed = folder.path("composed.wav");
    writeWave({trackOf({ramp(10, 0.01f)}, 44100, 2)}, composed, {{meta::composer, "Writer"}});
    EXPECT_EQ(probeTag(composed, "composer"), "Writer");

    Metadata silent = metadata;
    silent[meta::saveMetadata] = false;
    writeWave({trackOf({ramp(100, 0.01f)}, 44100, 2)}, path, silent);
    const QByteArray untagged = contentsOf(path);
    EXPECT_FALSE(untagged.contains("ID3 ") || untagged.contains("INAM"));
    EXPECT_EQ(markersIn(readWave(path).metadata).size(), 3u);
}

TEST(WaveFormat, FindsTagsWhereOtherProgramsPutThemAndNamesUnlabelledCuePoints)
{
    const Folder folder;
    const QString path = folder.path("leading.wav");
    makeWith("sox", "-n -r 8000 -b 16 -c 1 OUT synth 0.01 sine 300", path);
    QByteArray bytes = contentsOf(path);
    CIOHandle cue;
    cue.SetChunkType(CStream::ChunkType::littleEndian32);
    cue.SetNumberType(CStream::NumberType::littleEndian);
    cue.StartWriteChunk("cue ");
    cue << quint32(2);
    for (const auto& [id, position] : {std::pair{1u, 7u}, std::pair{5u, 3u}})
        cue << id << position << ChunkID("data") << quint32(0) << quint32(0) << position;
    cue.FinishWriteChunk();
    bytes.insert(12, cue.GetDatas());
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    writeFile(path, ZVid3Converter::dataFromTags({{meta::title, "First"}}) + bytes);

    const SoundFile file = readWave(path);
    EXPECT_EQ(file.metadata.value(meta::title), "First");
    EXPECT_EQ(markersIn(file.metadata), (Markers{{7, "Marker 01"}, {3, "Marker 02"}}));
    EXPECT_EQ(file.tracks.at(0)->sound().length(), 80);

    // Inside the container, under the name that taggers give it.
    CIOHandle tag;
    tag.SetChunkType(CStream::ChunkType::littleEndian32);
    tag.StartWriteChunk("id3 ");
    tag.WriteData(ZVid3Converter::dataFromTags({{meta::title, "Inside"}, {meta::composer, "Writer"}}));
    tag.FinishWriteChunk();
    bytes.append(tag.GetDatas());
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    writeFile(path, bytes);
    const Metadata inside = readWave(path).metadata;
    EXPECT_EQ(inside.value(meta::title), "Inside");
    EXPECT_EQ(inside.value(meta::composer), "Writer");
}

TEST(WaveFormat, ReadsTheInfoNamesOfOtherProgramsAfterOurOwn)
{
    const Folder folder;
    const QString path = folder.path("ffmpeg.wav");
    makeWith(
        "ffmpeg",
        "-f lavfi -i aevalsrc=0:s=8000:d=0.01 -metadata album=Album -metadata track=7 -metadata title=Song "
        "-c:a pcm_s16le OUT",
        path);
    const Metadata tags = readWave(path).metadata;
    EXPECT_EQ(tags.value(meta::album), "Album");
    EXPECT_EQ(tags.value(meta::track), "7");
    EXPECT_EQ(tags.value(meta::title), "Song");

    // Whichever comes first, our own names win.
    const QByteArray sound = contentsOf(path).left(contentsOf(path).indexOf("LIST"));
    const auto withInfo = [&](std::initializer_list<std::pair<ChunkID, const char*>> items) {
        CIOHandle info;
        info.SetChunkType(CStream::ChunkType::littleEndian32);
        info.StartWriteChunk("LIST");
        info.WriteData("INFO");
        for (const auto& [id, text] : items) {
            info.StartWriteChunk(id);
            info.WriteData(QByteArray(text) + '\0');
            info.FinishWriteChunk();
        }
        info.FinishWriteChunk();
        QByteArray bytes =
            sound + info.GetDatas() + contentsOf(path).sliced(contentsOf(path).indexOf("data"));
        qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        writeFile(folder.path("made.wav"), bytes);
        return readWave(folder.path("made.wav")).metadata;
    };
    for (const auto& made :
         {withInfo({{"IPRD", "Theirs"}, {"IALB", "Ours"}, {"IPRT", "2"}, {"ITRK", "3"}}),
          withInfo({{"IALB", "Ours"}, {"IPRD", "Theirs"}, {"ITRK", "3"}, {"IPRT", "2"}})}) {
        EXPECT_EQ(made.value(meta::album), "Ours");
        EXPECT_EQ(made.value(meta::track), "3");
    }
}

TEST(WaveFormat, TracksTakeSpeakerPositions)
{
    const auto mono = [](int type) { return typed(trackOf({{0.1f, 0.2f}}, 44100, 2), type); };
    const auto stereo = [](int type) { return typed(trackOf({{0.1f, 0.2f}, {0.3f, 0.4f}}, 44100, 2), type); };
    const struct {
        Tracks tracks;
        std::uint32_t mask;
        std::vector<int> order;
    } cases[] = {
        // As a 5.1 WAVE file opens, and as AIFF and the recorder give it.
        {{stereo(0), stereo(1), mono(2), mono(6)}, 0x3F, {0, 2, 3, 1}},
        {{stereo(0), stereo(1), mono(6), mono(7)}, 0x3F, {0, 2, 3, 1}},
        {{stereo(0), stereo(0)}, 0xC3, {0, 1}},
        {{mono(0), mono(1)}, 0x3, {0, 1}},
        {{mono(1), stereo(1)}, 0x31, {0, 1}},
        // Two channels without their speakers are left and right, in the tracks' order.
        {{mono(2), mono(0)}, 0x3, {0, 1}},
        {{mono(2), mono(2)}, 0x3, {0, 1}},
        {{mono(1), mono(0)}, 0x3, {1, 0}},
    };
    for (const auto& [tracks, mask, order] : cases) {
        SCOPED_TRACE(testing::Message() << tracks.size() << " tracks, mask " << mask);
        const SpeakerPlacement placement = placeTracks(ReadableTracks(tracks.begin(), tracks.end()));
        EXPECT_EQ(placement.channelMap, mask);
        std::vector<int> placed;
        for (const auto& track : placement.tracks)
            placed.push_back(int(std::ranges::find(tracks, track) - tracks.begin()));
        EXPECT_EQ(placed, order) << "mask " << mask;
    }
    EXPECT_THROW(placeTracks(ReadableTracks(9, stereo(0))), ZVError);

    // A mono track as a mono file opens, above a new track: the first is on the left.
    const Folder pair;
    const QString twoMonos = pair.path("two monos.wav");
    const Tracks above{mono(2), typed(trackOf({{0.5f, 0.25f}}, 44100, 2), 0)};
    writeWave(above, twoMonos);
    const SoundFile monos = readWave(twoMonos);
    ASSERT_EQ(monos.tracks.size(), 1u);
    EXPECT_TRUE(planesOf(*monos.tracks[0]) == (Planes{planesOf(*above[0])[0], planesOf(*above[1])[0]}));

    // And a 5.1 file saved from its tracks opens as it was.
    const Folder folder;
    const QString path = folder.path("surround.wav");
    writeWave(cases[0].tracks, path);
    EXPECT_EQ(channelsFromProbe(path), 6);
    EXPECT_EQ(probeStream(path, "channel_layout"), "5.1");
    const SoundFile file = readWave(path);
    ASSERT_EQ(file.tracks.size(), 4u);
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ(planesOf(*file.tracks[index]), planesOf(*cases[0].tracks[index])) << "track " << index;
}

TEST(WaveFormat, AOneTrackSoundKeepsTheSpeakersAndTheDepthThatItsFileGave)
{
    // As a FLAC file of that many channels, or of that depth, opens.
    const struct {
        int channels;
        int depth;
        Metadata metadata;
        const char* layout;
        int validBits;
    } cases[] = {
        {6, 16, {{meta::channelMask, 0x3F}}, "5.1", 16},
        {3, 24, {{meta::channelMask, 0x7}, {meta::bitdepth, 24}}, "3.0", 24},
        {8, 16, {{meta::channelMask, 0x63F}}, "7.1", 16},
        // A mask for other channels than the sound has says nothing of them.
        {4, 16, {{meta::channelMask, 0x3F}}, "unknown", 16},
        {2, 12, {{meta::bitdepth, 12}}, "stereo", 12},
        {1, 20, {{meta::bitdepth, 20}}, "mono", 20},
    };
    const Folder folder;
    const QString path = folder.path("one.wav");
    for (const auto& [channels, depth, metadata, layout, validBits] : cases) {
        SCOPED_TRACE(testing::Message() << channels << " channels of " << depth << " bits");
        writeWave({trackOf(Planes(std::size_t(channels), ramp(100, 0.001f)), 44100, depth > 16 ? 3 : 2)},
                  path, metadata);
        EXPECT_EQ(probeStream(path, "channel_layout"), layout);
        const QByteArray bytes = contentsOf(path);
        const qsizetype fmt = bytes.indexOf("fmt ");
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + fmt + 4),
                  validBits % 8 || channels > 2 ? 40u : 16u);
        if (validBits % 8) {
            EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + fmt + 8 + 18), validBits);
        }
        EXPECT_EQ(readWave(path).metadata.value(meta::bitdepth).toInt(), validBits);
        expectSameChannels(planesOfTracks(readWave(path).tracks), planesFromFFmpeg(path), 0);
    }

    // The bits beyond the valid ones are zeros, dithered or not.
    for (const bool noDither : {false, true}) {
        const ScopedSetting dither(setting::noDither, noDither);
        for (const int depth : {12, 20}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, dithered " << !noDither);
            const int bytes = depth > 16 ? 3 : 2;
            writeWave({trackOf(Planes(2, ramp(1000, 0.001f, 0.00013f)), 44100, bytes)}, path,
                      {{meta::bitdepth, depth}});
            const QByteArray data = chunkBody(contentsOf(path), "data");
            ASSERT_EQ(data.size(), 2 * 1000 * bytes);
            int padded = 0;
            for (qsizetype at = 0; at < data.size(); at += bytes)
                padded += (quint8(data[at]) & 0x0F) == 0;
            EXPECT_EQ(padded, 2 * 1000);
        }
    }
}

TEST(WaveFormat, TheValidBitsOfWideIntegersSayWhetherFloatsHoldThemWhole)
{
    const Folder folder;
    const QString path = folder.path("wide.wav");
    // The extensible form that ffmpeg writes for four bytes, with 32 valid bits.
    makeWith("ffmpeg", "-f lavfi -i aevalsrc=0.5*sin(440*2*PI*t):s=48000:d=0.1 -c:a pcm_s32le OUT", path);
    const QByteArray made = contentsOf(path);
    const qsizetype validBits = made.indexOf("fmt ") + 8 + 18;
    ASSERT_EQ(qFromLittleEndian<quint16>(made.constData() + validBits), 32);
    for (const int valid : {32, 24}) {
        SCOPED_TRACE(valid);
        QByteArray bytes = made;
        qToLittleEndian<quint16>(quint16(valid), bytes.data() + validBits);
        writeFile(path, bytes);
        const SoundFile file = readWave(path);
        EXPECT_EQ(file.metadata.value(meta::bitdepth).toInt(), valid);
        EXPECT_EQ(format.rewriteLosses(ReadableTracks(file.tracks.begin(), file.tracks.end()), file.metadata),
                  valid > 24 ? QStringList{localized("lowest bits rounded", "32")} : QStringList());
    }
}

TEST(WaveFormat, ChunksOfOtherProgramsStayWhileTheSamplesKeepTheirLayout)
{
    const Folder folder;
    const QString path = folder.path("broadcast.wav");
    makeWith("ffmpeg",
             "-f lavfi -i aevalsrc=0.5*sin(440*2*PI*t)|0.2:s=48000:d=0.1 -c:a pcm_s24le -write_bext 1 "
             "-metadata time_reference=172800000 OUT",
             path);
    // And one that no tool of ours writes, after the sound, where other programs put theirs.
    QByteArray bytes = contentsOf(path);
    bytes.append(QByteArray("iXML\x04\0\0\0<a/>", 12));
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    writeFile(path, bytes);
    const SoundFile file = readWave(path);
    const ReadableTracks tracks(file.tracks.begin(), file.tracks.end());
    const QString lost = localized("chunks lost", "bext, iXML");

    const QString saved = folder.path("saved.wav");
    EXPECT_THAT(format.rewriteLosses(tracks, file.metadata), testing::IsEmpty());
    writeWave(file.tracks, saved, file.metadata);
    EXPECT_EQ(chunkBody(contentsOf(saved), "bext"), chunkBody(bytes, "bext"));
    EXPECT_EQ(chunkBody(contentsOf(saved), "iXML"), "<a/>");
    EXPECT_EQ(probeTag(saved, "time_reference"), "172800000");

    // Another depth, rate or format: the chunks no longer speak of the samples.
    Metadata deeper = file.metadata;
    deeper[meta::bitdepth] = 16;
    Metadata resampled = file.metadata;
    resampled[meta::resample] = true;
    loadBuiltInFormats();
    const auto* aiff = ZVSoundFormatManager::sharedInstance().formatForExtension("aif");
    for (const auto& [other, metadata] : {std::pair{static_cast<const ZVSoundFormat*>(&format), deeper},
                                          {&format, resampled},
                                          {aiff, file.metadata}}) {
        EXPECT_EQ(other->rewriteLosses(tracks, metadata), QStringList{lost});
    }
    writeWave(file.tracks, saved, deeper);
    EXPECT_EQ(chunkBody(contentsOf(saved), "bext"), "");
    EXPECT_EQ(chunkBody(contentsOf(saved), "iXML"), "");
}

TEST(WaveFormat, SettingsComeFromTheMetadata)
{
    const ScopedSetting dither(setting::noDither, false);
    const auto depthFor = [](int bits) {
        return format.extractWaveSettingsFromMetadata({{meta::bitdepth, bits}})
            .value(saveSettings::bitdepth)
            .toInt();
    };
    EXPECT_EQ(depthFor(20), 24);
    EXPECT_EQ(depthFor(12), 16);
    EXPECT_EQ(depthFor(33), 32);
    EXPECT_EQ(depthFor(8), 8);
    const auto plain = format.extractWaveSettingsFromMetadata({});
    EXPECT_EQ(plain, (QVariantMap{{"saveMetadata", true},
                                  {"resample", false},
                                  {"dither", true},
                                  {"bitdepth", 16},
                                  {"resampleRate", 44100.0}}));
    EXPECT_EQ(format.extractWaveSettingsFromMetadata({{meta::waveCodecID, codec::aLaw}}).value("formatID"),
              codec::aLaw);

    EXPECT_TRUE(format.lossesFor({trackOf({{0}})}, {}).isEmpty());
    EXPECT_THAT(format.lossesFor({trackOf({{0}}), trackOf({{0}})}, {}),
                testing::Contains(localized("multitrack structure alteration")));
}

TEST(WaveFormat, CodecsAndResamplingAreSaved)
{
    const Folder folder;
    const QString path = folder.path("coded.wav");
    const auto track = trackOf({ramp(4410, 0.004f)}, 44100, 2);
    writeWave({track}, path, {{meta::waveCodecID, codec::muLaw}});
    EXPECT_EQ(probeStream(path, "codec_name"), "pcm_mulaw");
    EXPECT_EQ(probeStream(path, "duration_ts"), "4410");
    expectSameChannels(planesOfTracks(readWave(path).tracks), planesFromFFmpeg(path), 0);

    Metadata resampled{{meta::resample, true}, {meta::resampleRate, 22050.0}};
    setMarkers(resampled, {{1001, "Half"}});
    writeWave({track}, path, resampled);
    EXPECT_EQ(probeStream(path, "sample_rate"), "22050");
    const SoundFile file = readWave(path);
    EXPECT_NEAR(double(file.tracks.at(0)->sound().length()), 2205, 2);
    EXPECT_EQ(markersIn(file.metadata).at(0).position, 500);

    // A source written as it is, without tracks, follows the settings too.
    format.writer()->writeSource(ZVSoundReader::readSound(track->sound().data()), path,
                                 {{meta::bitdepth, 24}}, ZVProcessing::none());
    EXPECT_EQ(probeStream(path, "codec_name"), "pcm_s24le");
}

TEST(WaveFormat, ACancelOrAFullDiskLeavesTheOldFile)
{
    const Folder folder;
    const QString path = folder.path("kept.wav");
    writeFile(path, "old contents");
    const auto track = trackOf({ramp(2'000'000, 0.001f), ramp(2'000'000, 0.002f)}, 44100, 2);

    struct CancelLater final : ZVProcessing {
        explicit CancelLater(int after)
            : after(after)
        {
        }
        bool cancelled() const override { return ++calls > after; }
        int after;
        mutable int calls = 0;
    };
    CancelLater cancelling(3);
    EXPECT_THROW(writeWave({track}, path, {}, cancelling), Cancelled);
    EXPECT_EQ(contentsOf(path), "old contents");
    EXPECT_EQ(namesIn(folder.dir.path()), QStringList{"kept.wav"});

    // Nor is a cancelled copy with new tags taken for a file that cannot be copied, which a full save
    // would then write instead.
    const QString made = folder.path("made.wav");
    writeWave({track}, made);
    const QByteArray written = contentsOf(made);
    CancelLater copying(1);
    EXPECT_THROW(format.setMetadata({{meta::title, "New"}}, made, made, copying), Cancelled);
    EXPECT_EQ(contentsOf(made), written);
    QFile::remove(made);

    {
        const FullDisk full(1'000'000);
        EXPECT_THROW(writeWave({track}, path), ZVError);
    }
    EXPECT_EQ(contentsOf(path), "old contents");
    EXPECT_EQ(namesIn(folder.dir.path()), QStringList{"kept.wav"});
}

TEST(WaveFormat, ACutFileTellsTheLengthThatItsHeaderStates)
{
    loadBuiltInFormats();
    const Folder folder;
    for (const char* name : {"cut.wav", "cut.aif", "cut.aifc"}) {
        SCOPED_TRACE(name);
        const QString path = folder.path(name);
        makeWith("sox", "-n -r 44100 -c 2 -b 16 OUT synth 1 sine 440", path);
        const QByteArray whole = contentsOf(path);
        EXPECT_EQ(
            ZVSoundFormatManager::sharedInstance().readFile(path, ZVProcessing::none()).contents.statedFrames,
            -1);
        writeFile(path, whole.left(whole.size() * 4 / 10));
        // What sox reads in the header of the cut file.
        const Frame stated = outputOf("soxi", {"-s", path}).trimmed().toLongLong();
        ASSERT_EQ(stated, 44100);
        const SoundFile cut =
            ZVSoundFormatManager::sharedInstance().readFile(path, ZVProcessing::none()).contents;
        EXPECT_EQ(cut.statedFrames, stated);
        EXPECT_NEAR(double(cut.tracks.at(0)->sound().length()), 44100 * 0.4, 50);
    }

    // A program that writes to a pipe cannot go back to write the length, and leaves one of some 2 GiB.
    const QString piped = folder.path("piped.wav");
    writeFile(piped, outputOf("sox", {"-n", "-r", "44100", "-c", "2", "-t", "wav", "-", "synth", "1", "sine",
                                      "440"}));
    const SoundFile read = readWave(piped);
    EXPECT_EQ(read.tracks.at(0)->sound().length(), 44100);
    EXPECT_EQ(read.statedFrames, -1);
}

TEST(WaveFormat, DamagedFilesAreRefusedOrReadAsFarAsTheyGo)
{
    const Folder folder;
    const QString path = folder.path("damaged.wav");
    writeWave({trackOf({ramp(100, 0.01f)}, 44100, 2)}, path, {{meta::title, "Tagged"}});
    const QByteArray good = contentsOf(path);

    // A length of 0, as an interrupted recording leaves it: the data runs to the container's end.
    QByteArray unfinished = good;
    const qsizetype data = unfinished.indexOf("data");
    qToLittleEndian<quint32>(0, unfinished.data() + data + 4);
    writeFile(path, unfinished);
    EXPECT_EQ(readWave(path).tracks.at(0)->sound().length(), 100);
    writeFile(path, unfinished.left(unfinished.indexOf("ID3 ")).append(QByteArray(20, '\0')));
    EXPECT_EQ(readWave(path).tracks.at(0)->sound().length(), 110);

    QByteArray noChannels = good;
    qToLittleEndian<quint16>(0, noChannels.data() + noChannels.indexOf("fmt ") + 10);
    writeFile(path, noChannels);
    EXPECT_THROW(readWave(path), ZVError);
    // Read as bytes, samples of no bits would come out twice as many and as noise.
    QByteArray noBits = good;
    qToLittleEndian<quint16>(0, noBits.data() + noBits.indexOf("fmt ") + 22);
    writeFile(path, noBits);
    EXPECT_THROW(readWave(path), ZVError);

    // A frame size that disagrees with the channels and the depth: which of them lies is not known.
    for (const auto& [channels, blockAlign] : {std::pair{2, 2}, {2, 0}, {799, 4}, {1, 4}}) {
        QByteArray misaligned = good;
        qToLittleEndian<quint16>(quint16(channels), misaligned.data() + misaligned.indexOf("fmt ") + 10);
        qToLittleEndian<quint16>(quint16(blockAlign), misaligned.data() + misaligned.indexOf("fmt ") + 20);
        writeFile(path, misaligned);
        EXPECT_THROW(readWave(path), ZVError) << channels << " " << blockAlign;
    }

    // IMA ADPCM in anything but 4 bits is not what the decoder makes of it.
    const QString adpcm = folder.path("adpcm.wav");
    makeWith("ffmpeg", "-f lavfi -i aevalsrc=0.5*sin(440*2*PI*t):s=8000:d=0.1 -c:a adpcm_ima_wav OUT", adpcm);
    QByteArray threeBits = contentsOf(adpcm);
    qToLittleEndian<quint16>(3, threeBits.data() + threeBits.indexOf("fmt ") + 22);
    writeFile(path, threeBits);
    EXPECT_THROW(readWave(path), ZVError);

    // A cue count far beyond the chunk: only the points that it holds.
    Metadata marked;
    setMarkers(marked, {{5, "A"}, {9, "B"}});
    writeWave({trackOf({ramp(100, 0.01f)}, 44100, 2)}, path, marked);
    QByteArray counted = contentsOf(path);
    qToLittleEndian<quint32>(0x7FFFFFFF, counted.data() + counted.indexOf("cue ") + 8);
    writeFile(path, counted);
    EXPECT_EQ(markersIn(readWave(path).metadata), markersIn(marked));

    for (const QByteArray& bytes : {QByteArray("RIFF\x04\0\0\0WAVE", 12), QByteArray("RIFX"), QByteArray()}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        writeFile(path, bytes);
        EXPECT_THROW(readWave(path), ZVError);
    }
}
