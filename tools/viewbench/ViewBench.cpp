// Measures what the waveform view costs: collecting and drawing a 1920-wide view of an hour against a
// minute at several zooms, a moving play head, and an idle window; needs a display. Prints for
// scripts/bench one line a figure: "draw PATH ZOOM MINUTE HOUR" in seconds, with "whole" for the zoom
// that shows all of each; "playhead SECONDS COLLECTIONS" for each move and the collections it caused;
// "idle SECONDS" of processor in two seconds.

#include "app/views/WaveformRenderers.h"
#include "app/views/ZVSoundView.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QTimer>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int viewWidth = 1920;
constexpr int viewHeight = 200;
constexpr int runs = 40;

/// A minute of stereo speech-like noise bursts, and an hour made of sixty of them.
SoundData minuteOfSound()
{
    const ZVSoundQuality quality{44100, 2, 2};
    SoundData data(quality);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.2f);
    constexpr Frame block = 44100;
    std::vector<float> planes(std::size_t(block * 2));
    for (int second = 0; second < 60; ++second) {
        for (Frame i = 0; i < block; ++i) {
            const float envelope = float(0.5 + 0.5 * std::sin(double(i) / 3000.0 + second));
            planes[std::size_t(i)] = noise(random) * envelope;
            planes[std::size_t(block + i)] = noise(random) * envelope * 0.7f;
        }
        data.append(AudioBlock(planes.data(), 2, block, block));
    }
    return data;
}

WaveformGeometry geometryFor(double zoom, double firstFrame, bool gpu)
{
    WaveformGeometry geometry;
    geometry.gpu = gpu;
    geometry.channels = 2;
    geometry.zoom = zoom;
    geometry.firstFrame = firstFrame;
    geometry.pointsWidth = viewWidth;
    geometry.pointsHeight = viewHeight;
    geometry.gridWidth = viewWidth;
    geometry.gridHeight = viewHeight;
    geometry.selection = ZVSoundSelection::caret(0);
    return geometry;
}

/// Seconds for one collection and drawing, the median of several, each at another place.
double collectAndDraw(const SoundData& sound, double zoom, bool gpu, GLWaveformRenderer* renderer)
{
    std::vector<double> times;
    const double span = zoom * viewWidth;
    const double room = std::max(0.0, double(sound.length()) - span);
    QImage image(viewWidth, viewHeight, QImage::Format_RGB32);
    const WaveformLook look{Qt::white, QColor(0x25, 0x63, 0xC9), true};
    for (int run = 0; run < runs; ++run) {
        const WaveformGeometry geometry = geometryFor(zoom, room * run / runs, gpu);
        QElapsedTimer timer;
        timer.start();
        CollectedWaveform values;
        values.block = prepareDisplayBlock(geometry, look.waveform, Qt::lightGray, Qt::cyan, Qt::black);
        const std::atomic<bool> abandoned = false;
        collectWaveform(sound, geometry, values, abandoned);
        if (renderer) {
            renderer->render(values, std::uint64_t(run) + 1, look, {viewWidth, viewHeight});
            QOpenGLContext::currentContext()->functions()->glFinish();
        } else {
            QPainter painter(&image);
            paintWaveform(painter, values, geometry, look);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Runs the event loop, which sleeps while there is nothing to do.
void serveEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    defaults().registerBundleDefaults();

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const SoundData minute = minuteOfSound();

    SoundData hour = minute;
    for (int i = 1; i < 60; ++i)
        hour.append(minute);

    const auto row = [&](const char* path, double zoom, bool gpu, GLWaveformRenderer* renderer) {
        const double one = collectAndDraw(minute, zoom, gpu, renderer);
        const double sixty = collectAndDraw(hour, zoom, gpu, renderer);
        std::printf("draw %s %g %.6f %.6f\n", path, zoom, one, sixty);
    };
    const auto wholeRow = [&](const char* path, bool gpu, GLWaveformRenderer* renderer) {
        const double one = collectAndDraw(minute, double(minute.length()) / viewWidth, gpu, renderer);
        const double sixty = collectAndDraw(hour, double(hour.length()) / viewWidth, gpu, renderer);
        std::printf("draw %s whole %.6f %.6f\n", path, one, sixty);
    };
    for (const double zoom : {1.0, 40.0, 400.0, 441.5, 1300.0})
        row("QPainter", zoom, false, nullptr);
    wholeRow("QPainter", false, nullptr);

    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (context.create() && context.makeCurrent(&surface)) {
        QOpenGLFramebufferObject target(viewWidth, viewHeight);
        target.bind();
        GLWaveformRenderer renderer;
        if (renderer.initialize()) {
            for (const double zoom : {1.0, 40.0, 400.0, 441.5, 1300.0})
                row("OpenGL", zoom, true, &renderer);
            wholeRow("OpenGL", true, &renderer);
        }
        context.doneCurrent();
    }

    // A window with an hour in it.
    auto sound = std::make_shared<ZVSound>(hour);
    ZVSoundView view;
    view.setSound(sound);
    view.resize(viewWidth, viewHeight);
    view.show();
    view.setZoomLevelAndOffset(400, 0);
    view.setShowPlay(true);
    serveEvents(500);
    view.waitForData();
    const auto collected = view.collections();
    QElapsedTimer timer;
    timer.start();
    constexpr int moves = 600;
    for (int move = 1; move <= moves; ++move) {
        view.setPlayHead(Frame(move) * 735);
        view.repaint();
    }
    const double perMove = double(timer.nsecsElapsed()) / 1e9 / moves;
    std::printf("playhead %.6f %llu\n", perMove,
                static_cast<unsigned long long>(view.collections() - collected));

    serveEvents(500);
    const double before = processorSeconds();
    serveEvents(2000);
    const double idle = processorSeconds() - before;
    std::printf("idle %.4f\n", idle);
    return 0;
}
