#include "app/window/ZVPalettes.h"

#include "SoundWindowFixture.h"
#include "app/views/ValueTransformers.h"
#include "app/views/ZVPlaybackController.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

TEST_F(SoundWindow, TheMarkersPaletteCountsAtTheRateOfTheDocumentInFront)
{
    auto& document = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(96'000 * 3)}, 96'000)}));
    auto* window = static_cast<ZVSoundWindowController*>(document.window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    document.markers().addMarker({96'000, "one second", 0});
    const auto textFor = [](Frame frames) {
        return ZVSoundUnitManager::sharedInstance().stringForLength(frames, 96'000, 120);
    };

    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(eventually([&] {
        return table->rowCount() == 1 && table->item(0, 1) && table->item(0, 1)->text() == textFor(96'000);
    }));
    table->item(0, 1)->setText(textFor(192'000));
    EXPECT_EQ(document.markers().markers().at(0).position, 192'000);
    palette.hide();
}

TEST_F(SoundWindow, TheMarkersPaletteKeepsTheSelectionOfEachDocument)
{
    ZVSoundWindowController& first = windowFor(1);
    first.document().markers().addMarkers({{1000, "a", 0}, {5000, "b", 0}});
    ZVSoundWindowController& second = windowFor(1);
    second.document().markers().addMarkers({{2000, "c", 0}});
    const ZVSoundSelection secondSelection = second.document().currentTrack()->sound().selection();

    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    const auto showing = [&](const QString& name) {
        return table->rowCount() > 0 && table->item(0, 0) && table->item(0, 0)->text() == name;
    };
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    };
    first.activateWindow();
    ASSERT_TRUE(eventually([&] { return showing("a"); }));
    table->selectRow(1);

    second.activateWindow();
    ASSERT_TRUE(eventually([&] { return showing("c"); }));
    EXPECT_TRUE(selectedRows().isEmpty());
    first.activateWindow();
    ASSERT_TRUE(eventually([&] { return showing("a"); }));
    EXPECT_EQ(selectedRows(), QList<int>{1});
    // Coming back selects nothing anew in the documents.
    EXPECT_EQ(second.document().currentTrack()->sound().selection(), secondSelection);
    palette.hide();
}

TEST_F(SoundWindow, AMarkerAddedInThePaletteStaysSelectedOnceNamed)
{
    ZVSoundWindowController& window = windowFor(1);
    window.document().currentTrack()->sound().setSelection({1000, 3000});
    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(eventually([&] { return table->rowCount() == 0; }));
    auto buttons = palette.findChildren<QPushButton*>();
    QPushButton* plus = *std::ranges::find(buttons, localized("Add Marker"), &QPushButton::toolTip);
    plus->click();
    ASSERT_EQ(table->rowCount(), 1);
    table->item(0, 0)->setText("Verse");
    EXPECT_EQ(window.document().markers().markers(), (Markers{{2000, "Verse", 0}}));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(
        (*std::ranges::find(buttons, localized("Remove Markers"), &QPushButton::toolTip))->isEnabled());
    palette.hide();
}

TEST_F(SoundWindow, TheMarkersPaletteEditsTheMarkerOfEachRowAfterTheListIsResorted)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    ZVMarkerList& list = document.markers();
    const Markers before{{1000, "a", 0}, {5000, "b", 0}};
    list.addMarkers(before);
    document.undoManager().removeAllActions();

    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    const auto nameInRow = [&](int row) {
        return table->rowCount() > row && table->item(row, 0) ? table->item(row, 0)->text() : QString();
    };
    ASSERT_TRUE(eventually([&] { return nameInRow(0) == "a" && nameInRow(1) == "b"; }));

    // Moving "a" past "b" sorts it below; the first row is then "b", and a new name goes to "b".
    table->item(0, 1)->setText(ZVSelectionTransformer::sharedInstance().transformedValue(8820).value());
    ASSERT_TRUE(eventually([&] { return nameInRow(0) == "b" && nameInRow(1) == "a"; }));
    table->item(0, 0)->setText("c");
    EXPECT_EQ(list.markers(), (Markers{{5000, "c", 0}, {8820, "a", 0}}));

    document.undoManager().undo();
    EXPECT_EQ(list.markers(), (Markers{{5000, "b", 0}, {8820, "a", 0}}));
    document.undoManager().undo();
    EXPECT_EQ(list.markers(), before);
    EXPECT_TRUE(eventually([&] { return nameInRow(0) == "a" && nameInRow(1) == "b"; }));
    palette.hide();
}

TEST_F(SoundWindow, TheNavigatorsItemsAreChosenAndOrderedAndKept)
{
    const ScopedSetting chosen("ZVNavigatorToolbar", QVariant());
    ZVSoundWindowController& window = windowFor(1);
    window.activateWindow();
    ZVNavigationPalette& navigator = ZVNavigationPalette::sharedInstance();
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    auto* bar = navigator.findChild<QToolBar*>();
    ASSERT_TRUE(bar);
    // By default the three transport buttons, then the position.
    ASSERT_EQ(bar->actions().size(), 4);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(bar->actions()[1]->icon().isNull());

    const auto choose = [&](QPoint at, const QString& title) {
        QTimer::singleShot(0, [title] {
            ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            const auto entries = menu->actions();
            const auto entry = std::ranges::find(entries, localized(title), &QAction::text);
            ASSERT_NE(entry, entries.end()) << title.toStdString();
            (*entry)->trigger();
            menu->close();
        });
        emit bar->customContextMenuRequested(at);
    };
    choose({2, 2}, "Fast Forward");
    EXPECT_EQ(defaults().value("ZVNavigatorToolbar").toStringList(),
              (QStringList{"ZVGenericNavigation", "ZVGenericPlayPos", "ZVFR"}));
    // The item under the pointer moves.
    const QWidget* forward = bar->widgetForAction(bar->actions().last());
    ASSERT_TRUE(forward);
    ASSERT_TRUE(
        eventually([&] { return forward->isVisible() && bar->actionAt(forward->geometry().center()); }));
    choose(forward->geometry().center(), "Move Left");
    EXPECT_EQ(defaults().value("ZVNavigatorToolbar").toStringList(),
              (QStringList{"ZVGenericNavigation", "ZVFR", "ZVGenericPlayPos"}));
    choose({2, 2}, "Playback Control");
    EXPECT_EQ(defaults().value("ZVNavigatorToolbar").toStringList(),
              (QStringList{"ZVFR", "ZVGenericPlayPos"}));

    // Each button acts on the window in front.
    choose({2, 2}, "Fast Rewind");
    ASSERT_EQ(bar->actions().size(), 3);
    window.transport().setPlayerPos(1000);
    bar->actions().last()->trigger();
    EXPECT_TRUE(eventually([&] { return window.transport().playerPos() == 0; }));
    // Held down, winding repeats.
    auto* rewindButton = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().last()));
    ASSERT_TRUE(rewindButton);
    QSignalSpy wound(bar->actions().last(), &QAction::triggered);
    QTest::mousePress(rewindButton, Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return wound.size() >= 3; }));
    QTest::mouseRelease(rewindButton, Qt::LeftButton);

    choose({2, 2}, "Use Default Set");
    EXPECT_FALSE(defaults().value("ZVNavigatorToolbar").isValid());
    EXPECT_EQ(bar->actions().size(), 4);
    navigator.hide();
}

TEST_F(SoundWindow, APalettePassesKeysOnAndComesBackWhereItWas)
{
    ZVSoundWindowController& window = windowFor(1);
    window.activateWindow();
    ZVNavigationPalette& navigator = ZVNavigationPalette::sharedInstance();
    navigator.togglePalette();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    EXPECT_EQ(navigator.validateToggle().checked, true);
    EXPECT_TRUE(defaults().boolForKey("ZVNavigatorVisible"));
    navigator.move(navigator.pos() + QPoint(40, 30));
    const QPoint place = navigator.pos();

    // Space plays the window in front.
    QTest::keyClick(&navigator, Qt::Key_Space);
    EXPECT_TRUE(eventually([&] { return window.document().isPlaying(); }));
    window.document().stopSound();

    navigator.togglePalette();
    EXPECT_FALSE(navigator.isVisible());
    EXPECT_FALSE(defaults().boolForKey("ZVNavigatorVisible"));
    navigator.togglePalette();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    EXPECT_TRUE(eventually([&] { return navigator.pos() == place; })) << navigator.pos().x();
    navigator.close();
    EXPECT_FALSE(defaults().boolForKey("ZVNavigatorVisible"));
}
