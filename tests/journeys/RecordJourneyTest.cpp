// Recording speech as a person would: the take from the sound server, its silence trimmed, its hiss
// learnt from a quiet part and taken away, normalised, tagged and saved as MP3, then read back with
// ffmpeg, sox and mutagen.

#include "app/formats/OutsideTools.h"
#include "journeys/Journey.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

float peakOf(const std::vector<float>& samples)
{
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

/// A second of hiss alone, then eight bursts of a low tone, a quarter of a second each, over the hiss.
QString noisySpeech(const QTemporaryDir& folder)
{
    const QStringList quality{"-r", "44100", "-c", "2", "-b", "16"};
    const QString hiss = folder.filePath("hiss.wav");
    const QString bursts = folder.filePath("bursts.wav");
    const QString speech = folder.filePath("speech.wav");
    outputOf("sox",
             QStringList{"-n"} + quality + QStringList{hiss, "synth", "4.2", "whitenoise", "vol", "0.03"});
    outputOf("sox", QStringList{"-n"} + quality
                        + QStringList{bursts, "synth", "0.25", "sine", "250", "vol", "0.4", "pad", "0",
                                      "0.15", "repeat", "7", "pad", "1", "0"});
    outputOf("sox",
             QStringList{"-m", "-v", "1", hiss, "-v", "1", bursts} + quality.mid(4) + QStringList{speech});
    return speech;
}

/// A dialog found by its title, confirmed with Return, and gone.
void confirm(const QString& title)
{
    const QString dialog = openedWindow(title);
    key(dialog, "Return");
    EXPECT_TRUE(eventually([&] { return windowNamed(title).isEmpty(); })) << title.toStdString();
}

/// Types a time into the "Go to" dialog that the keys bring up.
void goTo(const QString& window, const QString& keys, const QString& time)
{
    key(window, keys);
    const QString dialog = openedWindow("Go to");
    xdotool({"windowactivate", "--sync", dialog, "type", time});
    key(dialog, "Return");
    ASSERT_TRUE(eventually([&] { return windowNamed("Go to").isEmpty(); }));
}

/// The screen with the Denoising submenu open, as it holds still; the submenu and its menu close again.
QByteArray denoisingMenu(const QString& window)
{
    const QByteArray closed = stillScreen();
    key(window, "alt+c");
    xdotool({"type", "--delay", "50", "Denoising"});
    xdotool({"key", "Right"});
    EXPECT_TRUE(screenChangesFrom(closed));
    const QByteArray open = stillScreen();
    xdotool({"key", "Escape", "Escape"});
    EXPECT_TRUE(screenChangesFrom(open));
    return open;
}

} // namespace

TEST(RecordJourney, SpeechRecordedTrimmedDenoisedNormalisedAndSavedAsATaggedMp3)
{
    const QTemporaryDir folder;
    const QString speech = noisySpeech(folder);
    const QString saved = folder.filePath("speech.mp3");

    Program program(QStringList{});
    const QString window = openedWindow("Untitled");
    stillScreen();

    // The panel slides down over the window and starts recording a moment later; its clock runs from then.
    const QByteArray empty = stillScreen();
    key(window, "ctrl+shift+r");
    ASSERT_TRUE(screenChangesFrom(empty));
    const QByteArray waiting = stillScreen();
    ASSERT_TRUE(eventually([&] { return screen() != waiting; }));
    // The sound server's only input is what its sink plays.
    QProcess player;
    player.start("paplay", {"--device=out", speech});
    ASSERT_TRUE(player.waitForFinished(30'000));
    ASSERT_EQ(player.exitCode(), 0);
    // The panel has the keys.
    key(window, "Return");
    ASSERT_TRUE(eventually([&] { return !windowNamed("Untitled\\*").isEmpty(); }));
    stillScreen();

    // The silence before and after the speech goes; then the hiss alone opens the sound.
    chooseFromMenu(window, "alt+c", "", "Trim");
    confirm("Trim Silence");
    stillScreen();

    // The noise is learnt from most of the first second, and taken from all of it.
    goTo(window, "ctrl+g", "00'00''100");
    goTo(window, "ctrl+shift+g", "00'00''900");
    // Suppress Sampled Noise can be chosen once the sampling has ended, which its item shows.
    const QByteArray unsampled = denoisingMenu(window);
    chooseFromMenu(window, "alt+c", "Denoising", "Sample");
    ASSERT_TRUE(eventually([&] { return denoisingMenu(window) != unsampled; }));
    QByteArray before = stillScreen();
    key(window, "ctrl+a");
    ASSERT_TRUE(screenChangesFrom(before));
    chooseFromMenu(window, "alt+c", "Denoising", "Suppress Sa");
    stillScreen();

    chooseFromMenu(window, "alt+c", "", "Normal");
    confirm("Normalize");
    stillScreen();

    // The tag sheet opens on the title; the artist stands below it.
    key(window, "ctrl+i");
    openedWindow("Tags and Artwork");
    xdotool({"type", "Quiet Words"});
    xdotool({"key", "Return", "Down"});
    xdotool({"type", "Test Speaker"});
    xdotool({"key", "Return", "Return"});
    ASSERT_TRUE(eventually([&] { return windowNamed("Tags and Artwork").isEmpty(); }));

    saveAs(window, saved);
    ASSERT_TRUE(eventually([&] { return !windowNamed("^speech.mp3$").isEmpty(); }));

    EXPECT_EQ(probeStream(saved, "codec_name"), "mp3");
    const QByteArray tagged =
        outputOf("/usr/bin/python3", {"-c",
                                      "import mutagen.mp3, sys\n"
                                      "tags = mutagen.mp3.MP3(sys.argv[1]).tags\n"
                                      "print(tags['TIT2'].text[0]); print(tags['TPE1'].text[0])",
                                      saved});
    EXPECT_EQ(tagged, "Quiet Words\nTest Speaker\n");

    // As long as the speech, the silence recorded around it gone; the hiss far below the bursts, where it
    // stood some 25 dB under them, and the bursts whole; the peak where Normalize puts it, at full scale,
    // give or take what MP3 coding moves it by.
    const Planes source = planesFromFFmpeg(speech);
    const Planes result = planesFromFFmpeg(saved);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_NEAR(double(result[0].size()) / 44100, 4.2, 0.05);
    const double hissBefore = loudness(source[0], 0.1, 0.9) / loudness(source[0], 1.0, 1.25);
    const double hissAfter = loudness(result[0], 0.2, 0.8) / loudness(result[0], 1.45, 1.6);
    EXPECT_LT(20 * std::log10(hissAfter), 20 * std::log10(hissBefore) - 20)
        << hissBefore << " then " << hissAfter;
    EXPECT_NEAR(loudness(result[0], 1.45, 1.6), std::sqrt(0.5), 0.1);
    EXPECT_NEAR(20 * std::log10(std::max(peakOf(result[0]), peakOf(result[1]))), 0, 0.6);
    // sox decodes on its own, and agrees.
    QProcess sox;
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start("sox", {saved, "-n", "stats"});
    ASSERT_TRUE(sox.waitForFinished(30'000));
    const QByteArray stats = sox.readAll();
    const QByteArray peakLine = stats.mid(stats.indexOf("Pk lev dB")).split('\n').value(0);
    EXPECT_NEAR(peakLine.simplified().split(' ').value(3).toDouble(), 0, 0.6) << stats.toStdString();
}
