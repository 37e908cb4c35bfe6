#include "framework/core/Strings.h"
#include "plugins/PluginTesting.h"
#include "plugins/flac/CFLACPlug.h"
#include "support/FullDisk.h"
#include "support/Testing.h"

#include <QTemporaryDir>

namespace {

const ZVSoundFormat& flacFormat()
{
    return pluginFormat("flac");
}

/// Every value of 16 bits, or a spread of 24-bit values with both extremes, as one channel.
std::vector<std::int32_t> valuesOf(int bits)
{
    std::vector<std::int32_t> values;
    const std::int32_t lowest = -(1 << (bits - 1)), highest = (1 << (bits - 1)) - 1;
    const std::int32_t step = bits == 16 ? 1 : 97;
    for (std::int64_t value = lowest; value <= highest; value += step)
        values.push_back(std::int32_t(value));
    values.push_back(highest);
    return values;
}

} // namespace

TEST(FlacFormat, EveryIntegerSampleSurvivesSavingAndOpeningBitForBit)
{
    QTemporaryDir folder;
    for (const int bits : {16, 24}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const auto values = valuesOf(bits);
        Samples plane;
        QByteArray raw;
        for (const std::int32_t value : values) {
            plane.push_back(float(double(value) / double(1 << (bits - 1))));
            for (int byte = 0; byte < bits / 8; ++byte)
                raw.append(char(value >> (8 * byte)));
        }
        const QString path = folder.filePath(QString("%1.flac").arg(bits));
        save(flacFormat(), trackOf({plane}, 44100, bits / 8), path, {{meta::bitdepth, bits}});

        EXPECT_EQ(run("flac", {"-t", "-s", path}).status, 0) << bits;
        EXPECT_EQ(
            run("flac", {"-d", "-c", "-s", "--force-raw-format", "--endian=little", "--sign=signed", path})
                .output,
            raw)
            << bits;

        const auto opened = open(flacFormat(), path);
        EXPECT_EQ(opened.tracks.at(0)->sound().quality().bytes, bits / 8);
        EXPECT_EQ(opened.metadata.value(meta::bitdepth).toInt(), bits);
        EXPECT_EQ(planesOf(*opened.tracks.at(0)), Planes{plane}) << bits;

        // Opening and saving again changes nothing either.
        const QString again = folder.filePath(QString("%1-again.flac").arg(bits));
        save(flacFormat(), opened.tracks.at(0), again, opened.metadata);
        EXPECT_EQ(planesOf(*open(flacFormat(), again).tracks.at(0)), Planes{plane}) << bits;
    }
}

TEST(FlacFormat, WritesTheBitDepthTheDocumentAsksFor)
{
    QTemporaryDir folder;
    const Samples plane(4096, 0.25f);
    for (const auto& [bytes, asked, written] : std::vector<std::tuple<int, int, QByteArray>>{
             {2, 24, "24"}, {3, 12, "12"}, {2, 8, "12"}, {3, 32, "24"}}) {
        const QString path = folder.filePath(QString("%1-%2.flac").arg(bytes).arg(asked));
        save(flacFormat(), trackOf({plane}, 44100, bytes), path, {{meta::bitdepth, asked}});
        EXPECT_EQ(run("metaflac", {"--show-bps", path}).output.trimmed(), written) << bytes << " " << asked;
    }
}

TEST(FlacFormat, CommentsAndCoverReachOtherReadersAndComeBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("tags.flac");
    const Metadata metadata{
        {meta::title, "Ünder = the sea"}, {meta::artist, "Someone"},        {meta::year, "1999"},
        {meta::albumArtist, "Band"},      {"ZVVorbisComment-MOOD", "calm"}, {meta::artwork, pngImage()}};
    save(flacFormat(), trackOf({Samples(1000, 0.25f), Samples(1000, -0.25f)}), path, metadata);

    const QString report = mutagenReport(path);
    for (const char* line : {"title=Ünder = the sea", "artist=Someone", "date=1999", "albumartist=Band",
                             "mood=calm", "creator=Korvane Vell"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();
    EXPECT_TRUE(report.contains(QString("picture %1").arg(pngImage().size()))) << report.toStdString();

    const Metadata opened = open(flacFormat(), path).metadata;
    for (const auto& [key, value] : metadata.asKeyValueRange())
        EXPECT_EQ(opened.value(key), value) << key.toStdString();
    EXPECT_EQ(opened.value(meta::codec), "FLAC");
}

TEST(FlacFormat, AFailedSaveKeepsTheOldFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.flac");
    save(flacFormat(), trackOf({Samples(100, 0.5f)}), path);
    const QByteArray before = contentsOf(path);

    Samples noise(400'000);
    for (std::size_t index = 0; index < noise.size(); ++index)
        noise[index] = float((index * 7919) % 2000) / 1000.0f - 1.0f;
    {
        const FullDisk disk(20'000);
        EXPECT_THROW(save(flacFormat(), trackOf({noise}), path), ZVError);
    }
    EXPECT_EQ(contentsOf(path), before);
    EXPECT_EQ(namesIn(folder.path()), QStringList{"kept.flac"});
}

TEST(FlacFormat, WarnsOnlyThatMarkersAreLost)
{
    Metadata metadata{{meta::artwork, pngImage()}, {meta::title, "x"}};
    EXPECT_TRUE(flacFormat().lossesFor({trackOf({Samples(10)})}, metadata).isEmpty());
    setMarkers(metadata, {{10, "A"}});
    EXPECT_EQ(flacFormat().lossesFor({trackOf({Samples(10)})}, metadata),
              QStringList{localized("markers lost")});
}

namespace {

/// Where the frames of a FLAC file begin, behind its metadata blocks.
qsizetype framesStart(const QByteArray& file)
{
    qsizetype at = 4;
    for (bool last = false; !last && at + 4 <= file.size();) {
        last = (quint8(file[at]) & 0x80) != 0;
        at += 4 + ((quint8(file[at + 1]) << 16) | (quint8(file[at + 2]) << 8) | quint8(file[at + 3]));
    }
    return at;
}

} // namespace

TEST(FlacFormat, ATruncatedFileOpensButAChangeOfLayoutInsideFails)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cut.flac");
    expectOpensWhenCut(flacFormat(), path);
    save(flacFormat(), toneOf(441'000), path);
    const QByteArray whole = contentsOf(path);

    // Mono frames behind stereo ones.
    const QString mono = folder.filePath("mono.flac");
    save(flacFormat(), trackOf({Samples(50'000, 0.25f)}), mono);
    const QByteArray monoBytes = contentsOf(mono);
    writeFile(path, whole + monoBytes.mid(framesStart(monoBytes)));
    try {
        open(flacFormat(), path);
        ADD_FAILURE() << "opened";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("The FLAC stream seems to be corrupted."));
    }
}

TEST(FlacFormat, ACutFileTellsTheLengthThatItsStreamInfoStates)
{
    QTemporaryDir folder;
    const QString wave = folder.filePath("tone.wav");
    const QString path = folder.filePath("cut.flac");
    ASSERT_EQ(run("sox", {"-n", "-r", "8000", "-c", "1", wave, "synth", "202", "sine", "440"}).status, 0);
    ASSERT_EQ(run("flac", {"--silent", "-o", path, wave}).status, 0);
    EXPECT_EQ(open(flacFormat(), path).statedFrames, -1);
    // Past the stream info, the seek table and the padding of 8 KiB, a few frames.
    writeFile(path, contentsOf(path).left(40000));
    const Frame stated = run("metaflac", {"--show-total-samples", path}).output.trimmed().toLongLong();
    ASSERT_EQ(stated, 202 * 8000);
    const SoundFile cut = open(flacFormat(), path);
    EXPECT_EQ(cut.statedFrames, stated);
    EXPECT_GT(cut.tracks.at(0)->sound().length(), 0);
    EXPECT_LT(cut.tracks.at(0)->sound().length(), 5 * 8000);
}

TEST(FlacFormat, ReadsEveryChannelOfAWiderFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("wide.flac");
    ASSERT_EQ(
        run("sox", {"-n",  "-r",   "48000", "-b",   "24",  "-c",   "6",    path,   "synth", "0.5",  "sine",
                    "300", "sine", "600",   "sine", "900", "sine", "1200", "sine", "1500",  "sine", "1800"})
            .status,
        0);
    const auto opened = open(flacFormat(), path);
    const Planes planes = planesOf(*opened.tracks.at(0));
    ASSERT_EQ(planes.size(), 6u);
    // Saved, they would be mixed into two, which the save must say first.
    EXPECT_EQ(flacFormat().losses(readable(opened.tracks), {}),
              QStringList{localized("channels beyond", "6", "2")});
    EXPECT_EQ(opened.tracks.at(0)->sound().quality().bytes, 3);
    const QByteArray raw =
        run("flac", {"-d", "-c", "-s", "--force-raw-format", "--endian=little", "--sign=signed", path})
            .output;
    ASSERT_EQ(raw.size(), qsizetype(planes[0].size() * 6 * 3));
    for (std::size_t frame = 0; frame < planes[0].size(); frame += 997) {
        for (std::size_t channel = 0; channel < 6; ++channel) {
            const char* sample = raw.constData() + (frame * 6 + channel) * 3;
            const std::int32_t value =
                (std::int32_t(quint8(sample[0]) | (quint8(sample[1]) << 8) | (quint8(sample[2]) << 16)) << 8)
                >> 8;
            EXPECT_EQ(planes[channel][frame], float(double(value) / double(1 << 23)))
                << frame << " " << channel;
        }
    }
}

TEST(FlacFormat, SaysWhichSpeakersItsChannelsAreForAndWhetherItsIntegersAreWiderThanFloats)
{
    QTemporaryDir folder;
    const struct {
        int channels;
        int bits;
        QVariant mask;
        QVariant integerBits;
    } cases[] = {
        {2, 16, {}, {}},   {3, 16, 0x7, {}},   {4, 24, 0x33, {}},  {5, 16, 0x37, {}},
        {6, 16, 0x3F, {}}, {7, 16, 0x70F, {}}, {8, 16, 0x63F, {}}, {1, 32, {}, 32},
    };
    for (const auto& [channels, bits, mask, integerBits] : cases) {
        SCOPED_TRACE(testing::Message() << channels << " channels of " << bits << " bits");
        const QString path = folder.filePath("made.flac");
        const QString made = folder.filePath("made.wav");
        ASSERT_EQ(
            run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QString("sine=f=440:d=0.1,aformat=channel_layouts=%1c").arg(channels), "-c:a",
                           bits == 32   ? "pcm_s32le"
                           : bits == 24 ? "pcm_s24le"
                                        : "pcm_s16le",
                           made})
                .status,
            0);
        ASSERT_EQ(run("flac", {"-s", "-f", "--channel-map=none", "-o", path, made}).status, 0);
        const Metadata metadata = open(flacFormat(), path).metadata;
        EXPECT_EQ(metadata.value(meta::channelMask), mask);
        EXPECT_EQ(metadata.value(meta::integerBits), integerBits);
    }
}

TEST(FlacFormat, AStreamWithoutOneDecodableFrameIsCorruptedButAnEmptyOneIsEmpty)
{
    QTemporaryDir folder;
    const QString made = folder.filePath("made.flac");
    ASSERT_EQ(
        run("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", made, "synth", "1", "sine", "440"}).status,
        0);
    const QByteArray whole = contentsOf(made);
    const qsizetype frames = framesStart(whole);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no frames", whole.left(frames)},
        {"half a frame", whole.left(frames + 100)},
        {"noise instead of frames", whole.left(frames) + QByteArray(20'000, '\x5A')},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = folder.filePath("bad.flac");
        writeFile(path, bytes);
        try {
            open(flacFormat(), path);
            ADD_FAILURE() << name << " opened";
        } catch (const ZVError& error) {
            EXPECT_EQ(error.message(), localized("The FLAC stream seems to be corrupted.")) << name;
        }
    }

    // A stream that says it holds nothing, as the encoder writes one of no samples.
    const QString raw = folder.filePath("empty.raw");
    writeFile(raw, {});
    const QString empty = folder.filePath("empty.flac");
    ASSERT_EQ(run("flac", {"-s", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=1",
                           "--bps=16", "--sample-rate=44100", "-o", empty, raw})
                  .status,
              0);
    EXPECT_EQ(open(flacFormat(), empty).tracks.at(0)->sound().length(), 0);
}

TEST(FlacFormat, EachLevelSetsItsBlockSizeAndPrecision)
{
    QTemporaryDir folder;
    const struct {
        int level;
        int bits;
        int blockFrames;
        /// Of the coefficients in the analysis of the first frame; 0 where it does not show.
        int precision;
    } cases[] = {
        {0, 16, 1152, 0}, {5, 16, 4096, 0},  {7, 16, 4608, 12}, {8, 16, 4608, 15},
        {8, 24, 4608, 8}, {7, 20, 4608, 12}, {9, 16, 4096, 0},  {-1, 16, 4096, 0},
    };
    for (const auto& [level, bits, blockFrames, precision] : cases) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const QString path = folder.filePath(QString("%1-%2.flac").arg(level).arg(bits));
        save(flacFormat(), trackOf({sine(20'000, 440), sine(20'000, 1234)}, 44100, bits > 16 ? 3 : 2), path,
             {{flac::level, level}, {meta::bitdepth, bits}});
        const auto info = run("metaflac", {"--show-min-blocksize", "--show-max-blocksize", path});
        EXPECT_EQ(info.output, QString("%1\n%1\n").arg(blockFrames).toUtf8()) << level << " " << bits;
        if (precision == 0)
            continue;
        const QString analysis = folder.filePath("analysis.ana");
        ASSERT_EQ(run("flac", {"-a", "-s", "-f", "-o", analysis, path}).status, 0);
        EXPECT_TRUE(
            contentsOf(analysis).contains(QString("qlp_coeff_precision=%1\t").arg(precision).toUtf8()))
            << level << " " << bits;
    }
}
