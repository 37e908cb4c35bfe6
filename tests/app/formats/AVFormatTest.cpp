#include "OutsideTools.h"
#include "app/formats/MediaSource.h"
#include "app/formats/Mp4Tags.h"
#include "app/formats/ZVAVFormat.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace {

struct Folder {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

const ZVAVFormat& formatNamed(const QString& name)
{
    static const auto formats = ZVAVFormat::all();
    for (const auto& format : formats)
        if (format->formatName() == name)
            return *format;
    throw std::logic_error("no such format");
}

SoundFile readMedia(const ZVAVFormat& format, const QString& path)
{
    return format.reader()->readSoundFromFile(path, ZVProcessing::none());
}

void writeMedia(const ZVAVFormat& format, const Tracks& tracks, const QString& path, const Metadata& metadata)
{
    format.writeTracks(ReadableTracks(tracks.begin(), tracks.end()), path, metadata, ZVProcessing::none());
}

QByteArray pngCover()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Every packet of the selected streams, as ffprobe sees them: times, sizes and a hash of the data.
QByteArray packetsOf(const QString& path, const QString& streams)
{
    return outputOf("ffprobe",
                    {"-v", "error", "-select_streams", streams, "-show_entries",
                     "packet=pts,dts,duration,size,data_hash", "-show_data_hash", "MD5", "-of", "csv", path});
}

/// The largest difference between two sounds of the same shape; infinite where their shapes differ.
float largestDifference(const Planes& ours, const Planes& theirs)
{
    if (ours.size() != theirs.size())
        return INFINITY;
    float largest = 0;
    for (std::size_t channel = 0; channel < ours.size(); ++channel) {
        if (ours[channel].size() != theirs[channel].size())
            return INFINITY;
        for (std::size_t index = 0; index < ours[channel].size(); ++index)
            largest = std::max(largest, std::fabs(ours[channel][index] - theirs[channel][index]));
    }
    return largest;
}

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
    metadata.insert(meta::artwork, pngCover());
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
              QString("16 Leader (3, 12) 120 %1 14 Ambient").arg(pngCover().size()).toUtf8());

    const SoundFile file = readMedia(formatNamed("ZVAVFormat-m4a"), path);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0]->sound().length(), frames);
    expectSameChannels(planesOfTracks(file.tracks), decoded, 1e-6f);
    for (const auto& [key, value] : sixteenTags)
        EXPECT_EQ(file.metadata.value(key).toString(), value) << key;
    EXPECT_EQ(file.metadata.value(meta::artwork).toByteArray(), pngCover());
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
    } cases[] = {
        // A variable bit rate, where a length reckoned from the rate falls short.
        {"AAC/ADTS-AudioFile", "vbr.aac", "-f lavfi -i sine=f=440:d=10 -ac 2 -c:a aac -q:a 2 -f adts OUT"},
        {"ZVAVFormat-ac3", "made.ac3", "-f lavfi -i sine=f=440:r=44100:d=3 -ac 2 -c:a ac3 OUT"},
        // Without an edit list nothing says where the priming or the padding lies.
        {"ZVAVFormat-m4a", "bare.m4a", "-f lavfi -i sine=f=440:d=3 -ac 2 -c:a aac -use_editlist 0 OUT"},
    };
    for (const auto& [name, file, arguments] : cases) {
        const QString path = folder.path(file);
        makeWith("ffmpeg", arguments, path);
        const Planes theirs = planesFromFFmpeg(path);
        const SoundFile ours = readMedia(formatNamed(name), path);
        ASSERT_EQ(ours.tracks.size(), 1u) << file;
        EXPECT_EQ(std::size_t(ours.tracks[0]->sound().length()), theirs.at(0).size()) << file;
        expectSameChannels(planesOfTracks(ours.tracks), theirs, 1e-6f);
    }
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
    const Metadata metadata{{meta::artwork, pngCover()}};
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
        const QImage cover = QImage::fromData(pngCover());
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
        EXPECT_EQ(file.metadata.value(meta::artwork).toByteArray(), pngCover());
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
}

TEST(AVFormat, WiderLayoutsComeInAsStereoWithEachChannelInItsPlace)
{
    const Folder folder;
    const auto peaks = [](const SoundFile& file) {
        const Planes planes = planesOf(*file.tracks.at(0));
        const auto peak = [](const std::vector<float>& plane) {
            return std::ranges::max(plane, {}, [](float sample) { return std::abs(sample); });
        };
        return std::pair{std::abs(peak(planes.at(0))), std::abs(peak(planes.at(1)))};
    };
    // 5.1 is front left, front right, centre, low frequencies, back left, back right.
    const struct {
        const char* pan;
        bool left;
        bool right;
    } cases[] = {
        {"c0=c0", true, false}, {"c5=c0", false, true}, {"c2=c0", true, true}, {"c3=c0", false, false}};
    for (const auto& [pan, left, right] : cases) {
        const QString path = folder.path(QString(pan).replace('=', '_') + ".mov");
        makeWith("ffmpeg",
                 QString("-f lavfi -i sine=f=440:r=48000:d=0.2 -af pan=5.1|%1 -c:a pcm_s16le OUT").arg(pan),
                 path);
        const SoundFile file = readMedia(formatNamed("ZVAVFormat-qt"), path);
        ASSERT_EQ(file.tracks.at(0)->sound().quality().channels, 2) << pan;
        const auto [leftPeak, rightPeak] = peaks(file);
        EXPECT_EQ(leftPeak > 0, left) << pan;
        EXPECT_EQ(rightPeak > 0, right) << pan;
        if (left && right) {
            EXPECT_FLOAT_EQ(leftPeak, rightPeak) << pan;
        }
    }
}

TEST(AVFormat, AllAudioStreamsOfAMovieAreMixedAtTheHighestRate)
{
    const Folder folder;
    const QString path = folder.path("two.mov");
    // A mono tone of two seconds at 44.1 kHz, then a stereo one of 1.5 s at 48 kHz, quieter on the right.
    makeWith("ffmpeg",
             "-f lavfi -i sine=f=440:r=44100:d=2 -f lavfi -i sine=f=1000:r=48000:d=1.5 -filter_complex "
             "[1]pan=stereo|c0=c0|c1=0.5*c0[b] -map 0 -map [b] -c:a:0 pcm_s16le -c:a:1 alac OUT",
             path);
    const ZVAVFormat& movie = formatNamed("ZVAVFormat-qt");
    SoundFile file = readMedia(movie, path);
    ASSERT_EQ(file.tracks.size(), 1u);
    const ZVSound& sound = file.tracks[0]->sound();
    EXPECT_EQ(sound.quality().rate, 48000);
    EXPECT_EQ(sound.quality().channels, 2);
    // As long as the longer stream, which is the first: 88,200 frames at 48 kHz.
    EXPECT_EQ(sound.length(), 96'000);
    // The codec keys describe the last stream.
    EXPECT_EQ(file.metadata.value(movie.codecKey()).toUInt(), codec::named("alac"));
    EXPECT_EQ(file.metadata.value(meta::codec).toString(),
              ZVSoundFormat::stringForFormat(codec::named("alac")));

    // ffmpeg's own mix: the first stream resampled with the same library and copied to both sides, and
    // the sum of the two.
    const Planes theirs = planesFromFFmpeg(
        path,
        {"-filter_complex", "[0:a:0]aresample=48000:resampler=soxr:precision=28,pan=stereo|c0=c0|c1=c0[a];"
                            "[a][0:a:1]amix=inputs=2:normalize=0:duration=longest"},
        2);
    const Planes ours = planesOf(sound);
    EXPECT_LT(largestDifference(ours, theirs), 1e-5f);

    // A save of the tags alone keeps both streams, and places the markers at the rate of the mix.
    const Markers markers{{12'345, "A"}, {90'000, "B"}};
    setMarkers(file.metadata, markers);
    file.metadata[meta::title] = "Both";
    ASSERT_TRUE(movie.setMetadata(file.metadata, path, path, ZVProcessing::none()));
    EXPECT_EQ(outputOf("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                   "stream=sample_rate", "-of", "csv=p=0", path})
                  .trimmed(),
              "44100\n48000");
    const SoundFile reopened = readMedia(movie, path);
    EXPECT_EQ(markersIn(reopened.metadata), markers);
    EXPECT_EQ(planesOf(reopened.tracks.at(0)->sound()), ours);

    // A stream of a codec that nothing here decodes makes the whole file unreadable, not quieter.
    QByteArray unknown = contentsOf(path);
    unknown.replace("alac", "zzzz");
    writeFile(path, unknown);
    try {
        readMedia(movie, path);
        ADD_FAILURE() << "read a file with a stream that cannot be decoded";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), localized("QuickTime cannot open file"));
    }

    // Nor can a small file of a great many streams make its reading costly.
    QString streams = "-f lavfi -i sine=r=8000:d=0.01";
    for (int stream = 0; stream <= mediaSource::Mix::mostStreams; ++stream)
        streams += " -map 0";
    makeWith("ffmpeg", streams + " -c:a pcm_s16le OUT", path);
    EXPECT_THROW(readMedia(movie, path), ZVError);
}

TEST(AVFormat, AWiderAndANarrowerStreamMixByTheirChannelsPlaces)
{
    const Folder folder;
    const QString path = folder.path("surround.mov");
    // 5.1 with a tone in its centre for 0.5 s, and stereo with another on its left for 0.3 s.
    makeWith("ffmpeg",
             "-f lavfi -i sine=f=440:r=48000:d=0.5 -f lavfi -i sine=f=700:r=48000:d=0.3 -filter_complex "
             "[0]pan=5.1|c2=c0[a];[1]pan=stereo|c0=c0[b] -map [a] -map [b] -c:a pcm_s16le OUT",
             path);
    const SoundFile file = readMedia(formatNamed("ZVAVFormat-qt"), path);
    const Planes ours = planesOf(file.tracks.at(0)->sound());
    ASSERT_EQ(ours.size(), 2u);
    ASSERT_EQ(ours[0].size(), 24'000u);

    const Planes surround = planesFromFFmpeg(path, {"-map", "0:a:0"}, 6);
    const Planes stereo = planesFromFFmpeg(path, {"-map", "0:a:1"}, 2);
    // The centre goes to both sides at -3 dB, each side scaled by its share of the five channels.
    const float centre = 0.70710678f / (2 + 0.70710678f);
    for (std::size_t index = 0; index < ours[0].size(); ++index) {
        const float left = index < stereo[0].size() ? stereo[0][index] : 0;
        ASSERT_NEAR(ours[0][index], centre * surround[2][index] + left, 1e-6f) << index;
        ASSERT_NEAR(ours[1][index], centre * surround[2][index], 1e-6f) << index;
    }
}

TEST(AVFormat, AStreamThatBeginsLaterKeepsItsPlaceInTheMixButNoMoreThanTheMixHolds)
{
    const Folder folder;
    const QString path = folder.path("late.mov");
    makeWith("ffmpeg",
             "-f lavfi -i sine=f=440:r=48000:d=1 -itsoffset 0.5 -f lavfi -i sine=f=1000:r=48000:d=1 -map 0 "
             "-map 1 -c:a pcm_s16le OUT",
             path);
    const Planes ours = planesOf(readMedia(formatNamed("ZVAVFormat-qt"), path).tracks.at(0)->sound());
    const Planes early = planesFromFFmpeg(path, {"-map", "0:a:0"}, 1);
    const Planes late = planesFromFFmpeg(path, {"-map", "0:a:1"}, 1);
    ASSERT_EQ(late.at(0).size(), 48'000u);
    Planes expected{std::vector<float>(72'000, 0.0f)};
    for (std::size_t index = 0; index < 72'000; ++index)
        expected[0][index] =
            (index < early[0].size() ? early[0][index] : 0) + (index >= 24'000 ? late[0][index - 24'000] : 0);
    EXPECT_LT(largestDifference(ours, expected), 1e-6f);

    // A file of 200 kB whose first stream claims to last half a day, and whose second begins weeks
    // later.
    QByteArray bytes = contentsOf(path);
    const qsizetype movie = bytes.lastIndexOf("moov");
    const auto setWord = [&](const char* atom, qsizetype offset, int occurrence) {
        qsizetype at = movie;
        for (int index = 0; index <= occurrence; ++index)
            at = bytes.indexOf(atom, at + 1);
        ASSERT_GT(at, movie) << atom;
        for (int byte = 0; byte < 4; ++byte)
            bytes[at + offset + byte] = char(byte == 0 ? 0x7f : 0xff);
    };
    bytes.replace(bytes.indexOf("edts", movie), 4, "free");
    setWord("stts", 16, 0); // the duration of each sample of the first stream
    setWord("mdhd", 20, 0); // the first stream's length
    setWord("elst", 12, 1); // the empty edit before the second stream
    writeFile(path, bytes);
    ASSERT_GT(outputOf("ffprobe", {"-v", "error", "-show_entries", "stream=duration", "-of", "csv=p=0", path})
                  .split('\n')
                  .at(0)
                  .toDouble(),
              40'000);

    const SoundFile file = readMedia(formatNamed("ZVAVFormat-qt"), path);
    // The second stream follows the first, where its silence would have ended the mix.
    EXPECT_EQ(file.tracks.at(0)->sound().length(), 96'000);
}

TEST(AVFormat, MoviesBelow8000HzAreReadAt8000HzAndSoundFilesAtTheirOwnRate)
{
    const Folder folder;
    const QString path = folder.path("low.mov");
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:r=6000:d=1 -c:a pcm_s16le OUT", path);
    const SoundFile file = readMedia(formatNamed("ZVAVFormat-qt"), path);
    const ZVSound& sound = file.tracks.at(0)->sound();
    EXPECT_EQ(sound.quality().rate, 8000);
    EXPECT_EQ(sound.length(), 8000);
    const Planes theirs = planesFromFFmpeg(path, {"-af", "aresample=8000:resampler=soxr:precision=28"}, 1);
    EXPECT_LT(largestDifference(planesOf(sound), theirs), 1e-5f);

    const QString au = folder.path("low.au");
    makeWith("ffmpeg", "-f lavfi -i sine=f=440:r=6000:d=1 -c:a pcm_s16be OUT", au);
    const SoundFile sun = readMedia(formatNamed("NeXT-AudioFile"), au);
    EXPECT_EQ(sun.tracks.at(0)->sound().quality().rate, 6000);
    EXPECT_EQ(sun.tracks.at(0)->sound().length(), 6000);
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

TEST(AVFormat, CoversGoInAsPNGOrJPEG)
{
    const auto coverIn = [](const QByteArray& picture) {
        return mp4Tags::parseItemList(mp4Tags::itemList({{meta::artwork, picture}}))
            .value(meta::artwork)
            .toByteArray();
    };
    EXPECT_EQ(coverIn(pngCover()), pngCover());
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(pngCover()).save(&buffer, "BMP");
    const QByteArray converted = coverIn(bmp);
    EXPECT_TRUE(converted.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(converted).size(), QImage::fromData(pngCover()).size());
    EXPECT_TRUE(coverIn("no picture at all").isEmpty());
}

TEST(AVFormat, DamagedItemListsAreReadWithinTheirBounds)
{
    QByteArray list = mp4Tags::itemList({{meta::title, "Song"}, {meta::track, "7"}});
    EXPECT_EQ(mp4Tags::parseItemList(list).value(meta::title), "Song");
    EXPECT_EQ(mp4Tags::parseItemList(list).value(meta::track), "7");
    // An item that claims more than the list holds ends the reading, and nothing is read past the end.
    list[11] = char(0x7f);
    for (qsizetype cut = 0; cut < list.size(); ++cut)
        mp4Tags::parseItemList(list.left(cut));
    EXPECT_FALSE(mp4Tags::parseItemList(list).contains(meta::title));
}

TEST(AVFormat, TheMovieAtomIsFoundBehindMediaOfAnySize)
{
    const Folder folder;
    const auto atom = [](const char* name, const QByteArray& body) {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(quint32(body.size() + 8), bytes.data());
        return bytes + QByteArray(name, 4) + body;
    };
    // Media with a size of 64 bits, as the muxers write them past 4 GiB.
    QByteArray media = QByteArray::fromHex("000000016d646174") + QByteArray(8, '\0') + QByteArray(100, 'm');
    qToBigEndian<quint64>(quint64(media.size()), media.data() + 8);
    const QByteArray head = atom("ftyp", "M4A \0\0\0\0") + media;
    const QByteArray movie = atom(
        "moov", atom("udta", atom("meta", QByteArray(4, '\0') + mp4Tags::itemList({{meta::title, "T"}}))));
    const QString path = folder.path("made.m4a");
    writeFile(path, head + movie);
    EXPECT_EQ(mp4Tags::read(path).value(meta::title), "T");

    mp4Tags::write(path, {{meta::title, "U"}});
    EXPECT_EQ(mp4Tags::read(path).value(meta::title), "U");
    EXPECT_TRUE(contentsOf(path).startsWith(head));

    // Media that claim more than the file holds end the search; so does a cut anywhere.
    QByteArray damaged = head + movie;
    damaged[24] = char(0x7f);
    writeFile(path, damaged);
    EXPECT_TRUE(mp4Tags::read(path).isEmpty());
    EXPECT_THROW(mp4Tags::write(path, {{meta::title, "V"}}), ZVError);
    for (qsizetype cut = 0; cut < head.size() + movie.size(); cut += 7) {
        writeFile(path, (head + movie).left(cut));
        EXPECT_FALSE(mp4Tags::read(path).contains(meta::title)) << cut;
    }
}

TEST(AVFormat, GenresOfTheID3ListGoByNumberAndOthersByName)
{
    const auto genreItem = [](const char* name, const QByteArray& payload) {
        const auto atom = [](const QByteArray& type, const QByteArray& body) {
            QByteArray size(4, '\0');
            qToBigEndian(quint32(body.size() + 8), size.data());
            return size + type + body;
        };
        const quint32 type = QByteArrayView(name) == "gnre" ? 0 : 1;
        QByteArray header(8, '\0');
        qToBigEndian(type, header.data());
        return atom("ilst", atom(QByteArray(name, 4), atom("data", header + payload)));
    };
    EXPECT_EQ(mp4Tags::itemList({{meta::genre, "Ambient"}}), genreItem("gnre", QByteArray::fromHex("001b")));
    EXPECT_EQ(mp4Tags::itemList({{meta::genre, "Blues"}}), genreItem("gnre", QByteArray::fromHex("0001")));
    const struct {
        const char* name;
        QByteArray payload;
        QString genre;
    } cases[] = {
        {"gnre", QByteArray::fromHex("001b"), "Ambient"}, {"gnre", QByteArray::fromHex("0011"), "Reggae"},
        {"gnre", QByteArray::fromHex("0000"), ""},        {"gnre", QByteArray::fromHex("7fff"), ""},
        {"\xA9gen", "Trip Ostinato", "Trip Ostinato"},
    };
    for (const auto& [name, payload, genre] : cases)
        EXPECT_EQ(mp4Tags::parseItemList(genreItem(name, payload)).value(meta::genre).toString(), genre)
            << payload.toHex().constData();
    const QByteArray named = mp4Tags::itemList({{meta::genre, "Trip Ostinato"}});
    EXPECT_TRUE(named.contains("\xA9gen") && !named.contains("gnre"));
    EXPECT_EQ(mp4Tags::parseItemList(named).value(meta::genre), "Trip Ostinato");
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
