#include "app/formats/media/MediaSource.h"

#include "app/formats/AVFormatTesting.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/Strings.h"
#include "support/Files.h"
#include "support/Testing.h"

namespace {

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

} // namespace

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
        SCOPED_TRACE(pan);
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
