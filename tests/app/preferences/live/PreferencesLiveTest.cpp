#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/preferences/ColorPrefsPanel.h"
#include "app/preferences/GeneralPrefsPanel.h"
#include "app/preferences/SoundPrefsPanel.h"
#include "app/preferences/UnitsPrefsPanel.h"
#include "app/preferences/ZVPreferenceController.h"
#include "app/recording/ZVSoundDeviceController.h"
#include "app/views/ZVSoundView.h"
#include "app/widgets/QWPreferenceWindowController.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/DeviceDescriptions.h"
#include "platform/system/UserDefaults.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

std::optional<int> rowOf(const ZVSoundDeviceController& table, const QString& id)
{
    for (std::size_t row = 0; row < table.devices().size(); ++row)
        if (table.devices()[row].id == id)
            return int(row);
    return std::nullopt;
}

QString unloadable(const QString& sink)
{
    return pactl({"load-module", "module-null-sink", "sink_name=" + sink, "format=float32le", "rate=44100",
                  "channels=2"});
}

Planes tone(Frame frames)
{
    Samples left(std::size_t(frames), 0), right(std::size_t(frames), 0);
    for (Frame frame = 0; frame < frames; ++frame)
        left[std::size_t(frame)] = right[std::size_t(frame)] = 0.5f * std::sin(float(frame) * 0.0627f);
    return {left, right};
}

bool showsText(const QWidget& window, const QString& ending)
{
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && label->text().endsWith(ending))
            return true;
    for (const QLineEdit* field : window.findChildren<QLineEdit*>())
        if (field->isVisible() && field->text().endsWith(ending))
            return true;
    return false;
}

} // namespace

TEST(SoundPane, EachDirectionSelectsItsOwnDefault)
{
    awaitDevice("out.monitor");
    defaults().setValue(setting::outputDeviceSummary, "out");
    defaults().setValue(setting::inputDeviceSummary, "out.monitor");
    ZVSoundPrefsPanel pane;
    pane.mainView();
    EXPECT_EQ(pane.outputDeviceController()->deviceDescription()->id, "out");
    EXPECT_EQ(pane.inputDeviceController()->deviceDescription()->id, "out.monitor");
    defaults().remove(setting::outputDeviceSummary);
    defaults().remove(setting::inputDeviceSummary);
}

TEST(SoundPane, AChosenDeviceOffersItsSettingsUnderItsTable)
{
    awaitDevice("out.monitor");
    defaults().setValue(setting::inputDeviceSummary, "out.monitor");
    ZVSoundPrefsPanel pane;
    QWidget* view = pane.mainView();
    const auto settingsButtons = [&] {
        int count = 0;
        for (const auto* button : view->findChildren<QPushButton*>())
            count += button->text() == localized("Advanced Settings...");
        return count;
    };
    EXPECT_EQ(settingsButtons(), 1);
    const QPointer<QPushButton> button = view->findChildren<QPushButton*>().constLast();

    // A device that comes leaves the chosen one its control, and a sheet that may be open on it.
    const PluggedSink sink("x");
    EXPECT_TRUE(eventually([&] { return rowOf(*pane.inputDeviceController(), "x.monitor").has_value(); }));
    EXPECT_TRUE(button);
    EXPECT_EQ(settingsButtons(), 1);

    // The system's default is whatever device that is at the time, so it has none.
    pane.inputDeviceController()->selectRow(0);
    EXPECT_EQ(settingsButtons(), 0);
    defaults().remove(setting::inputDeviceSummary);
}

TEST(SoundPane, DeviceRowsFollowTheServerWhileShown)
{
    ZVSoundPrefsPanel pane;
    QWidget* view = pane.mainView();
    view->show();
    ZVSoundDeviceController& outputs = *pane.outputDeviceController();
    ZVSoundDeviceController& inputs = *pane.inputDeviceController();
    ASSERT_TRUE(eventually([&] { return rowOf(outputs, "out").has_value(); }));
    EXPECT_EQ(outputs.devices().front().id, "defaultOutput");
    ASSERT_FALSE(rowOf(outputs, "x"));
    int listChanges = 0;
    QObject::connect(&outputs, &ZVSoundDeviceController::changedDeviceList, [&] { ++listChanges; });

    const QString module = unloadable("x");
    ASSERT_TRUE(eventually([&] { return rowOf(outputs, "x").has_value(); }));
    EXPECT_TRUE(eventually([&] { return rowOf(inputs, "x.monitor").has_value(); }));
    EXPECT_EQ(outputs.rowCount(), int(outputs.devices().size()));
    EXPECT_EQ(outputs.item(*rowOf(outputs, "x"), 2)->text(), localized("Virtual"));
    // The choice that the settings hold stays selected.
    EXPECT_EQ(outputs.currentRow(), 0);

    pactl({"unload-module", module});
    EXPECT_TRUE(eventually([&] { return !rowOf(outputs, "x"); }));
    EXPECT_TRUE(eventually([&] { return !rowOf(inputs, "x.monitor"); }));
    EXPECT_GE(listChanges, 2);
}

TEST(Preferences, ChangesReachAnOpenPlayingDocument)
{
    PluggedSink sink("x");
    SinkMonitor other("x");
    ZVSoundDocument::setWindowMaker(
        [](ZVSoundDocument& document) { return std::make_unique<ZVSoundWindowController>(document); });
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf(tone(44100 * 30))}));
    QWidget& window = *document.window();
    document.playSound();
    ASSERT_TRUE(eventually([&] { return document.playPosition() > 4410; }));

    // The output device, chosen in the table: the playing sound moves over.
    ZVSoundPrefsPanel sound;
    sound.mainView()->show();
    ZVSoundDeviceController& outputs = *sound.outputDeviceController();
    ASSERT_TRUE(eventually([&] { return rowOf(outputs, "x").has_value(); }));
    outputs.selectRow(*rowOf(outputs, "x"));
    EXPECT_EQ(defaults().value(setting::outputDevice).toMap().value("UID"), "x");
    EXPECT_EQ(defaults().stringForKey(setting::outputDeviceSummary), "x");
    // The move fades in, and a busy machine may take a while over it.
    EXPECT_TRUE(eventually([&] {
        const Planes heard = other.listen(2205);
        return *std::max_element(heard[0].begin(), heard[0].end()) > 0.45f;
    }));

    // The time format, in the window's own displays.
    ZVUnitsPrefsPanel units;
    units.mainView();
    units.doSetSettings({{"format", "|1:1|.|1/1000:3| s"}, {"unit", 1}});
    EXPECT_TRUE(eventually([&] { return showsText(window, " s"); }));

    // The undo depth: with one step, the older edit can no longer be undone.
    defaults().setValue(setting::undoDepth, 1);
    document.setUndoMetadata({{"ZVTitle", "one"}});
    document.setUndoMetadata({{"ZVTitle", "two"}});
    document.undoManager().undo();
    EXPECT_FALSE(document.undoManager().canUndo());
    EXPECT_TRUE(document.isPlaying());

    document.stopSound();
    defaults().remove(setting::outputDevice);
    defaults().remove(setting::outputDeviceSummary);
    defaults().remove(setting::displayFormat);
    defaults().remove(setting::undoDepth);
    for (ZVDocument* open : std::vector(ZVDocumentController::sharedInstance().documents()))
        open->close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST(ColorPane, APresetRecoloursTheWaveformAtOnce)
{
    ZVSoundView view;
    view.setSound(trackOf(tone(44100))->sharedSound());
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto shows = [&](const QColor& color) {
        const QImage image = view.grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == color)
                    return true;
        return false;
    };
    const QColor contrast("#0B3FA8");
    ASSERT_FALSE(shows(contrast));

    ZVColorPrefsPanel pane;
    const QVariantMap before = pane.settings();
    pane.doSetSettings(pane.factorySettings().at(1).toMap().value("value").toMap());
    EXPECT_TRUE(eventually([&] { return shows(contrast); }));
    pane.doSetSettings(before);
}

TEST(PreferencesWindow, FirstOpensWhollyOnTheScreen)
{
    auto& controller = ZVPreferenceController::sharedInstance();
    controller.addBuiltInPanels();
    for (const QString& key : {QString(ZVPreferenceController::frameKey),
                               QString("ZVWindowPos-") + ZVPreferenceController::autosaveName,
                               QString(ZVPreferenceController::selectedPaneKey)})
        defaults().remove(key);
    controller.showWindow();
    QWPreferenceWindowController& window = *controller.prefsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first pane is a tall one; centred by the size it had before its layout settled, it hung off
    // the bottom of the screen.
    EXPECT_TRUE(eventually([&] {
        return window.frameGeometry().top() > 0
               && window.screen()->availableGeometry().contains(window.frameGeometry());
    })) << window.frameGeometry().top()
        << " " << window.frameGeometry().bottom();
    window.close();
}

TEST(GeneralPane, FollowingThePlayHeadStopsAndStartsInAPlayingWindow)
{
    ZVSoundDocument::setWindowMaker(
        [](ZVSoundDocument& document) { return std::make_unique<ZVSoundWindowController>(document); });
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf(tone(44100 * 30))}));
    auto& window = static_cast<ZVSoundWindowController&>(*document.window());
    window.setZoomLevel(20);
    ZVGeneralPrefsPanel general;
    const auto boxes = general.mainView()->findChildren<QCheckBox*>();
    const auto follow = std::ranges::find(boxes, localized("Follow the play head"), &QCheckBox::text);
    ASSERT_NE(follow, boxes.end());
    ASSERT_TRUE((*follow)->isChecked());

    document.playSound();
    // Following, the window pages on once the play head leaves it.
    ASSERT_TRUE(eventually([&] { return window.offset() > 0; }));
    (*follow)->click();
    EXPECT_FALSE(defaults().boolForKey(setting::displayFollowsPlayback, true));
    const double still = window.offset();
    const Frame from = document.playPosition();
    ASSERT_TRUE(eventually([&] { return document.playPosition() > from + Frame(3 * window.display()); }));
    EXPECT_EQ(window.offset(), still);
    // Back on, it follows once the play head is in view again.
    (*follow)->click();
    window.scrollTo(double(document.playPosition()));
    const double shown = window.offset();
    EXPECT_TRUE(eventually([&] { return window.offset() > shown; }));

    document.stopSound();
    defaults().remove(setting::displayFollowsPlayback);
    for (ZVDocument* open : std::vector(ZVDocumentController::sharedInstance().documents()))
        open->close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST(PreferencesWindow, EscapeClosesItUnlessItMustStayOpen)
{
    for (const bool mayClose : {true, false}) {
        SCOPED_TRACE(mayClose ? "may close" : "must stay");
        auto* window = new QWPreferenceWindowController("ZVEscapeTest");
        window->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QWPreferenceWindowController> alive = window;
        bool asked = false;
        window->setShouldClose([&] {
            asked = true;
            return mayClose;
        });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(eventually([&] { return asked; }));
        EXPECT_EQ(!alive || !alive->isVisible(), mayClose) << mayClose;
        if (alive) {
            alive->setShouldClose({});
            alive->close();
        }
        ASSERT_TRUE(eventually([&] { return !alive; }));
    }
}
