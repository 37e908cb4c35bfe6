#include "ViewsWindow.h"

#include "platform/system/UserDefaults.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QDir>
#include <QTest>

namespace {

/// Pictures go to the folder in KORVANE_SCREENSHOTS, when it is set.
void keep(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    window.grab().save(folder + "/" + name + "@" + scale + "x.png");
}

/// How many pixels of the view are of the waveform's strong blue, in either appearance, on the current
/// track or another: the selection's paler blue does not count.
int inked(QWidget& view)
{
    const QImage image = view.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.blue() - pixel.red() > 80;
        }
    return count;
}

/// Notes of a plucked string: harmonics that die away.
Planes plucked()
{
    Samples samples(44100 * 6, 0.0f);
    const double notes[] = {196, 247, 294, 392, 294, 247};
    for (std::size_t note = 0; note < std::size(notes); ++note)
        for (std::size_t i = 0; i < 44100; ++i) {
            const double t = double(i) / 44100;
            double value = 0;
            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                value += std::sin(2 * M_PI * notes[note] * harmonic * t) / harmonic;
            samples[note * 44100 + i] = float(0.5 * value * std::exp(-4 * t));
        }
    return {samples};
}

class Screenshots : public testing::TestWithParam<bool> {
protected:
    void TearDown() override { useDarkAppearance(false); }
};

} // namespace

TEST_P(Screenshots, SpeechAndThreeTracks)
{
    const bool dark = GetParam();
    useDarkAppearance(dark);
    const QString look = dark ? "dark" : "light";

    const Planes words =
        speech("Korvane Vell shows every track as it sounds, from hours down to single samples.", 2);
    ASSERT_FALSE(words.empty());
    {
        ViewsWindow window({trackOf(words)});
        window.tracks()[0]->metadata().setValueWithoutUndo(trackKey::name, "Speech");
        window.resize(1100, 330);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto length = double(words[0].size());
        window.zoom().scrollTo(0, length / window.content().width());
        window.tracks()[0]->sound().setSelection({Frame(length * 0.3), Frame(length * 0.45), 0xFFFF});
        window.transport().setPlayerPos(Frame(length * 0.62));
        window.row(0).soundView()->setShowPlay(true);
        QTest::qWait(50);
        EXPECT_GT(inked(*window.row(0).soundView()), 2000);
        EXPECT_TRUE(window.row(0).soundView()->usesGpu());
        keep(window, "speech-" + look);
    }

    const Planes tone = plucked();
    Planes noisy = {noise(44100 * 4, 3, 0.3f), noise(44100 * 4, 4, 0.3f)};
    for (auto& plane : noisy)
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] *= float(i) / float(plane.size());
    const TrackPtr third = trackOf(noisy);
    third->setOffset(44100);
    ViewsWindow window({trackOf(words), trackOf(tone), third});
    const char* names[] = {"Voice", "Tone", "Noise"};
    for (std::size_t index = 0; index < 3; ++index)
        window.tracks()[index]->metadata().setValueWithoutUndo(trackKey::name, names[index]);
    window.resize(1100, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.zoom().scrollTo(0, 44100.0 * 6 / window.content().width());
    window.tracks()[0]->sound().setSelection({20000, 60000, 1});
    QTest::qWait(50);
    for (std::size_t index = 0; index < 3; ++index)
        EXPECT_GT(inked(*window.row(index).soundView()), 500) << index;
    keep(window, "three-tracks-" + look);
}

INSTANTIATE_TEST_SUITE_P(Appearances, Screenshots, testing::Values(false, true));
