#include "app/formats/media/ZVAVFormat.h"

#include "app/formats/AVFormatTesting.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QImage>

namespace {

void writeMedia(const ZVAVFormat& format, const Tracks& tracks, const QString& path, const Metadata& metadata)
{
    format.writeTracks(ReadableTracks(tracks.begin(), tracks.end()), path, metadata, ZVProcessing::none());
}

/// Every packet of the selected streams, as ffprobe sees them: times, sizes and a hash of the data.
QByteArray packetsOf(const QString& path, const QString& streams)
{
    return outputOf("ffprobe",
                    {"-v", "error", "-select_streams", streams, "-show_entries",
                     "packet=pts,dts,duration,size,data_hash", "-show_data_hash", "MD5", "-of", "csv", path});
}

/// Has mutagen run the statements on the file's tags `f` and save them.
void addItems(const QString& path, const QString& statements)
{
    outputOf("/usr/bin/python3", {"-c",
                                  QString("import sys\nfrom mutagen.mp4 import MP4, MP4FreeForm\n"
                                          "f = MP4(sys.argv[1])\n%1f.save()\n")
                                      .arg(statements),
                                  path});
}

/// The item of the encoder's priming, as another maker writes it.
constexpr auto primingItem =
    "f['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(b' 00000000 00000400 000001C0 0000000000020000')]\n";

const std::pair<const char*, QString> sixteenTags[] = {
    {meta::title, "Titel é"},     {meta::artist, "Band"},     {meta::album, "Album"},
    {meta::albumArtist, "Many"},  {meta::composer, "Writer"}, {meta::conductor, "Leader"},
    {meta::producer, "Maker"},    {meta::publisher, "House"}, {meta::year, "2024"},
    {meta::track, "3 / 12"},      {meta::genre, "Ambient"},   {meta::comment, "Said"},
    {meta::description, "About"}, {meta::lyrics, "La la"},    {meta::copyright, "Someone"},
    {meta::beats, "120"},
};

} // namespace

TEST(AVFormat, M4aKeepsItsLengthTagsAndCoverForUsAndForOutsideTools)
{
    const Folder folder;
    const QString path = folder.path("song.m4a");
    Metadata metadata;
    for (const auto& [key, value] : sixteenTags)
        metadata.insert(key, value);
    metadata.insert(meta::artwork, pngImage(Qt::darkCyan));
    const Frame frames = 44'100 + 777;
    const auto track = trackOf({sine(int(frames), 440), sine(int(frames), 660)});
    writeMedia(formatNamed("ZVAVFormat-m4a"), {track}, path, metadata);

    // ffmpeg decodes the padding of the last packet too; the stream's duration is the length.
    EXPECT_EQ(probeStream(path, "duration_ts"), QString::number(frames));
    Planes decoded = planesFromFFmpeg(path);
    ASSERT_EQ(decoded.size(), 2u);
    for (auto& plane : decoded)
        plane.resize(std::min(plane.size(), std::size_t(frames)));
    // A lossy codec is near the sound once it has settled; our decoding is the one that ffmpeg makes.
    expectNear(planesOf(*track), decoded);
    EXPECT_EQ(probeStream(path, "codec_name"), "aac");
    EXPECT_EQ(probeTag(path, "title"), "Titel é");

    const QString script = "import mutagen.mp4, sys\n"
                           "t = mutagen.mp4.MP4(sys.argv[1]).tags\n"
                           "print(len([k for k in t.keys() if k != 'covr']), t['\\xa9con'][0], t['trkn'][0],"
                           " t['tmpo'][0], len(t['covr'][0]), t['covr'][0].imageformat,"
                           " t['\\xa9gen'][0])\n";
    // A genre of the ID3 list goes by number; mutagen shows it by name.
    EXPECT_EQ(outputOf("/usr/bin/python3", {"-c", script, path}).trimmed(),
              QString("16 Leader (3, 12) 120 %1 14 Ambient").arg(pngImage(Qt::darkCyan).size()).toUtf8());

    const SoundFile file = readMedia(formatNamed("ZVAVFormat-m4a"), path);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0]->sound().length(), frames);
    expectSameChannels(planesOfTracks(file.tracks), decoded, 1e-6f);
    for (const auto& [key, value] : sixteenTags)
        EXPECT_EQ(file.metadata.value(key).toString(), value) << key;
    EXPECT_EQ(file.metadata.value(meta::artwork).toByteArray(), pngImage(Qt::darkCyan));
    EXPECT_EQ(file.metadata.value(meta::codec).toString(),
              ZVSoundFormat::stringForFormat(codec::named("aac ")));
    EXPECT_GT(file.metadata.value("ZVAVFormat-m4a-Bitrate").toLongLong(), 0);
}

TEST(AVFormat, FilesOfOtherMakersAreAsLongAsFFmpegDecodesThem)
{
    const Folder folder;
    const struct {
        const char* format;
        const char* name;
        const char* arguments;
        // Items that mutagen adds afterwards.
        QString items = {};
    } cases[] = {
        // A variable bit rate, where a length reckoned from the rate falls short.
        {"AAC/ADTS-AudioFile", "vbr.aac", "-f lavfi -i sine=f=440:d=10 -ac 2 -c:a aac -q:a 2 -f adts OUT"},
        {"ZVAVFormat-ac3", "made.ac3", "-f lavfi -i sine=f=440:r=44100:d=3 -ac 2 -c:a ac3 OUT"},
        // Without an edit list nothing says where the priming or the padding lies.
        {"ZVAVFormat-m4a", "bare.m4a", "-f lavfi -i sine=f=440:d=3 -ac 2 -c:a aac -use_editlist 0 OUT"},
        // The item of the encoder's priming, as another maker writes it, among tags.
        {"ZVAVFormat-m4a", "gapless.m4a", "-f lavfi -i sine=f=440:d=3 -ac 2 -c:a aac -use_editlist 0 OUT",
         QString("f['\\xa9nam'] = 'Gapless'; f['\\xa9ART'] = 'Band'\n") + primingItem
             + "f['----:com.apple.iTunes:MOOD'] = [MP4FreeForm(b'calm')]\n"},
    };
    for (const auto& [name, file, arguments, items] : cases) {
        SCOPED_TRACE(testing::Message() << name << " " << file);
        const QString path = folder.path(file);
        makeWith("ffmpeg", arguments, path);
        if (!items.isEmpty())
            addItems(path, items);
        const Planes theirs = planesFromFFmpeg(path);
        const SoundFile ours = readMedia(formatNamed(name), path);
        ASSERT_EQ(ours.tracks.size(), 1u) << file;
        EXPECT_EQ(std::size_t(ours.tracks[0]->sound().length()), theirs.at(0).size()) << file;
        expectSameChannels(planesOfTracks(ours.tracks), theirs, 1e-6f);
    }
}

TEST(AVFormat, ACutFileTellsTheLengthThatItsContainerStates)
{
    const Folder folder;
    // With the index in front, as a file made for streaming has it, a cut download still states its length.
    const QString path = folder.path("cut.m4a");
    makeWith("ffmpeg", ffmpegTone(3) + " -c:a aac -movflags +faststart OUT", path);
    // Whole, with an edit list or without one, whose padding then comes on top: nothing to say.
    const QString bare = folder.path("bare.m4a");
    makeWith("ffmpeg", ffmpegTone(3) + " -c:a aac -use_editlist 0 OUT", bare);
    for (const QString& whole : {path, bare})
        EXPECT_EQ(readMedia(formatNamed("ZVAVFormat-m4a"), whole).statedFrames, -1) << whole.toStdString();

    writeFile(path, contentsOf(path).left(contentsOf(path).size() * 4 / 10));
    const double stated = probeStream(path, "duration").toDouble();
    ASSERT_NEAR(stated, 3, 0.01);
    const SoundFile cut = readMedia(formatNamed("ZVAVFormat-m4a"), path);
    EXPECT_NEAR(double(cut.statedFrames), stated * 44100, 1);
    EXPECT_LT(cut.tracks.at(0)->sound().length(), 2 * 44100);
}

TEST(AVFormat, TheBrandChoosesAmongTheMPEG4FormatsOnlyWhereTheNameDoesNot)
{
    ZVSoundFormatManager manager;
    for (auto& format : ZVAVFormat::all())
        manager.addFormat(std::move(format));
    const Folder folder;
    const struct {
        const char* name;
        const char* brand;
        const char* format;
    } cases[] = {
        {"a.m4a", "mp42", "ZVAVFormat-m4a"}, {"a.mp4", "M4A ", "ZVAVFormat-mp4"},
        {"a.m4r", "M4A ", "ZVAVFormat-m4r"}, {"a.mp3", "M4A ", "ZVAVFormat-m4a"},
        {"a.mp3", "isom", "ZVAVFormat-mp4"}, {"a.wav", "qt  ", "ZVAVFormat-qt"},
        {"a.mp3", "3gp5", "3GP-AudioFile"},  {"a.aac", "M4B ", "ZVAVFormat-m4b"},
    };
    for (const auto& [name, brand, expected] : cases) {
        const QString path = folder.path(name);
        const QByteArray size("\0\0\0\x18", 4);
        writeFile(path, size + "ftyp" + brand + QByteArray(52, '\0'));
        const ZVSoundFormat* found = manager.formatForFile(path);
        EXPECT_EQ(found ? found->formatName() : QString(), QString(expected)) << name << " " << brand;
    }
}

TEST(AVFormat, EachOfferedCodecDecodesInFFmpegToTheSound)
{
    const Folder folder;
    const Frame frames = 10'000;
    // Stored in 24 bits, so that a lossless codec must give them back exactly.
    const auto track = trackOf({sine(int(frames), 440), sine(int(frames), 1000)}, 48000, 3);
    for (const char* name :
         {"ZVAVFormat-m4a", "ZVAVFormat-qt", "ZVAVFormat-mp4", "ZVAVFormat-m4b", "ZVAVFormat-m4r",
          "ZVAVFormat-m4v", "3GP-AudioFile", "3GP2-AudioFile", "AAC/ADTS-AudioFile"}) {
        const ZVAVFormat& format = formatNamed(name);
        for (const CodecID codec : format.codecs()) {
            for (const int depth : {16, 24}) {
                SCOPED_TRACE(std::string(name) + " " + ZVSoundFormat::stringForFormat(codec).toStdString()
                             + " " + std::to_string(depth));
                const QString path =
                    folder.path(QString("%1-%2.%3").arg(codec).arg(depth).arg(format.defaultExtension()));
                writeMedia(format, {track}, path, {{format.codecKey(), codec}, {meta::bitdepth, depth}});
                Planes theirs = planesFromFFmpeg(path);
                ASSERT_EQ(theirs.size(), 2u);
                const bool lossless = codec == codec::named("alac") || codec == codec::linearPCM;
                // A bare AAC stream tells neither the codec's priming nor the sound's length.
                const bool framed = format.row().itemTags;
                if (!framed) {
                    const SoundFile file = readMedia(format, path);
                    EXPECT_GE(file.tracks.at(0)->sound().length(), frames);
                    continue;
                }
                for (auto& plane : theirs)
                    plane.resize(std::min(plane.size(), std::size_t(frames)));
                EXPECT_EQ(probeStream(path, "duration_ts"), QString::number(frames));
                if (lossless)
                    expectSameChannels(planesOf(*track), theirs, depth == 16 ? 1.0f / 32768 : 0);
                else
                    expectNear(planesOf(*track), theirs);
                EXPECT_EQ(readMedia(format, path).tracks.at(0)->sound().length(), frames);
            }
        }
    }
}

TEST(AVFormat, MovieKeepsMarkersExactlyAndItsVideoThroughAnEdit)
{
    const Folder folder;
    const QString made = folder.path("made.mov");
    makeWith("ffmpeg",
             "-f lavfi -i testsrc=size=64x48:rate=10:duration=3 -f lavfi -i sine=f=440:r=44100:d=3 "
             "-c:v mpeg4 -c:a pcm_s16le OUT",
             made);
    const ZVAVFormat& movie = formatNamed("ZVAVFormat-qt");
    SoundFile file = readMedia(movie, made);
    EXPECT_EQ(file.metadata.value(meta::quickTimeMovie).toString(), made);
    // Without a cover, the picture a third of the way in stands for one; the test pattern's colours
    // move with time, so it is compared with ffmpeg's picture of that moment.
    const QImage still = QImage::fromData(file.metadata.value(meta::artwork).toByteArray());
    ASSERT_EQ(still.size(), QSize(64, 48));
    const QString theirs = folder.path("still.png");
    makeWith("ffmpeg", "-ss 1 -i " + made + " -frames:v 1 OUT", theirs);
    const QImage picture = QImage(theirs).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            differing += std::abs(qRed(still.pixel(x, y)) - qRed(picture.pixel(x, y))) > 24
                         || std::abs(qBlue(still.pixel(x, y)) - qBlue(picture.pixel(x, y))) > 24;
    EXPECT_LT(differing, 64 * 48 / 20);

    setMarkers(file.metadata, {{12'345, "First"}, {88'200, "Second é"}});
    // An edit of the sound: another tone in place of the movie's.
    const auto edited = trackOf({sine(3 * 44'100, 660)});
    const QString saved = folder.path("saved.mov");
    writeMedia(movie, {edited}, saved, file.metadata);
    // The still is kept as the cover, shown by ffprobe as a stream after the movie's own.
    EXPECT_EQ(packetsOf(saved, "v:0"), packetsOf(made, "v"));

    const SoundFile reopened = readMedia(movie, saved);
    const Markers expected{{12'345, "First"}, {88'200, "Second é"}};
    EXPECT_EQ(markersIn(reopened.metadata), expected);
    EXPECT_EQ(reopened.tracks.at(0)->sound().length(), 3 * 44'100);
    expectSameChannels(planesOfTracks(reopened.tracks), planesOf(*edited), 1.0f / 32768);
}

TEST(AVFormat, MoviesOfOtherPicturesGiveAStillOrNone)
{
    const Folder folder;
    const struct {
        const char* video;
        bool still;
    } cases[] = {{"-c:v mjpeg -pix_fmt yuvj422p", true},
                 {"-c:v rawvideo -pix_fmt nv12", false},
                 {"-c:v png -pix_fmt rgb24", false},
                 {"-c:v mjpeg -pix_fmt yuvj420p", true}};
    for (const auto& [video, still] : cases) {
        const QString path = folder.path(QString("%1.mov").arg(qHash(QString(video))));
        makeWith(
            "ffmpeg",
            QString("-f lavfi -i testsrc=size=31x17:rate=5:duration=1 -f lavfi -i sine=d=1 %1 -c:a pcm_s16le "
                    "OUT")
                .arg(video),
            path);
        const SoundFile file = readMedia(formatNamed("ZVAVFormat-qt"), path);
        EXPECT_EQ(QImage::fromData(file.metadata.value(meta::artwork).toByteArray()).size(),
                  still ? QSize(31, 17) : QSize(0, 0))
            << video;
    }
}

TEST(AVFormat, AMovieWithACoverShowsItAsOnePictureForTheWholeSound)
{
    const Folder folder;
    const auto track = trackOf({sine(2 * 44'100, 440)});
    const Metadata metadata{{meta::artwork, pngImage(Qt::darkCyan)}};
    for (const char* name : {"ZVAVFormat-qt", "ZVAVFormat-mp4", "ZVAVFormat-m4a"}) {
        SCOPED_TRACE(name);
        const ZVAVFormat& format = formatNamed(name);
        const QString path = folder.path(QString("cover.%1").arg(format.defaultExtension()));
        writeMedia(format, {track}, path, metadata);
        // ffprobe shows the cover item as a stream of its own, after the picture track.
        const QStringList pictures =
            QString(
                outputOf("ffprobe",
                         {"-v", "error", "-select_streams", "v", "-count_packets", "-show_entries",
                          "stream=codec_name,width,height,nb_read_packets,duration", "-of", "csv=p=0", path})
                    .trimmed())
                .split('\n');
        const QImage cover = QImage::fromData(pngImage(Qt::darkCyan));
        const QString item = QString("png,%1,%2").arg(cover.width()).arg(cover.height());
        // Songs keep only the cover item.
        if (QByteArrayView(name) == "ZVAVFormat-m4a") {
            ASSERT_EQ(pictures.size(), 1);
            EXPECT_TRUE(pictures[0].startsWith(item)) << pictures[0].toStdString();
            continue;
        }
        ASSERT_EQ(pictures.size(), 2);
        EXPECT_EQ(pictures[0], QString("mjpeg,%1,%2,2.000000,1").arg(cover.width()).arg(cover.height()));
        EXPECT_TRUE(pictures[1].startsWith(item)) << pictures[1].toStdString();
        const SoundFile file = readMedia(format, path);
        EXPECT_EQ(file.tracks.at(0)->sound().length(), 2 * 44'100);
        EXPECT_EQ(file.metadata.value(meta::artwork).toByteArray(), pngImage(Qt::darkCyan));
    }
}

TEST(AVFormat, ChaptersKeepTheirMomentsWhenTheCodecTakesAnotherRate)
{
    const Folder folder;
    const ZVAVFormat& movie = formatNamed("ZVAVFormat-qt");
    const QString path = folder.path("moved.mov");
    // AAC takes no 50 kHz, so the movie is at 48 kHz.
    Metadata metadata{{movie.codecKey(), codec::named("aac ")}};
    setMarkers(metadata, {{12'500, "A"}, {50'000, "B"}});
    writeMedia(movie, {trackOf({sine(100'000, 440)}, 50'000)}, path, metadata);
    ASSERT_EQ(probeStream(path, "sample_rate"), "48000");
    const Markers atFileRate{{12'000, "A"}, {48'000, "B"}};
    EXPECT_EQ(markersIn(readMedia(movie, path).metadata), atFileRate);

    // The document still holds the sound at its own rate when only its tags are saved again.
    metadata[meta::title] = "Later";
    metadata[meta::originalSampleRate] = 50'000.0;
    ASSERT_TRUE(movie.setMetadata(metadata, path, path, ZVProcessing::none()));
    const SoundFile after = readMedia(movie, path);
    EXPECT_EQ(after.metadata.value(meta::title), "Later");
    EXPECT_EQ(markersIn(after.metadata), atFileRate);
}

TEST(AVFormat, ATagsOnlySaveCopiesThePacketsAsTheyAre)
{
    const Folder folder;
    const QString made = folder.path("made.m4a");
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:r=44100:d=2 -c:a aac -b:a 96k -metadata title=Old OUT", made);
    const ZVAVFormat& format = formatNamed("ZVAVFormat-m4a");
    SoundFile file = readMedia(format, made);
    EXPECT_EQ(file.metadata.value(meta::title), "Old");
    const QByteArray packets = packetsOf(made, "a");
    file.metadata[meta::title] = "New";
    file.metadata[meta::conductor] = "Leader";
    ASSERT_TRUE(format.setMetadata(file.metadata, made, made, ZVProcessing::none()));

    EXPECT_EQ(probeTag(made, "title"), "New");
    EXPECT_EQ(packetsOf(made, "a"), packets);
    const SoundFile reopened = readMedia(format, made);
    EXPECT_EQ(reopened.metadata.value(meta::conductor), "Leader");
    EXPECT_EQ(planesOf(*reopened.tracks.at(0)), planesOf(*file.tracks.at(0)));

    // Where the encoder's priming ends still holds for the same packets.
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:d=2 -c:a aac -use_editlist 0 OUT", made);
    addItems(made, primingItem);
    const Planes theirs = planesFromFFmpeg(made);
    SoundFile gapless = readMedia(format, made);
    gapless.metadata[meta::title] = "New";
    ASSERT_TRUE(format.setMetadata(gapless.metadata, made, made, ZVProcessing::none()));
    EXPECT_EQ(planesFromFFmpeg(made).at(0).size(), theirs.at(0).size());
    EXPECT_EQ(std::size_t(readMedia(format, made).tracks.at(0)->sound().length()), theirs.at(0).size());
}

TEST(AVFormat, LossesNameWhatTheContainerCannotHold)
{
    const auto track = trackOf({ramp(10, 0.1f)});
    Metadata metadata;
    setMarkers(metadata, {{5, "A"}});
    metadata.insert(meta::quickTimeMovie, "/somewhere.mov");
    EXPECT_TRUE(formatNamed("ZVAVFormat-qt").lossesFor({track}, metadata).isEmpty());
    EXPECT_EQ(formatNamed("ZVAVFormat-m4a").lossesFor({track, track}, metadata).size(), 3);
    EXPECT_EQ(formatNamed("ZVAVFormat-mp4").lossesFor({track}, metadata).size(), 1);
    EXPECT_FALSE(formatNamed("ZVAVFormat-ac3").properties().canWrite);
}

TEST(AVFormat, SeveralTracksAreSavedAsTheirMixAndTheWarningSaysSo)
{
    const Folder folder;
    const QString path = folder.path("two.m4a");
    const Tracks tracks{trackOf({ramp(44100, 0.00001f), ramp(44100, -0.00001f)}),
                        trackOf({ramp(44100, 0.00002f), ramp(44100, 0.00001f)})};
    writeMedia(formatNamed("ZVAVFormat-m4a"), tracks, path, {});
    EXPECT_EQ(channelsFromProbe(path), 2);
    for (const char* name : {"ZVAVFormat-m4a", "ZVAVFormat-mp4", "ZVAVFormat-qt"})
        EXPECT_EQ(formatNamed(name).lossesFor(ReadableTracks(tracks.begin(), tracks.end()), {}),
                  QStringList{localized("downmix")})
            << name;
}

TEST(AVFormat, SunFilesHoldTheirSamplesForFFmpegInEachCodec)
{
    const Folder folder;
    const ZVAVFormat& format = formatNamed("NeXT-AudioFile");
    const auto track = trackOf({sine(5000, 440), sine(5000, 220)}, 8000, 2);
    const struct {
        CodecID codec;
        const char* name;
        float tolerance;
    } cases[] = {{codec::linearPCM, "pcm_s16be", 1.0f / 32768},
                 {codec::muLaw, "pcm_mulaw", 0.02f},
                 {codec::aLaw, "pcm_alaw", 0.02f}};
    for (const auto& [codec, name, tolerance] : cases) {
        SCOPED_TRACE(name);
        const QString path = folder.path(QString(name) + ".au");
        writeMedia(format, {track}, path, {{"ZVAFCodecID - NeXT-AudioFile", codec}});
        EXPECT_EQ(probeStream(path, "codec_name"), name);
        expectSameChannels(planesOf(*track), planesFromFFmpeg(path), tolerance);
        const SoundFile file = readMedia(format, path);
        EXPECT_EQ(file.tracks.at(0)->sound().length(), 5000) << name;
        EXPECT_EQ(file.metadata.value("ZVAFCodecID - NeXT-AudioFile").toUInt(), codec) << name;
    }
}

TEST(AVFormat, AC3AndAMRAreReadOnly)
{
    const Folder folder;
    const struct {
        const char* name;
        const char* extension;
        const char* arguments;
        double rate;
    } cases[] = {
        {"ZVAVFormat-ac3", "ac3", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2 -c:a ac3 OUT", 48000},
    };
    for (const auto& [name, extension, arguments, rate] : cases) {
        SCOPED_TRACE(name);
        const QString path = folder.path(QString("made.") + extension);
        makeWith("ffmpeg", arguments, path);
        const ZVAVFormat& format = formatNamed(name);
        EXPECT_FALSE(format.properties().canWrite);
        EXPECT_EQ(format.writer(), nullptr);
        EXPECT_EQ(format.checkSignature(contentsOf(path).left(64)), ZVSoundFormat::Signature::Resembles)
            << name;
        const SoundFile file = readMedia(format, path);
        EXPECT_NEAR(double(file.tracks.at(0)->sound().length()), rate, rate / 10) << name;
    }

    // This system's ffmpeg encodes no AMR: a second of 12.2 kbit/s frames is made by hand.
    const QString amr = folder.path("made.amr");
    QByteArray frames("#!AMR\n");
    for (int frame = 0; frame < 50; ++frame)
        frames += '\x3C' + QByteArray(31, '\0');
    writeFile(amr, frames);
    const ZVAVFormat& format = formatNamed("AMR-AudioFile");
    EXPECT_FALSE(format.properties().canWrite);
    EXPECT_EQ(format.checkSignature(frames.left(64)), ZVSoundFormat::Signature::Matches);
    const SoundFile file = readMedia(format, amr);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0]->sound().length(), 8000);
    EXPECT_EQ(file.tracks[0]->sound().quality().rate, 8000);
    EXPECT_EQ(file.metadata.value(meta::bitdepth), 16);
    expectSameChannels(planesOf(*file.tracks[0]), planesFromFFmpeg(amr), 1e-6f);
}
