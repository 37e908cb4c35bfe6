#include "app/views/WaveformRenderers.h"

#include "support/Sounds.h"
#include "support/Testing.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include <cmath>
#include <functional>

namespace {

constexpr QSize viewSize(800, 200);
const QColor ground(255, 255, 255);
const QColor ink(0x25, 0x63, 0xC9);

/// Five minutes of silence with one full-scale sample in the middle.
SoundData impulse()
{
    constexpr Frame length = 5 * 60 * 44100;
    Samples samples(length, 0.0f);
    samples[length / 2] = 1.0f;
    return dataOf({samples});
}

WaveformGeometry geometryFor(const SoundData& sound, double zoom, bool gpu)
{
    WaveformGeometry geometry;
    geometry.gpu = gpu;
    geometry.zoom = zoom;
    geometry.pointsWidth = viewSize.width();
    geometry.pointsHeight = viewSize.height();
    geometry.gridWidth = viewSize.width();
    geometry.gridHeight = viewSize.height();
    const Frame middle = sound.length() / 2;
    geometry.firstFrame = double(middle) - viewSize.width() / 2.0 * zoom;
    geometry.gridStatus = 2;
    geometry.selection = ZVSoundSelection::caret(-1'000'000);
    return geometry;
}

CollectedWaveform collect(const SoundData& sound, const WaveformGeometry& geometry)
{
    CollectedWaveform collected;
    collected.block =
        prepareDisplayBlock(geometry, ink, QColor(0xEC, 0xEF, 0xF4), QColor(59, 130, 246, 64), Qt::black);
    const std::atomic<bool> abandoned = false;
    EXPECT_TRUE(collectWaveform(sound, geometry, collected, abandoned));
    return collected;
}

QImage painterPicture(const SoundData& sound, double zoom,
                      const std::function<void(WaveformGeometry&)>& adjust = {}, double pixelRatio = 1)
{
    WaveformGeometry geometry = geometryFor(sound, zoom, false);
    if (adjust)
        adjust(geometry);
    QImage image(viewSize * pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    paintWaveform(painter, collect(sound, geometry), geometry, {ground, ink, false});
    return image;
}

QImage gpuPicture(const SoundData& sound, double zoom,
                  const std::function<void(WaveformGeometry&)>& adjust = {})
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    EXPECT_TRUE(context.create());
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    EXPECT_TRUE(context.makeCurrent(&surface));
    QImage image;
    {
        QOpenGLFramebufferObject target(viewSize);
        target.bind();
        GLWaveformRenderer renderer;
        EXPECT_TRUE(renderer.initialize());
        WaveformGeometry geometry = geometryFor(sound, zoom, true);
        if (adjust)
            adjust(geometry);
        renderer.render(collect(sound, geometry), 1, {ground, ink, false}, viewSize);
        image = target.toImage().convertToFormat(QImage::Format_RGB32);
    }
    context.doneCurrent();
    return image;
}

bool inked(QRgb pixel)
{
    return qBlue(pixel) > 150 && qRed(pixel) < 150;
}

/// How far up the lane's ink reaches in each column: 0 none, 1 to the top.
std::vector<double> reach(const QImage& image)
{
    std::vector<double> heights(std::size_t(image.width()), 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height() / 2; ++y)
            if (inked(image.pixel(x, y))) {
                heights[std::size_t(x)] = 1 - y / (image.height() / 2.0);
                break;
            }
    return heights;
}

} // namespace

TEST(DrawingPaths, OneLoudSampleShowsTheSameOnBothPaths)
{
    ASSERT_TRUE(gpuDrawingAvailable());
    const SoundData sound = impulse();
    for (const double zoom : {400.0, 4000.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const QImage painted = painterPicture(sound, zoom);
        const QImage drawn = gpuPicture(sound, zoom);
        const auto paintedReach = reach(painted);
        const auto drawnReach = reach(drawn);
        const auto peak = [](const std::vector<double>& heights) {
            return std::max_element(heights.begin(), heights.end()) - heights.begin();
        };
        // The sample reaches (nearly) the top of the lane, at the same column in both pictures.
        EXPECT_GT(*std::max_element(paintedReach.begin(), paintedReach.end()), 0.95) << zoom;
        EXPECT_GT(*std::max_element(drawnReach.begin(), drawnReach.end()), 0.95) << zoom;
        EXPECT_NEAR(double(peak(paintedReach)), double(peak(drawnReach)), 2) << zoom;
        // Elsewhere both show the silent line, and the pictures agree nearly everywhere.
        int differing = 0;
        for (int y = 0; y < viewSize.height(); ++y)
            for (int x = 0; x < viewSize.width(); ++x)
                differing += inked(painted.pixel(x, y)) != inked(drawn.pixel(x, y));
        EXPECT_LT(differing, viewSize.width() * 2) << zoom;
    }
}

TEST(DrawingPaths, OnlyTheCurrentTracksSelectionIsFilled)
{
    ASSERT_TRUE(gpuDrawingAvailable());
    const SoundData sound = dataOf({Samples(44100)});
    const auto tinted = [](QRgb pixel) { return qRed(pixel) < 240; };
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current track" : "another track");
        // Points 200 to 400 selected, in the window in front.
        const auto select = [current](WaveformGeometry& geometry) {
            geometry.firstFrame = 0;
            geometry.selection = {2000, 4000};
            geometry.selected = current;
        };
        for (const auto& [drawer, picture] : {std::pair{"QPainter", painterPicture(sound, 10, select)},
                                              std::pair{"OpenGL", gpuPicture(sound, 10, select)}}) {
            SCOPED_TRACE(drawer);
            EXPECT_TRUE(tinted(picture.pixel(200, 30))) << current;
            EXPECT_EQ(tinted(picture.pixel(300, 30)), current) << current;
            EXPECT_FALSE(tinted(picture.pixel(450, 30))) << current;
        }
    }
}

TEST(DrawingPaths, EachColumnOfASummaryReachesItsOwnPeakOnly)
{
    // Loud and quiet by turns, ten columns of each at a time, shown as peaks of 500 frames a column.
    constexpr double zoom = 500;
    Samples samples(std::size_t(viewSize.width() * zoom * 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / std::size_t(10 * zoom)) % 2 == 0 ? 0.9f : 0.2f;
    const std::vector<double> heights = reach(painterPicture(dataOf({samples}), zoom));
    int loud = 0;
    int quiet = 0;
    for (std::size_t x = 2; x + 2 < heights.size(); ++x) {
        if (heights[x] > 0.85 && heights[x] < 0.95)
            ++loud;
        else if (heights[x] > 0.15 && heights[x] < 0.25)
            ++quiet;
        else
            ADD_FAILURE() << "column " << x << " reaches " << heights[x];
    }
    EXPECT_GT(loud, viewSize.width() / 3);
    EXPECT_GT(quiet, viewSize.width() / 3);
}

TEST(DrawingPaths, BarsAtTwiceThePixelsAreRoundedToPixelsNotPoints)
{
    // The line of silence is 1.2 points thick: two pixels at one pixel a point, and of the 2.4 at two
    // pixels a point, two again rather than the two points that rounding to points would give.
    const SoundData silence = dataOf({Samples(5 * 60 * 44100)});
    for (const double zoom : {4000.0, 5.0}) {
        for (const double pixelRatio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", pixel ratio " << pixelRatio);
            const QImage picture = painterPicture(silence, zoom, {}, pixelRatio);
            for (const int x : {10, picture.width() / 2, picture.width() - 10}) {
                int rows = 0;
                for (int y = 0; y < picture.height(); ++y)
                    rows += inked(picture.pixel(x, y));
                EXPECT_EQ(rows, 2) << "column " << x;
            }
        }
    }
}

TEST(DrawingPaths, ASineDrawnFrameByFrameIsOneUnbrokenLine)
{
    // Zoomed in until each frame stands several points from the next.
    Samples samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.3 * std::sin(2 * M_PI * 300 * double(i) / 44100));
    const SoundData sound = dataOf({samples});
    for (const double zoom : {0.5, 0.15, 0.05}) {
        const QImage painted = painterPicture(sound, zoom);
        // The line is never steeper than a few points a column, so no column's ink spans much more.
        int tallest = 0;
        for (int x = 4; x < painted.width() - 4; ++x) {
            int top = -1;
            int bottom = -1;
            for (int y = 0; y < painted.height(); ++y)
                if (inked(painted.pixel(x, y))) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            tallest = std::max(tallest, bottom - top);
        }
        EXPECT_LT(tallest, 8) << zoom;
    }
}

TEST(DrawingPaths, ASteadyToneOfAFewPointsAPeriodCrossesTheCentreInEveryColumn)
{
    ASSERT_TRUE(gpuDrawingAvailable());
    // A second of 440 Hz shown whole in windows of 1280 and 1470 points: about three points a period,
    // so a column around a crest holds no sample near the centre, though the line through it crosses.
    const SoundData sound = dataOf({sine(44100, 440, 44100, 0.8f)});
    const auto notches = [](const QImage& image) {
        int count = 0;
        for (int x = 2; x < image.width() - 2; ++x)
            count += !inked(image.pixel(x, image.height() / 2));
        return count;
    };
    for (const double width : {1280.0, 1470.0}) {
        EXPECT_LT(notches(painterPicture(sound, 44100 / width)), 4) << width;
        EXPECT_LT(notches(gpuPicture(sound, 44100 / width)), 4) << width;
    }
}

TEST(DrawingPaths, EachOfThreeChannelsHasItsOwnShadedLane)
{
    ASSERT_TRUE(gpuDrawingAvailable());
    // Steady levels, so that each lane shows one flat line at its channel's height.
    const std::vector<float> levels{0.25f, 0.5f, 0.75f};
    Planes planes;
    for (const float level : levels)
        planes.push_back(Samples(44100, level));
    const SoundData sound = dataOf(planes);
    const auto shadeOnly = [](WaveformGeometry& geometry) {
        geometry.channels = 3;
        geometry.firstFrame = 0;
        geometry.gridStatus = 1;
    };
    const int lane = viewSize.height() / 3;
    const auto shaded = [](QRgb pixel) { return qRed(pixel) < 240 && !inked(pixel); };
    for (const bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "OpenGL" : "QPainter");
        const QImage picture = gpu ? gpuPicture(sound, 10, shadeOnly) : painterPicture(sound, 10, shadeOnly);
        for (int channel = 0; channel < 3; ++channel) {
            const int top = channel * lane;
            int inkedAt = -1;
            for (int y = top; y < top + lane && inkedAt < 0; ++y)
                if (inked(picture.pixel(400, y)))
                    inkedAt = y;
            const double expected = top + lane / 2.0 * (1 - levels[std::size_t(channel)]);
            EXPECT_NEAR(inkedAt, expected, 2.5) << (gpu ? "gpu" : "painter") << " channel " << channel;
            EXPECT_TRUE(shaded(picture.pixel(400, top + 2)))
                << (gpu ? "gpu" : "painter") << " channel " << channel;
            EXPECT_FALSE(shaded(picture.pixel(400, top + lane - 3)))
                << (gpu ? "gpu" : "painter") << " channel " << channel;
        }
    }
}

TEST(DrawingPaths, TheSelectionOfAWindowBehindIsOutlinedOverTheWaveform)
{
    ASSERT_TRUE(gpuDrawingAvailable());
    // A level line across the lane, which the outline's edges cross.
    const SoundData sound = dataOf({Samples(44100, 0.5f)});
    const auto behind = [](WaveformGeometry& geometry) {
        geometry.firstFrame = 0;
        geometry.selection = {2000, 4000};
        geometry.enabled = false;
    };
    const QColor selection(59, 130, 246);
    for (const auto& [drawer, picture] : {std::pair{"QPainter", painterPicture(sound, 10, behind)},
                                          std::pair{"OpenGL", gpuPicture(sound, 10, behind)}}) {
        SCOPED_TRACE(drawer);
        // Below the outline's top edge.
        int line = 3;
        while (line < viewSize.height() && !inked(picture.pixel(300, line)))
            ++line;
        ASSERT_LT(line, viewSize.height());
        EXPECT_EQ(QColor(picture.pixel(200, line)), selection) << line;
        EXPECT_EQ(QColor(picture.pixel(300, 1)), selection);
    }
}
