#include "app/window/ZVSoundWindowController.h"

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVTrackView.h"
#include "framework/core/Strings.h"

#include "support/Hand.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QMenu>
#include <QPointer>
#include <QTest>

namespace {

class TrackRows : public testing::Test {
protected:
    TrackRows()
    {
        ZVSoundDocument::setWindowMaker(
            [](ZVSoundDocument& document) { return std::make_unique<ZVSoundWindowController>(document); });
    }
    ~TrackRows() override
    {
        for (ZVDocument* document : std::vector(ZVDocumentController::sharedInstance().documents()))
            document->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }
};

TEST_F(TrackRows, ARowDeletedFromItsOwnMenuGoesOnceTheMenuIsDone)
{
    auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(
        Tracks{trackOf({Samples(4410)}), trackOf({Samples(4410), Samples(4410)})}));
    auto* window = static_cast<ZVSoundWindowController*>(document.window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const TrackPtr second = document.tracks().back();
    const QPointer<ZVTrackView> row = window->viewForTrack(second);
    ASSERT_TRUE(row);

    // The menu belongs to the row, and is still at work when the row's track goes.
    const QPointer<QMenu> menu = row->trackMenu();
    menu->popup(row->mapToGlobal(QPoint(40, 10)));
    ASSERT_TRUE(eventually([&] { return menu->isVisible(); }));
    const auto actions = menu->actions();
    const auto entry = std::ranges::find(actions, localized("Delete Track"), &QAction::text);
    ASSERT_NE(entry, actions.end());
    ASSERT_TRUE((*entry)->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*entry).center());

    EXPECT_EQ(document.tracks().size(), 1u);
    EXPECT_EQ(window->viewForTrack(second), nullptr);
    // Out of sight at once, and destroyed only after the menu's own event is over.
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isHidden());
    EXPECT_TRUE(eventually([&] { return !row && !menu; }));

    // The same with the person's own pointer, whose click once ended the program.
    const QPointer<ZVTrackView> first = window->viewForTrack(document.tracks().front());
    document.addTrack(trackOf({Samples(4410)}));
    const QPointer<QMenu> firstMenu = first->trackMenu();
    firstMenu->popup(first->mapToGlobal(QPoint(40, 10)));
    ASSERT_TRUE(eventually([&] { return firstMenu->isVisible(); }));
    const auto firstEntry = firstMenu->actions().front();
    ASSERT_EQ(firstEntry->text(), localized("Delete Track"));
    Hand hand;
    hand.then(pointerTo(firstMenu->mapToGlobal(firstMenu->actionGeometry(firstEntry).center())))
        .then({"click", "1"});
    EXPECT_TRUE(eventually([&] { return hand.isDone() && !first && !firstMenu; }));
    EXPECT_EQ(document.tracks().size(), 1u);
}

} // namespace
