// Drives the real program as a person would: keys and the mouse on a private desktop, the sound server's
// monitor for what it plays, and ffmpeg for what it saves.

#include "app/formats/OutsideTools.h"
#include "journeys/Journey.h"
#include "support/SoundServer.h"

#include <QTemporaryDir>

#include <algorithm>

TEST(EditorJourney, OpenPlayCutPasteUndoSaveAsAiffAndQuit)
{
    const QTemporaryDir folder;
    const QString original = folder.filePath("sweep.wav");
    const QString saved = folder.filePath("edited.aiff");
    // A sweep repeats nowhere, so a run of its samples can only come from one place.
    outputOf("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", original, "synth", "2", "sine", "200-3000",
                     "vol", "0.5"});
    const Planes source = planesFromFFmpeg(original);
    ASSERT_EQ(source.size(), 2u);

    SinkMonitor monitor;
    Program program(original);
    QString window;
    ASSERT_TRUE(eventually([&] { return !(window = windowNamed("sweep.wav")).isEmpty(); }));
    ASSERT_TRUE(activated(window));
    stillScreen();

    // Space plays it all, and the sink carries the sweep itself.
    key(window, "space");
    const Planes heard = monitor.awaitSound();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_GT(std::ssize(heard[0]), 44100);
    const std::span middle = std::span(source[0]).subspan(40000, 2000);
    EXPECT_NE(std::search(heard[0].begin(), heard[0].end(), middle.begin(), middle.end(),
                          [](float a, float b) { return std::abs(a - b) < 1e-4f; }),
              heard[0].end());

    // Drag across both channels, between their lanes, from a quarter to a half of the width.
    QByteArray before = stillScreen();
    // In the band between the two lanes, where a drag takes both channels: measured from the bottom of a
    // window of the size that a new one gets on this desktop.
    const int height =
        xdotool({"getwindowgeometry", "--shell", window}).section("HEIGHT=", 1).section('\n', 0, 0).toInt();
    const QString between = QString::number(height - 318);
    xdotool({"mousemove", "--window", window, "300", between, "mousedown", "1", "mousemove", "--window",
             window, "450", between, "mousemove", "--window", window, "600", between, "mouseup", "1"});
    ASSERT_TRUE(screenChangesFrom(before));

    for (const char* step : {"ctrl+x", "ctrl+v", "ctrl+z"}) {
        before = stillScreen();
        key(window, step);
        ASSERT_TRUE(screenChangesFrom(before)) << step;
    }

    saveAs(window, saved);
    ASSERT_TRUE(eventually([&] { return !windowNamed("edited.aiff").isEmpty(); }));

    key(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);

    // What is left is the sweep with one run cut out of both channels, the same run, and no other change.
    EXPECT_EQ(probeStream(saved, "codec_name"), "pcm_s16be");
    const Planes edited = planesFromFFmpeg(saved);
    ASSERT_EQ(edited.size(), 2u);
    const auto cut = std::ssize(source[0]) - std::ssize(edited[0]);
    EXPECT_GT(cut, 4410);
    EXPECT_LT(cut, 44100);
    std::vector<std::ptrdiff_t> starts;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const auto& before = source[channel];
        const auto& after = edited[channel];
        const auto start = std::ranges::mismatch(before, after).in1 - before.begin();
        starts.push_back(start);
        EXPECT_GT(start, 4410) << channel;
        // Smart editing fades across the join for up to 10 ms on each side.
        const auto joined = start + 882;
        EXPECT_TRUE(std::equal(after.begin() + joined, after.end(), before.begin() + joined + cut))
            << channel;
    }
    EXPECT_EQ(starts[0], starts[1]);
}
