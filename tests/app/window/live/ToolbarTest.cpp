#include "SoundWindowFixture.h"
#include "app/views/ZVPlaybackController.h"
#include "app/widgets/ZVTapController.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

TEST_F(SoundWindow, TheToolbarShowsTheStoredItemsInTheirOrder)
{
    // The track items are not offered, yet a stored choice shows them.
    const ScopedSetting chosen(
        "ZVSoundDocumentToolbar",
        QStringList{"ZVZoomIn", "ZVNoSuchItem", "ZVToolbarSelectionLength", "ZVDeleteTrack", "ZVAddTrack"});
    ZVSoundWindowController& window = windowFor(1);
    window.document().currentTrack()->sound().setSelection({0, 44100});
    const QList<QAction*> items = window.toolbar()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), localized("Zoom In"));
    auto* length = qobject_cast<QToolButton*>(window.toolbar()->widgetForAction(items[1]));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->text(), ZVSoundUnitManager::sharedInstance().stringForLength(44100, 44100));
    // Deleting the only track would close the window.
    EXPECT_FALSE(items[2]->isEnabled());
    items[3]->trigger();
    EXPECT_EQ(window.document().tracks().size(), 2u);
    // What the item asks once the program waits for input again.
    EXPECT_TRUE(validateCommand(command::deleteTrack, &window).enabled);
}

TEST_F(SoundWindow, PrintingPutsTheTracksOnPaper)
{
    ZVSoundWindowController& window = windowFor(1);
    const QTemporaryDir folder;
    const QString paper = folder.filePath("printed.pdf");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            eventually([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // With no printer about, the dialog prints to the file that its own field names.
        auto* file = dialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(file, nullptr);
        file->setText(paper);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(performCommand(command::printDocument, &window));
    QFile printed(paper);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5) == "%PDF-");
    EXPECT_GT(printed.size(), 1000);
}

TEST_F(SoundWindow, AnItemChosenFromTheToolbarsMenuIsKeptForTheNextWindow)
{
    const ScopedSetting chosen("ZVSoundDocumentToolbar", QStringList{"ZVZoomIn"});
    ZVSoundWindowController& window = windowFor(1);
    chooseFromToolbarMenu(window, localized("Zoom Out"));
    EXPECT_EQ(defaults().value("ZVSoundDocumentToolbar").toStringList(),
              (QStringList{"ZVZoomIn", "ZVZoomOut"}));
    EXPECT_EQ(window.toolbar()->actions().size(), 2);
    window.document().close();

    ZVSoundWindowController& next = windowFor(1);
    ASSERT_EQ(next.toolbar()->actions().size(), 2);
    EXPECT_EQ(next.toolbar()->actions()[1]->text(), localized("Zoom Out"));
}

TEST_F(SoundWindow, TheTransportBarIsShownFromTheToolbarsMenu)
{
    ZVSoundWindowController& window = windowFor(1);
    ASSERT_FALSE(window.transportBar()->isVisible());
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const auto entries = menu->actions();
        const auto entry = std::ranges::find(entries, localized("Transport Bar"), &QAction::text);
        if (entry != entries.end())
            (*entry)->trigger();
        menu->close();
    });
    emit window.toolbar()->customContextMenuRequested({10, 10});
    EXPECT_TRUE(window.transportBar()->isVisible());
}

TEST_F(SoundWindow, TappedTempoBecomesTheTempoOfTheDocumentAndItsTracks)
{
    const ScopedSetting format(setting::displayUnit, 3);
    const ScopedSetting rhythm(setting::defaultRhythm, 90);
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    document.addTrack(trackOf({Samples(100)}));
    auto* field = window.transportBar()->findChild<QDoubleSpinBox*>();
    ASSERT_TRUE(field);
    const auto tempoEverywhere = [&](double bpm) {
        EXPECT_DOUBLE_EQ(field->value(), bpm);
        EXPECT_FLOAT_EQ(window.transport().beats(), float(bpm));
        EXPECT_FLOAT_EQ(float(document.beats()), float(bpm));
        for (const TrackPtr& track : document.tracks())
            EXPECT_FLOAT_EQ(track->beats(), float(bpm));
    };
    // Without a tempo of its own the document counts in the default one, also when that changes.
    tempoEverywhere(90);
    defaults().setValue(setting::defaultRhythm, 150);
    tempoEverywhere(150);

    for (int tap = 0; tap < 5; ++tap)
        window.tapController().tapAt(tap * 600'000);
    tempoEverywhere(100);
    EXPECT_DOUBLE_EQ(document.metadata().value(meta::beats).toDouble(), 100);
    // Typed in, the tempo counts too, decimals and all; and now the document's own, it stays when the
    // default changes.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "60.5");
    QTest::keyClick(field, Qt::Key_Return);
    tempoEverywhere(60.5);
    defaults().setValue(setting::defaultRhythm, 130);
    tempoEverywhere(60.5);
}
