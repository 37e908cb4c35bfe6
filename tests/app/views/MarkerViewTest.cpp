#include "app/views/ZVMarkerView.h"

#include "app/views/MarkerColors.h"
#include "framework/model/ZVMarkerList.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

class MarkerStrip : public testing::Test {
protected:
    void SetUp() override
    {
        owner.markers.addMarker({1000, "A", 2});
        owner.undo.removeAllActions();
        strip.setMarkers(&owner.markers);
        strip.resize(800, 22);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        strip.setZoomLevelAndOffset(10, 0);
    }

    std::vector<Frame> positions() const
    {
        std::vector<Frame> found;
        for (const ZVMarker& marker : owner.markers.markers())
            found.push_back(marker.position);
        return found;
    }

    TestOwner owner;
    ZVMarkerView strip;
};

} // namespace

TEST_F(MarkerStrip, DraggingAFlagIsOneUndoStep)
{
    const int x = int(strip.posToScreen(1000));
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(x, 8));
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&strip, QPoint(x + 10 * step, 8));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(x + 100, 8));
    EXPECT_EQ(positions(), (std::vector<Frame>{2000}));
    owner.undo.undo();
    EXPECT_EQ(positions(), (std::vector<Frame>{1000}));
    EXPECT_FALSE(owner.undo.canUndo());
}

TEST_F(MarkerStrip, OutOfTheStripAndBackInLeavesOneMarker)
{
    const int x = int(strip.posToScreen(1000));
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(x, 8));
    QTest::mouseMove(&strip, QPoint(x + 50, 60));
    QTest::mouseMove(&strip, QPoint(x + 50, 8));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(x + 50, 8));
    EXPECT_EQ(positions(), (std::vector<Frame>{1500}));

    // Out, and let go: gone, and one undo brings it back.
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(x + 50, 8));
    QTest::mouseMove(&strip, QPoint(x + 50, 60));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(x + 50, 60));
    EXPECT_TRUE(positions().empty());
    owner.undo.undo();
    EXPECT_EQ(positions(), (std::vector<Frame>{1500}));
}

TEST(MarkerStripInAWindow, TheFlagsPictureFollowsThePointerOutsideTheStrip)
{
    TestOwner owner;
    owner.markers.addMarker({1000, "A", 2});
    QWidget window;
    window.resize(800, 200);
    auto* strip = new ZVMarkerView(&window);
    strip->setGeometry(0, 0, 800, 22);
    strip->setMarkers(&owner.markers);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    strip->setZoomLevelAndOffset(10, 0);
    const auto pictures = [&] { return window.findChildren<QLabel*>(); };

    const int x = int(strip->posToScreen(1000));
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(x, 8));
    EXPECT_TRUE(pictures().isEmpty());
    QTest::mouseMove(strip, QPoint(x + 50, 100));
    ASSERT_EQ(pictures().size(), 1);
    // Under the pointer, where the flag would be.
    EXPECT_TRUE(pictures().at(0)->geometry().contains(QPoint(x + 50, 100)));
    QTest::mouseMove(strip, QPoint(x + 50, 8));
    EXPECT_TRUE(pictures().isEmpty());
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(x + 50, 8));
    EXPECT_TRUE(pictures().isEmpty());
    EXPECT_EQ(owner.markers.markers().size(), 1u);
}

TEST_F(MarkerStrip, AClickMakesAMarkerToNameAndOneOnAFlagOpensIt)
{
    QSignalSpy edits(&strip, &ZVMarkerView::editMarkerRequested);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(int(strip.posToScreen(5000)), 8));
    EXPECT_EQ(positions(), (std::vector<Frame>{1000, 5001}));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_TRUE(edits[0][1].toBool());

    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(int(strip.posToScreen(1000)), 8));
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[1][0].value<ZVMarker>().position, 1000);
    EXPECT_FALSE(edits[1][1].toBool());
    EXPECT_EQ(positions().size(), 2u);

    // Before the start: at frame 0.
    strip.setZoomLevelAndOffset(10, -1000);
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 8));
    EXPECT_EQ(positions().front(), 0);
}

TEST_F(MarkerStrip, AMarkerAtTheStartShowsItsName)
{
    // Its flag begins left of the strip.
    const QImage unnamed = strip.grab().toImage();
    owner.markers.addMarker({0, "Start", 2});
    const QImage named = strip.grab().toImage();
    const QRect nameArea(int(strip.posToScreen(0)) + 20, 0, 30, strip.height());
    EXPECT_NE(named.copy(nameArea), unnamed.copy(nameArea));
}

TEST_F(MarkerStrip, AMarkerOfAnUnknownColourShowsTheFirstColour)
{
    // A cue sheet's unknown colour name gives an index past the known ones.
    const auto strip = [&](int colorIndex) {
        owner.markers.replaceMarkersWith({{1000, "A", colorIndex}});
        return this->strip.grab().toImage();
    };
    const QImage first = strip(0);
    EXPECT_EQ(strip(ZVMarker::colorCount), first);
    EXPECT_EQ(strip(-1), first);
    EXPECT_NE(strip(ZVMarker::colorCount - 1), first);
}

TEST(MarkerColumns, LookAsEveryMarkerDrawnInTurn)
{
    // Crowded in one colour, crowded in turns of two, sparse, and partly off the picture.
    const struct {
        int count;
        double spacing;
        int colours;
        double start;
    } cases[] = {{3000, 0.1, 1, 0}, {3000, 0.37, 2, 0}, {40, 7.5, 6, 3}, {500, 1, 3, -100}};
    for (const auto& row : cases) {
        // Named apart, since clang 14 cannot capture a structured binding.
        const int count = row.count, colours = row.colours;
        const double spacing = row.spacing, start = row.start;
        Markers markers;
        for (int i = 0; i < count; ++i)
            markers.push_back({Frame(i), "", i / 3 % colours});
        const auto columnOf = [&](const ZVMarker& marker) {
            return std::floor(start + double(marker.position) * spacing);
        };
        const auto colourOf = [](const ZVMarker& marker) { return markerColor(marker.colorIndex); };
        QImage each(300, 20, QImage::Format_ARGB32);
        each.fill(Qt::white);
        {
            QPainter painter(&each);
            for (const ZVMarker& marker : markers)
                painter.fillRect(QRectF(columnOf(marker), 0, 1, 20), colourOf(marker));
        }
        QImage filled(300, 20, QImage::Format_ARGB32);
        filled.fill(Qt::white);
        {
            QPainter painter(&filled);
            fillMarkerColumns(painter, markers, 20, columnOf, colourOf);
        }
        EXPECT_EQ(filled, each) << count << " markers " << spacing << " apart";
    }
}
