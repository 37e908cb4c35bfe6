#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/recording/RecordCommands.h"
#include "app/recording/ZVSoundRecordController.h"
#include "app/views/ZVPlaybackController.h"
#include "app/widgets/ZVPopUpButton.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSound.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

Frame firstLoud(const Samples& samples)
{
    const auto found = std::ranges::find_if(samples, [](float sample) { return std::abs(sample) > 0.5f; });
    return found == samples.end() ? -1 : Frame(found - samples.begin());
}

} // namespace

// The output "out" is looped to the input, its monitor.
TEST(RecordToTrack, AClickPlayedAlongLandsWhereItsSourceIs)
{
    const ScopedSetting immediately(setting::recordImmediately, 0);
    const ScopedSetting direct("ZVPlayThroughDirect", false);
    ZVSoundDocument::setWindowMaker(
        [](ZVSoundDocument& document) { return std::make_unique<ZVSoundWindowController>(document); });
    const Frame click = 66'150;
    Samples samples(132'300, 0.0f);
    std::fill_n(samples.begin() + click, 20, 0.9f);
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({samples, samples})}));
    document.currentTrack()->sound().setSelection({0, 0});

    {
        ZVSoundRecordController controller(document, document.mainWindow());
        controller.recordToTrack();
        ASSERT_TRUE(controller.isActive());
        controller.togglePause();
        ASSERT_TRUE(eventually([&] { return controller.recorder().currentLength() > 4 * 44100; }));
        controller.stop();
    }

    ASSERT_EQ(document.tracks().size(), 2u);
    const TrackPtr recorded = document.tracks().back();
    EXPECT_EQ(recorded->offset(), 0);
    const Frame heard = firstLoud(planesOf(*recorded)[0]);
    ASSERT_GE(heard, 0);
    EXPECT_NEAR(double(heard), double(click), 0.010 * 44100);
    // The play head follows the take as it grows, and stays where it ends.
    auto* window = dynamic_cast<ZVSoundWindowController*>(document.mainWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->transport().playerPos(), recorded->offset() + recorded->sound().length());
    document.close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST(RecordButton, AClickRecordsAsChosenLastAndHoldingItOffersTheKinds)
{
    const ScopedSetting immediately(setting::recordImmediately, 0);
    const ScopedSetting kind("ZVRecordType", 2);
    ZVSoundDocument::setWindowMaker([](ZVSoundDocument& document) {
        auto window = std::make_unique<ZVSoundWindowController>(document);
        equipForRecording(*window, document);
        return window;
    });
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(44100)})}));
    auto* window = dynamic_cast<ZVSoundWindowController*>(document.mainWindow());
    ASSERT_TRUE(window);
    window->transportBar()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* button = window->transportBar()->findChild<ZVPopUpButton*>();
    ASSERT_NE(button, nullptr);
    auto* controller = window->findChild<ZVSoundRecordController*>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(eventually([&] { return button->isEnabled(); }));

    // Held still, the menu of kinds opens with the kept one ticked, and nothing is recorded.
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList ticked;
    for (const QAction* item : menu->actions())
        if (item->isChecked())
            ticked << item->text();
    EXPECT_EQ(ticked, QStringList{localized("Record to New Track...")});
    menu->close();
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(controller->isActive());

    // A click records onto a new track, as chosen last.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(controller->isActive());
    controller->togglePause();
    ASSERT_TRUE(eventually([&] { return controller->recorder().currentLength() > 4410; }));
    controller->stop();
    EXPECT_TRUE(eventually([&] { return document.tracks().size() == 2; }));
    document.close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}
