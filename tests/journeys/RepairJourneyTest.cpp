// Mending a click as a person would: select across it, Interpolate from the Effects menu, save, and let
// ffmpeg say what the file holds.

#include "app/formats/OutsideTools.h"
#include "journeys/Journey.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

const QStringList floating{"-r", "44100", "-c", "1", "-e", "floating-point", "-b", "32"};

/// Two seconds of a sine of 300 Hz at 0.3, in floating point, with nine frames of 0.9 one second in.
Planes clickedSine(const QTemporaryDir& folder, const QString& clicked)
{
    const QString sine = folder.filePath("sine.wav");
    const QString pulse = folder.filePath("pulse.wav");
    outputOf("sox",
             QStringList{"-n"} + floating + QStringList{sine, "synth", "2", "sine", "300", "vol", "0.3"});
    outputOf("sox", QStringList{"-n"} + floating
                        + QStringList{pulse, "synth", "0.0002", "sine", "0", "dcshift", "0.9", "pad", "1",
                                      "0.9998"});
    outputOf("sox",
             QStringList{"-m", "-v", "1", sine, "-v", "1", pulse} + floating.mid(4) + QStringList{clicked});
    Planes source = planesFromFFmpeg(clicked);
    EXPECT_EQ(source.size(), 1u);
    EXPECT_GT(*std::ranges::max_element(source.at(0)), 0.9f);
    return source;
}

/// Still floating point, as long as before, the click gone, and the sine untouched away from it: no step
/// from one frame to the next is steeper than `steepest`.
void expectMended(const QString& path, const Planes& source, float steepest)
{
    EXPECT_EQ(probeStream(path, "codec_name"), "pcm_f32le");
    const Planes mended = planesFromFFmpeg(path);
    ASSERT_EQ(mended.size(), 1u);
    ASSERT_EQ(mended[0].size(), source[0].size());
    float loudest = 0;
    float steepestStep = 0;
    for (std::size_t i = 1; i < mended[0].size(); ++i) {
        loudest = std::max(loudest, std::abs(mended[0][i]));
        steepestStep = std::max(steepestStep, std::abs(mended[0][i] - mended[0][i - 1]));
    }
    EXPECT_LT(loudest, 0.31f);
    EXPECT_LT(steepestStep, steepest);
    EXPECT_TRUE(std::equal(mended[0].begin(), mended[0].begin() + 40000, source[0].begin()));
    EXPECT_TRUE(std::equal(mended[0].begin() + 48200, mended[0].end(), source[0].begin() + 48200));
}

/// Saves the document in place and quits.
void saveAndQuit(Program& program, const QString& window)
{
    key(window, "ctrl+s");
    ASSERT_TRUE(eventually([&] { return windowNamed("clicked.wav\\*").isEmpty(); }));
    key(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return program.process().state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.process().exitCode(), 0);
}

/// The program, open on a clicked sine.
class RepairJourney : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(eventually([&] { return !(window = windowNamed("clicked.wav")).isEmpty(); }));
        ASSERT_TRUE(activated(window));
    }

    const QTemporaryDir folder;
    const QString clicked = folder.filePath("clicked.wav");
    const Planes source = clickedSine(folder, clicked);
    Program program{clicked};
    QString window;
};

} // namespace

TEST_F(RepairJourney, InterpolateMendsAClickInAFloatSound)
{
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

    saveAndQuit(program, window);

    expectMended(clicked, source, 0.02f);
}

TEST_F(RepairJourney, ThePencilRedrawsAClickInAFloatSound)
{
    QByteArray before = stillScreen();

    // To a millisecond before the click, and in until each frame stands several points apart.
    key(window, "ctrl+g");
    ASSERT_TRUE(eventually([&] { return !windowNamed("Go to").isEmpty(); }));
    xdotool({"type", "00'00''999"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return windowNamed("Go to").isEmpty(); }));
    for (int step = 0; step < 12; ++step) {
        before = stillScreen();
        key(window, "ctrl+plus");
        ASSERT_TRUE(screenChangesFrom(before)) << step;
    }

    // The click now stands some four fifths of the way across; the pencil, held with Super since the window
    // manager takes Alt, draws the sine's rise across it.
    const int width = windowSize(window, "WIDTH");
    const int height = windowSize(window, "HEIGHT");
    QStringList stroke{"mousemove",
                       "--window",
                       window,
                       QString::number(width * 78 / 100),
                       QString::number(height - 280),
                       "keydown",
                       "super",
                       "mousedown",
                       "1"};
    for (int step = 1; step <= 12; ++step)
        stroke << "mousemove"
               << "--window" << window << QString::number(width * 78 / 100 + step * width * 69 / 10000)
               << QString::number(height - 280 - step * 46 / 12);
    stroke << "mouseup"
           << "1"
           << "keyup"
           << "super";
    xdotool(stroke);
    ASSERT_TRUE(eventually([&] { return !windowNamed("clicked.wav\\*").isEmpty(); }));

    saveAndQuit(program, window);
    // Drawn by hand, the line meets the sine in small steps.
    expectMended(clicked, source, 0.1f);
}
