// Mending a click as a person would: select across it, Interpolate from the Effects menu, save, and let
// ffmpeg say what the file holds.

#include "app/formats/OutsideTools.h"
#include "journeys/Journey.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

TEST(RepairJourney, InterpolateMendsAClickInAFloatSound)
{
    const QTemporaryDir folder;
    const QString sine = folder.filePath("sine.wav");
    const QString pulse = folder.filePath("pulse.wav");
    const QString clicked = folder.filePath("clicked.wav");
    const QStringList floating{"-r", "44100", "-c", "1", "-e", "floating-point", "-b", "32"};
    outputOf("sox",
             QStringList{"-n"} + floating + QStringList{sine, "synth", "2", "sine", "300", "vol", "0.3"});
    // Nine frames of 0.9 at the middle, one second in.
    outputOf("sox", QStringList{"-n"} + floating
                        + QStringList{pulse, "synth", "0.0002", "sine", "0", "dcshift", "0.9", "pad", "1",
                                      "0.9998"});
    outputOf("sox",
             QStringList{"-m", "-v", "1", sine, "-v", "1", pulse} + floating.mid(4) + QStringList{clicked});
    const Planes source = planesFromFFmpeg(clicked);
    ASSERT_EQ(source.size(), 1u);
    ASSERT_GT(*std::ranges::max_element(source[0]), 0.9f);

    Program program(clicked);
    QString window;
    ASSERT_TRUE(eventually([&] { return !(window = windowNamed("clicked.wav")).isEmpty(); }));
    ASSERT_TRUE(activated(window));
    QByteArray before = stillScreen();

    // The lane runs from 16 points in to 28 before the right edge; the click stands in its middle. A drag of
    // some 40 ms across it, well inside what Interpolate takes.
    const int middle = (16 + windowSize(window, "WIDTH") - 28) / 2;
    const QString y = QString::number(windowSize(window, "HEIGHT") - 300);
    xdotool({"mousemove", "--window", window, QString::number(middle - 14), y, "mousedown", "1", "mousemove",
             "--window", window, QString::number(middle), y, "mousemove", "--window", window,
             QString::number(middle + 14), y, "mouseup", "1"});
    ASSERT_TRUE(screenChangesFrom(before));

    // The Effects menu by its key, its item by the beginning of its title.
    key(window, "alt+c");
    xdotool({"type", "--delay", "50", "Interp"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return !windowNamed("clicked.wav\\*").isEmpty(); }));

    key(window, "ctrl+s");
    ASSERT_TRUE(eventually([&] { return windowNamed("clicked.wav\\*").isEmpty(); }));
    key(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.process().exitCode(), 0);

    // Still floating point, as long as before, the click gone, and the sine untouched away from it.
    EXPECT_EQ(probeStream(clicked, "codec_name"), "pcm_f32le");
    const Planes mended = planesFromFFmpeg(clicked);
    ASSERT_EQ(mended.size(), 1u);
    ASSERT_EQ(mended[0].size(), source[0].size());
    float loudest = 0;
    float steepest = 0;
    for (std::size_t i = 1; i < mended[0].size(); ++i) {
        loudest = std::max(loudest, std::abs(mended[0][i]));
        steepest = std::max(steepest, std::abs(mended[0][i] - mended[0][i - 1]));
    }
    EXPECT_LT(loudest, 0.31f);
    // A sine of 300 Hz and 0.3 moves at most 0.0128 from one frame to the next.
    EXPECT_LT(steepest, 0.02f);
    EXPECT_TRUE(std::equal(mended[0].begin(), mended[0].begin() + 40000, source[0].begin()));
    EXPECT_TRUE(std::equal(mended[0].begin() + 48200, mended[0].end(), source[0].begin() + 48200));
}
