#include "framework/core/Cid3Header.h"
#include "framework/core/Strings.h"
#include "plugins/PluginTesting.h"
#include "plugins/mp3/Mp3Tags.h"
#include "plugins/mp3/ZVMp3StreamDecoder.h"
#include "plugins/mp3/ZVMp3Writer.h"
#include "support/FullDisk.h"
#include "support/Testing.h"

#include <QTemporaryDir>

namespace {

const ZVSoundFormat& mp3Format()
{
    return pluginFormat("mp3");
}

/// The bytes between the tags.
QByteArray audioOf(const QString& path)
{
    QByteArray bytes = contentsOf(path);
    bytes.remove(0, Cid3Header::TagSize(bytes));
    if (bytes.size() >= 128 && bytes.sliced(bytes.size() - 128).startsWith("TAG"))
        bytes.chop(128);
    return bytes;
}

} // namespace

TEST(ZVMp3Format, LengthSurvivesSavingAndOpeningInAnyLocale)
{
    QTemporaryDir folder;
    for (const bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal comma" : "decimal point");
        std::optional<DecimalCommaLocale> locale;
        if (comma)
            locale.emplace();
        const QString path = folder.filePath(QString("%1.mp3").arg(comma));
        save(mp3Format(), toneOf(88'200), path);
        const auto opened = open(mp3Format(), path);
        EXPECT_EQ(opened.tracks.at(0)->sound().length(), 88'200) << comma;
        EXPECT_EQ(opened.tracks.at(0)->sound().quality().channels, 2);
        EXPECT_EQ(opened.metadata.value(meta::bitrate).toInt(), 128);
        EXPECT_EQ(opened.metadata.value(meta::codec), "MPEG 1.0 Layer III");
    }
}

TEST(ZVMp3Format, MarkersTagsAndCoverSurvive)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("tags.mp3");
    Metadata metadata{{meta::title, "Über"},
                      {meta::artist, "Someone"},
                      {meta::artwork, pngImage()},
                      {mp3::tagVersion, "id3v1"}};
    setMarkers(metadata, {{1000, "One"}, {44'100, "Two", 3}});
    EXPECT_TRUE(mp3Format().lossesFor({toneOf(10)}, metadata).isEmpty());
    save(mp3Format(), toneOf(88'200), path, metadata);

    const auto opened = open(mp3Format(), path);
    EXPECT_EQ(markersIn(opened.metadata), markersIn(metadata));
    EXPECT_EQ(opened.metadata.value(meta::title), "Über");
    EXPECT_EQ(opened.metadata.value(meta::artwork), pngImage());
    EXPECT_EQ(opened.metadata.value(mp3::tagVersion), "id3v2.3");

    const QString report = mutagenReport(path);
    EXPECT_TRUE(report.contains("tit2=Über")) << report.toStdString();
    EXPECT_TRUE(report.contains("tpe1=Someone")) << report.toStdString();
    EXPECT_TRUE(report.contains(QString("picture %1").arg(pngImage().size()))) << report.toStdString();
}

TEST(ZVMp3Format, TagsLargerThanTheEncodersPaddingSurviveASave)
{
    // Noise, which PNG cannot squeeze: some 500 KB, far past the 128 KB that lame pads its own tag by.
    QImage noise(410, 410, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, seed = seed * 1664525 + 1013904223);
    QByteArray cover;
    QBuffer buffer(&cover);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    ASSERT_GT(cover.size(), 500'000);

    QTemporaryDir folder;
    const QString path = folder.filePath("cover.mp3");
    const Metadata metadata{{meta::title, "Large"}, {meta::artist, "Someone"}, {meta::artwork, cover}};
    save(mp3Format(), toneOf(88'200), path, metadata);

    const QString report = mutagenReport(path);
    EXPECT_TRUE(report.contains("tit2=Large")) << report.toStdString();
    EXPECT_TRUE(report.contains("tpe1=Someone")) << report.toStdString();
    EXPECT_TRUE(report.contains(QString("picture %1").arg(cover.size()))) << report.toStdString();
    const auto opened = open(mp3Format(), path);
    EXPECT_EQ(opened.metadata.value(meta::artwork), cover);
    EXPECT_EQ(opened.tracks.at(0)->sound().length(), 88'200);
}

TEST(ZVMp3Format, TheSavePanelNamesTagsThatAVersion1TagCannotHold)
{
    const struct {
        Metadata metadata;
        bool lost;
    } cases[] = {
        {{{mp3::tagVersion, "id3v1"}, {meta::title, "T"}, {meta::genre, "Jazz"}, {meta::track, "3"}}, false},
        {{{mp3::tagVersion, "id3v1"}, {meta::lyrics, "La la"}}, true},
        {{{mp3::tagVersion, "id3v1"}, {"ZVVorbisComment-DISCNUMBER", "2"}}, true},
        {{{mp3::tagVersion, "id3v2.3"}, {meta::lyrics, "La la"}}, false},
    };
    for (const auto& [metadata, lost] : cases)
        EXPECT_EQ(mp3Format().lossesFor({toneOf(10)}, metadata).contains(localized("ID3v1 tags lost")), lost)
            << metadata.keys().join(' ').toStdString();
}

TEST(ZVMp3Format, RewritingTheTagsLeavesTheAudioAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("a.mp3");
    save(mp3Format(), toneOf(20'000), path, {{meta::title, "Old"}});
    const QByteArray audio = audioOf(path);
    ASSERT_GT(audio.size(), 1000);

    Metadata metadata = open(mp3Format(), path).metadata;
    metadata[meta::title] = "A new and much longer title";
    ASSERT_TRUE(mp3Format().setMetadata(metadata, path, path, ZVProcessing::none()));
    EXPECT_EQ(audioOf(path), audio);
    EXPECT_TRUE(mutagenReport(path).contains("tit2=A new and much longer title"));

    // ID3v1 alone: the ID3v2 block goes and a valid ID3v1.1 block takes its place.
    metadata[mp3::tagVersion] = "id3v1";
    metadata[meta::title] = "A title that is far too long for the old kind of tag";
    metadata[meta::track] = "12";
    metadata[meta::genre] = "Jazz";
    ASSERT_TRUE(mp3Format().setMetadata(metadata, path, path, ZVProcessing::none()));
    EXPECT_EQ(audioOf(path), audio);
    const QByteArray bytes = contentsOf(path);
    EXPECT_EQ(Cid3Header::TagSize(bytes), 0);
    const QByteArray block = bytes.right(128);
    EXPECT_EQ(block.mid(3, 30), "A title that is far too long f");
    EXPECT_EQ(block[125], '\0');
    EXPECT_EQ(block[126], char(12));
    EXPECT_EQ(block[127], char(8));
    const QString report = mutagenReport(path);
    EXPECT_TRUE(report.contains("tit2=A title that is far too long f")) << report.toStdString();
    EXPECT_TRUE(report.contains("trck=12")) << report.toStdString();
    EXPECT_TRUE(report.contains("tcon=Jazz")) << report.toStdString();

    const Metadata reread = open(mp3Format(), path).metadata;
    EXPECT_EQ(reread.value(meta::track), "12");
    EXPECT_EQ(reread.value(meta::genre), "Jazz");
}

TEST(ZVMp3Format, EncoderFailuresFailTheSave)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.mp3");
    writeFile(path, "old");
    const QString tools = folder.filePath("tools");
    QDir().mkpath(tools);

    {
        writeTool(tools, "lame", "cat >/dev/null; echo 'no room' >&2; exit 1");
        const ScopedSearchPath search(tools);
        try {
            save(mp3Format(), toneOf(44'100), path);
            ADD_FAILURE() << "saved";
        } catch (const ZVError& error) {
            EXPECT_EQ(error.message(), localized("LAME returned the following error: %@", "no room"));
        }
    }
    {
        const ScopedSearchPath search(tools, true);
        QFile::remove(tools + "/lame");
        try {
            save(mp3Format(), toneOf(100), path);
            ADD_FAILURE() << "saved";
        } catch (const ZVError& error) {
            EXPECT_EQ(error.message(), "The tool lame was not found.");
        }
    }
    EXPECT_EQ(contentsOf(path), "old");

    // Far more on standard error than a pipe holds, while the samples still wait to be taken.
    writeTool(tools, "lame", "head -c 3000000 /dev/zero | tr '\\0' x >&2; exec /usr/bin/lame \"$@\"");
    const ScopedSearchPath search(tools);
    save(mp3Format(), toneOf(88'200), path);
    EXPECT_EQ(open(mp3Format(), path).tracks.at(0)->sound().length(), 88'200);
}

TEST(ZVMp3Format, OpeningReportsWhatIsNoMpegAudio)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("text.mp3");
    writeFile(path, QByteArray(5000, 'x'));
    EXPECT_THROW(open(mp3Format(), path), ZVError);
}

TEST(ZVMp3Writer, ArgumentsFollowTheSettings)
{
    const struct {
        Metadata settings;
        double rate;
        int channels;
        qsizetype tagBytes;
        QString arguments;
    } cases[] = {
        {{},
         44100,
         2,
         300,
         "--add-id3v2 --pad-id3v2-size 300 -r --bitwidth 16 --quiet -s 44.1000 --little-endian -m j -q 2 "
         "--cbr -b 128 "
         "- out"},
        {{},
         6000,
         1,
         0,
         "--resample 8 -r --bitwidth 16 --quiet -s 6.0000 --little-endian -m m -q 2 --cbr -b 128 - out"},
        {{{mp3::sampleRate, -1}, {mp3::jointStereo, false}, {mp3::encodingType, 2}},
         46050,
         2,
         0,
         "--resample 44.1 -r --bitwidth 16 --quiet -s 46.0500 --little-endian -m s -q 2 -v -V 4 - out"},
        {{{mp3::sampleRate, 12}, {mp3::encodingType, 1}, {meta::bitrate, "96"}},
         44100,
         2,
         0,
         "--resample 48 -r --bitwidth 16 --quiet -s 44.1000 --little-endian -m j -q 2 --abr 96 - out"},
        {{{mp3::onlyArguments, true}, {mp3::hasArguments, true}, {mp3::arguments, "-b 64"}},
         44100,
         1,
         0,
         "-r --bitwidth 16 --quiet -s 44.1000 --little-endian -m m -b 64 - out"},
    };
    for (const auto& [settings, rate, channels, tagBytes, arguments] : cases) {
        SCOPED_TRACE(arguments.toStdString());
        EXPECT_EQ(ZVMp3Writer::lameArguments(settings, rate, channels, tagBytes, "out").join(' '), arguments);
    }
}

TEST(ZVMp3Writer, TakesTheEncodersOwnArgumentsOnlyFromTheStoredSettings)
{
    const ScopedSetting stored(mp3::settingsKey, Metadata{{mp3::encodingType, 1}});
    const Metadata fromFile{{mp3::hasArguments, true}, {mp3::arguments, "--nores"}, {mp3::encodingType, 2}};
    const Metadata settings = ZVMp3Writer::settingsFor(fromFile);
    EXPECT_FALSE(settings.contains(mp3::hasArguments));
    EXPECT_FALSE(settings.contains(mp3::arguments));
    EXPECT_EQ(settings.value(mp3::encodingType), 2);
}

TEST(ZVMp3StreamDecoder, DecodesBytesAsTheyArrive)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("stream.mp3");
    save(mp3Format(), toneOf(88'200), path);
    const QByteArray bytes = contentsOf(path);

    EXPECT_EQ(ZVMp3StreamDecoder::canDecodeStream({}, QUrl("http://radio/live.MP3"), {}),
              ZVStreamDecoder::Recognition::Yes);
    EXPECT_EQ(
        ZVMp3StreamDecoder::canDecodeStream({}, QUrl("http://radio/live"), {{"Content-Type", "audio/mpeg"}}),
        ZVStreamDecoder::Recognition::Yes);
    EXPECT_EQ(
        ZVMp3StreamDecoder::canDecodeStream({}, QUrl("http://radio/live"), {{"Content-Type", "audio/ogg"}}),
        ZVStreamDecoder::Recognition::No);

    // A live stream has no end, so mpg123 may keep its last frame back.
    ZVMp3StreamDecoder decoder;
    feedAndPull(decoder, bytes, 80'000);
    EXPECT_EQ(decoder.bitrate(), "128k");
    EXPECT_EQ(decoder.usedData(), bytes.size());
    decoder.stopDecoding();
}

TEST(ZVMp3Format, ATruncatedFileOpensAndAFailingDecoderFailsTheOpening)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cut.mp3");
    expectOpensWhenCut(mp3Format(), path);

    const QString tools = folder.filePath("tools");
    QDir().mkpath(tools);
    writeTool(tools, "mpg123",
              "printf 'MPEG decoder\\n\\nMPEG 1.0 L III cbr128 44100 j-s\\n' >&2; head -c 100000 /dev/zero; "
              "exit 3");
    const ScopedSearchPath search(tools);
    try {
        open(mp3Format(), path);
        ADD_FAILURE() << "opened";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("mpg123 failed with result %d", 3));
    }
}

TEST(ZVMp3Format, ACutFileTellsTheLengthThatItsFirstFrameStates)
{
    QTemporaryDir folder;
    const QString wave = folder.filePath("tone.wav");
    ASSERT_EQ(run("sox", {"-n", "-r", "44100", "-c", "2", wave, "synth", "2", "sine", "440"}).status, 0);
    const auto seconds = [](const QString& path) {
        return run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path})
            .output.trimmed()
            .toDouble();
    };

    // A stream with a Xing header, cut to a third; and whole, for which nothing is said. The length stated
    // is the sound's, without the encoder's delay and padding that the frames also hold.
    const QString xing = folder.filePath("xing.mp3");
    ASSERT_EQ(run("lame", {"--quiet", "-V", "2", wave, xing}).status, 0);
    const SoundFile whole = open(mp3Format(), xing);
    EXPECT_EQ(whole.statedFrames, -1);
    ASSERT_EQ(whole.tracks.at(0)->sound().length(), 2 * 44100);
    writeFile(xing, contentsOf(xing).left(contentsOf(xing).size() / 3));
    const SoundFile cut = open(mp3Format(), xing);
    EXPECT_EQ(cut.statedFrames, 2 * 44100);
    EXPECT_LT(cut.tracks.at(0)->sound().length(), 44100);

    // A first frame of VBRI, as another encoder writes it, that counts 8,498 frames: 222 s, where 2 s are.
    const QString plain = folder.filePath("plain.mp3");
    ASSERT_EQ(run("lame", {"--quiet", "-t", "-b", "128", wave, plain}).status, 0);
    QByteArray stream = contentsOf(plain);
    QByteArray info = stream.left(4);
    info[2] = char(info[2] & ~0x02);
    info += QByteArray(32, '\0') + "VBRI";
    // Version, delay, quality, bytes, frames, and an empty table of contents.
    const auto big = [](quint32 value, int bytes) {
        QByteArray field(bytes, '\0');
        for (int index = 0; index < bytes; ++index)
            field[bytes - 1 - index] = char(value >> (8 * index));
        return field;
    };
    info += big(1, 2) + big(1105, 2) + big(75, 2) + big(8498 * 417, 4) + big(8498, 4) + big(0, 2) + big(1, 2)
            + big(2, 2) + big(1, 2);
    info.resize(417, '\0');
    const QString vbri = folder.filePath("vbri.mp3");
    writeFile(vbri, info + stream);
    ASSERT_NEAR(seconds(vbri), 222, 0.1);
    const SoundFile damaged = open(mp3Format(), vbri);
    EXPECT_EQ(damaged.statedFrames, 8498 * 1152);
    EXPECT_NEAR(double(damaged.tracks.at(0)->sound().length()), 2 * 44100, 4000);
}

TEST(ZVMp3Format, ATagThatClaimsMoreThanTheFileIsNotRewrittenInPlace)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("a.mp3");
    save(mp3Format(), toneOf(20'000), path, {{mp3::tagVersion, "id3v1"}});
    // An ID3v2.3 header that claims 200 MB.
    const QByteArray header("ID3\x03\x00\x00\x5F\x7F\x7F\x7F", 10);
    writeFile(path, header + contentsOf(path));
    const QByteArray before = contentsOf(path);

    mp3::TagLayout layout;
    mp3::readTags(path, &layout);
    EXPECT_TRUE(layout.id3v2Overruns);
    EXPECT_LE(layout.id3v2Bytes, layout.fileBytes);
    EXPECT_FALSE(mp3Format().setMetadata({{meta::title, "New"}}, path, path, ZVProcessing::none()));
    EXPECT_EQ(contentsOf(path), before);
}

TEST(ZVMp3Format, RewritingTagsOnAFullDiskKeepsTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("a.mp3");
    save(mp3Format(), toneOf(88'200), path);
    const QByteArray before = contentsOf(path);
    {
        const FullDisk disk(before.size() / 2);
        EXPECT_THROW(mp3Format().setMetadata({{meta::title, "New"}}, path, path, ZVProcessing::none()),
                     ZVError);
    }
    EXPECT_EQ(contentsOf(path), before);
    EXPECT_EQ(namesIn(folder.path()), QStringList{"a.mp3"});
}

TEST(ZVMp3Format, CancellingASaveEndsTheEncoder)
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    // It never reads, so the samples fill the pipe and the save waits.
    writeTool(folder.path(), "lame", "echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 1000");
    const ScopedSearchPath search(folder.path());
    struct CancelledOnceStarted final : ZVProcessing {
        QString pidFile;
        bool cancelled() const override { return QFile::exists(pidFile) && !contentsOf(pidFile).isEmpty(); }
    } task;
    task.pidFile = pidFile;
    EXPECT_THROW(mp3Format().writeTracks({toneOf(441'000)}, folder.filePath("out.mp3"), {}, task), Cancelled);
    const pid_t pid = contentsOf(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_FALSE(QFile::exists(folder.filePath("out.mp3")));
}

TEST(ZVMp3StreamDecoder, WithoutMpg123ItDoesNotStart)
{
    QTemporaryDir folder;
    const ScopedSearchPath search(folder.path(), true);
    ZVMp3StreamDecoder decoder;
    decoder.feedData(QByteArray(2000, 'x'));
    EXPECT_FALSE(decoder.finaliseStream());
}
