#include "app/views/ZVScaleView.h"
#include "app/views/ZVWholeSoundView.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include "support/Sounds.h"
#include "support/Testing.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace {

/// A window controller that shows or hides the strip as it is told.
class StripController final : public ZVScrollableController {
public:
    bool wholeViewShown() const override { return shown; }
    void toggleWholeView() override { shown = !shown; }

    bool shown = true;
};

class Overview : public testing::Test {
protected:
    void SetUp() override
    {
        content.resize(1000, 100);
        controller.setContentWidget(&content);
        strip.setController(&controller);
        strip.resize(500, 40);
    }

    /// The strip shown with the track, and its picture then.
    QImage shownWith(const TrackPtr& track)
    {
        strip.addTrack(track);
        strip.show();
        return strip.grab().toImage();
    }

    QWidget content;
    StripController controller;
    ZVWholeSoundView strip;
};

} // namespace

TEST_F(Overview, TooShortHidesTheStripUntilItIsLongEnough)
{
    QSignalSpy tooShort(&strip, &ZVWholeSoundView::tooShort);
    QSignalSpy longEnough(&strip, &ZVWholeSoundView::longEnoughAgain);
    const TrackPtr track = trackOf({Samples(4999, 0.0f)});
    strip.addTrack(track);
    EXPECT_EQ(tooShort.count(), 1);
    EXPECT_FALSE(strip.longEnough());
    EXPECT_FALSE(controller.shown);

    // Moving the track along makes the document long enough, and that is noticed at once.
    track->setOffset(1);
    EXPECT_EQ(longEnough.count(), 1);
    EXPECT_TRUE(strip.longEnough());
    EXPECT_TRUE(controller.shown);

    // A strip that the person hid stays hidden.
    controller.shown = false;
    track->setOffset(0);
    EXPECT_EQ(tooShort.count(), 2);
    track->setOffset(10);
    EXPECT_EQ(longEnough.count(), 2);
    EXPECT_FALSE(controller.shown);
}

TEST_F(Overview, AnEmptyDocumentDividesByNothing)
{
    strip.addTrack(trackOf({Samples{}}));
    EXPECT_EQ(strip.docLength(), 0);
    controller.setLength(0);
    controller.scrollTo(0, 1);
    strip.show();
    strip.repaint();
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(&strip, QPoint(200, 10));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(controller.offset(), 0);
    EXPECT_TRUE(std::isfinite(controller.zoomLevel()));
}

TEST_F(Overview, DraggingMovesAndResizesTheVisibleRange)
{
    strip.addTrack(trackOf({Samples(1'000'000, 0.0f)}));
    controller.setLength(1'000'000);
    controller.scrollTo(0, 100); // 100,000 frames shown, 50 points of the strip
    strip.show();

    // Inside the range it moves, by 2000 frames a point.
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(25, 10));
    QTest::mouseMove(&strip, QPoint(75, 10));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(controller.leftPos(), 100'000);

    // The left edge stops short of the right one.
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(&strip, QPoint(400, 10));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(400, 10));
    EXPECT_NEAR(controller.leftPos(), 200'000 - 500, 1);

    // A new range with Alt, in either direction; back at the press point nothing changes.
    QTest::mousePress(&strip, Qt::LeftButton, Qt::AltModifier, QPoint(300, 10));
    QTest::mouseMove(&strip, QPoint(300, 10), 0);
    EXPECT_NEAR(controller.leftPos(), 200'000 - 500, 1);
    QTest::mouseMove(&strip, QPoint(250, 10));
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::AltModifier, QPoint(250, 10));
    EXPECT_EQ(controller.leftPos(), 500'000);
    EXPECT_NEAR(controller.rightPos(), 600'000, 1);
}

TEST(Ruler, APressHoldsThePlayPosition)
{
    ZVScaleView ruler;
    ruler.resize(800, 24);
    ruler.setZoomLevelAndOffset(100, 0);
    QSignalSpy edited(&ruler, &ZVScaleView::playHeadEdited);
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(edited.takeFirst().at(0).value<Frame>(), 20'000);
    ruler.setPlayHead(30'000);
    EXPECT_EQ(ruler.playHead(), 20'000);
    EXPECT_TRUE(edited.wait(1000));
    EXPECT_EQ(edited.takeFirst().at(0).value<Frame>(), 20'000);
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(200, 20));
    ruler.setPlayHead(30'000);
    EXPECT_EQ(ruler.playHead(), 30'000);
}

TEST(Ruler, SelectionGlyphsFollowAnOffsetTrackAndStayInIt)
{
    ZVScaleView ruler;
    ruler.resize(800, 24);
    ruler.setZoomLevelAndOffset(100, 0);
    const TrackPtr track = trackOf({Samples(40'000, 0.0f)});
    track->setOffset(10'000);
    ruler.setCurrentTrack(track);
    ruler.setSelection(5'000, 20'000);
    QSignalSpy start(&ruler, &ZVScaleView::selectionStartEdited);
    QSignalSpy end(&ruler, &ZVScaleView::selectionEndEdited);

    // The start glyph stands at document frame 15,000: x = 150.
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseMove(&ruler, QPoint(500, 5));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(500, 5));
    ASSERT_FALSE(start.isEmpty());
    EXPECT_EQ(start.last().at(0).value<Frame>(), 20'000);

    // Dragging the end past the sound stops at its length.
    track->setOffset(0);
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseMove(&ruler, QPoint(700, 5));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(700, 5));
    ASSERT_FALSE(end.isEmpty());
    EXPECT_EQ(end.last().at(0).value<Frame>(), 40'000);
}

TEST_F(Overview, MovedGapsAreShownAtOnce)
{
    const TrackPtr track = trackOf({Samples(100'000, 0.5f)});
    const auto gapColumns = [&](const QImage& image) {
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            columns +=
                image.pixelColor(x, image.height() / 2).blue() - image.pixelColor(x, image.height() / 2).red()
                < 60;
        return columns;
    };
    const int before = gapColumns(shownWith(track));
    track->setGaps({Gap{20'000, 30'000}});
    EXPECT_GT(gapColumns(strip.grab().toImage()), before + 100);
}

TEST(Ruler, TicksHangFiveAndSevenPointsFromTheTop)
{
    ZVScaleView ruler;
    ruler.resize(800, 24);
    ruler.setZoomLevelAndOffset(100, 0);
    const QImage image = ruler.grab().toImage();
    // The length of the mark hanging from the top line in each column that carries one, right of the
    // insertion glyph at frame 0; the text begins three points to the right of its tick.
    std::set<int> lengths;
    for (int x = 20; x < image.width(); ++x) {
        const auto differs = [&](int y) {
            return std::abs(image.pixelColor(x, y).lightness() - image.pixelColor(x - 1, y).lightness()) > 20;
        };
        if (!differs(1) || differs(12))
            continue;
        int length = 1;
        while (differs(1 + length))
            ++length;
        lengths.insert(length);
    }
    EXPECT_EQ(lengths, (std::set<int>{5, 7}));
}

TEST_F(Overview, AnEditedSoundIsDrawnAgainWhenItsSumsAreIn)
{
    const TrackPtr loud = trackOf({Samples(100'000, 0.9f)});
    // The colour of the middle of the strip's right half, where the waveform or the shade is.
    const auto inkAt = [](const QImage& image) {
        return image.pixelColor(image.width() * 3 / 4, image.height() / 4);
    };
    const auto inkAtRight = [&] { return inkAt(strip.grab().toImage()); };
    const QColor ink = inkAt(shownWith(loud));

    // The first picture of a track is whole at once; an edit's follows from a worker.
    const TrackPtr quiet = trackOf({Samples(100'000, 0.1f)});
    loud->sound().setData(quiet->sound().data());
    EXPECT_TRUE(eventually([&] { return inkAtRight() != ink; }));
    const QColor edited = inkAtRight();
    loud->sound().setData(trackOf({Samples(100'000, 0.9f)})->sound().data());
    EXPECT_TRUE(eventually([&] { return inkAtRight() == ink; }));
    EXPECT_NE(edited, ink);
}

TEST(Ruler, TimesNeverRunIntoEachOtherAndTheFirstIsNotCutByTheEdge)
{
    const QVariant before = defaults().value(setting::displayFormat);
    defaults().setValue(setting::displayFormat, "|3600:2|:|60:2|:|1:2|.|1/1000:3|");
    // Roughly the widths of 9- and 14-point figures.
    const struct {
        double pointsPerCharacter, zoom, offset;
    } cases[] = {
        {5.5, 100, 0},      {8.5, 100, 0},          {8.5, 1000, 0},
        {8.5, 10, 123'456}, {8.5, 0.05, 470'011.3}, {8.5, 3000, 0},
    };
    for (const auto& [perCharacter, zoom, offset] : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", offset " << offset);
        const auto width = [&](const QString& text) { return perCharacter * double(text.size()); };
        const RulerLayout layout = layOutRuler(offset, zoom, 1500, 44100, 0, width);
        ASSERT_FALSE(layout.labels.empty()) << zoom << " " << offset;
        EXPECT_GE(layout.labels.front().x, 3) << zoom << " " << offset;
        for (std::size_t index = 1; index < layout.labels.size(); ++index)
            EXPECT_GT(layout.labels[index].x,
                      layout.labels[index - 1].x + width(layout.labels[index - 1].text))
                << zoom << " " << offset << " " << layout.labels[index].text.toStdString();
    }
    before.isValid() ? defaults().setValue(setting::displayFormat, before)
                     : defaults().remove(setting::displayFormat);
}
