// Laying music under a voice as a person would: the music pasted to a track of its own, its volume
// envelope drawn down under the voice, and the whole saved as AAC, measured with ffmpeg.

#include "app/formats/OutsideTools.h"
#include "journeys/Journey.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

TEST(MixJourney, MusicUnderAVoiceWithAnEnvelopeSavedAsM4a)
{
    const QTemporaryDir folder;
    const QString voice = folder.filePath("voice.wav");
    const QString music = folder.filePath("music.wav");
    const QString mix = folder.filePath("mix.m4a");
    // A second of silence, a second of voice, and a second and a half of silence again; music all along.
    outputOf("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", voice, "synth", "1", "sawtooth", "180",
                     "vol", "0.5", "pad", "1", "1.5"});
    outputOf("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", music, "synth", "3.5", "sine", "220", "vol",
                     "0.4"});

    Program program(QStringList{music, voice});
    QString musicWindow;
    QString voiceWindow;
    ASSERT_TRUE(eventually([&] { return !(musicWindow = windowNamed("music.wav")).isEmpty(); }));
    ASSERT_TRUE(eventually([&] { return !(voiceWindow = windowNamed("voice.wav")).isEmpty(); }));

    ASSERT_TRUE(activated(musicWindow));
    stillScreen();
    key(musicWindow, "ctrl+a");
    key(musicWindow, "ctrl+c");

    ASSERT_TRUE(activated(voiceWindow));
    key(voiceWindow, "alt+e");
    xdotool({"type", "--delay", "50", "Paste to"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return !windowNamed("voice.wav\\*").isEmpty(); }));
    QByteArray before = stillScreen();
    key(voiceWindow, "alt+v");
    xdotool({"type", "--delay", "50", "Volume"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(screenChangesFrom(before));

    // The music's envelope runs along the middle of the lower track: held at two points around the voice,
    // and pulled down between them.
    const int width = windowSize(voiceWindow, "WIDTH");
    const QString line = QString::number(windowSize(voiceWindow, "HEIGHT") - 154);
    for (const int x : {width * 26 / 100, width * 79 / 100}) {
        before = stillScreen();
        xdotool({"mousemove", "--window", voiceWindow, QString::number(x), line, "click", "1"});
        ASSERT_TRUE(screenChangesFrom(before)) << x;
    }
    const QString middle = QString::number(width * 54 / 100);
    xdotool({"mousemove", "--window", voiceWindow, middle, line, "mousedown", "1", "mousemove", "--window",
             voiceWindow, middle, QString::number(windowSize(voiceWindow, "HEIGHT") - 120), "mousemove",
             "--window", voiceWindow, middle, QString::number(windowSize(voiceWindow, "HEIGHT") - 85),
             "mouseup", "1"});
    stillScreen();

    saveAs(voiceWindow, mix);
    // The format keeps neither the tracks nor the envelope apart: the program says so, and goes on when told.
    QString warning;
    ASSERT_TRUE(eventually([&] {
        warning = xdotool({"search", "--onlyvisible", "--name", "^Korvane Vell$"}).section('\n', 0, 0);
        return !warning.isEmpty();
    }));
    ASSERT_TRUE(activated(warning));
    key(warning, "Return");
    ASSERT_TRUE(eventually([&] { return !windowNamed("mix.m4a").isEmpty(); }));

    EXPECT_EQ(probeStream(mix, "codec_name"), "aac");
    const Planes mixed = planesFromFFmpeg(mix);
    ASSERT_FALSE(mixed.empty());
    EXPECT_NEAR(double(mixed[0].size()) / 44100, 3.5, 0.05);
    // The music alone at first, then the voice over it, and the music drawn down around the voice.
    const double musicAlone = loudness(mixed[0], 0.1, 0.5);
    EXPECT_NEAR(musicAlone, 0.4 / std::sqrt(2), 0.03);
    EXPECT_GT(loudness(mixed[0], 1.2, 1.8), 1.5 * loudness(mixed[0], 2.05, 2.15));
    EXPECT_LT(loudness(mixed[0], 2.05, 2.15), 0.7 * musicAlone);
    EXPECT_NEAR(loudness(mixed[0], 3.1, 3.4), musicAlone, 0.03);
}
