#include "app/recording/RecorderWindow.h"
#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/document/ZVSoundSaveController.h"
#include "app/formats/BuiltInFormats.h"
#include "app/recording/ZVSoundDeviceController.h"
#include "app/recording/ZVSoundRecorderDocument.h"
#include "app/widgets/QWPreferenceWindowController.h"
#include "framework/formats/ZVSoundFormat.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/ChildProcess.h"
#include "support/AlertAnswerer.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"
#include "support/Typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QWidget* recorderWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QCheckBox*>())
            return widget;
    return nullptr;
}

/// A recorder window that records what the sink "out" plays, the input chosen for as long as it lives.
struct RecorderOnTheMonitor {
    const ScopedSetting input{ZVSoundRecorderDocument::inputDeviceSummaryKey,
                              awaitDevice("out.monitor").deviceType()};
    const QPointer<QWPreferenceWindowController> window = [] {
        showRecorderWindow();
        return qobject_cast<QWPreferenceWindowController*>(recorderWindow());
    }();
};

/// The control that shows that text, or that the accessible name calls so.
template <typename Widget>
Widget* named(QWidget* window, const QString& text)
{
    for (Widget* widget : window->findChildren<Widget*>())
        if (widget->text() == text || widget->accessibleName() == text)
            return widget;
    return nullptr;
}

QString soxi(const QString& option, const QString& path)
{
    ChildProcess tool({.program = findTool("soxi"), .arguments = {option, path}, .pipeOutput = true});
    return QString::fromUtf8(tool.readAll()).trimmed();
}

/// Once the take is stopped, opens it in a window of its own in place of the recorder's, and closes that.
void openTheTakeAndCloseIt(QWidget* window)
{
    auto* open = named<QPushButton>(window, "Open in New Window");
    ASSERT_TRUE(eventually([&] { return open->isEnabled(); }));
    const QPointer<QWidget> recorder = window;
    open->click();
    ASSERT_TRUE(eventually([&] { return !recorder; }));
    for (auto* document : ZVDocumentController::sharedInstance().documents())
        document->close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

} // namespace

TEST(RecorderWindow, StopsAtTheMomentSetThenSavesInTheChosenFormatOrOpensTheTake)
{
    loadBuiltInFormats();
    const ScopedSetting input(ZVSoundRecorderDocument::inputDeviceSummaryKey,
                              awaitDevice("out.monitor").deviceType());
    const ScopedSetting quality(ZVSoundRecorderDocument::qualityKey,
                                ZVSoundQuality{44100, 2, 2}.dictionary());
    // A favourite folder, chosen in the window's pop-up, is where Save As... starts.
    const QTemporaryDir chosen;
    const ScopedSetting favourites("ZVLocationsList", QStringList{chosen.path()});
    showRecorderWindow();
    QWidget* window = recorderWindow();
    ASSERT_TRUE(window);
    QComboBox* location = nullptr;
    for (auto* each : window->findChildren<QComboBox*>())
        if (each->accessibleName() == "Location")
            location = each;
    ASSERT_TRUE(location);
    const int favourite = location->findText(QFileInfo(chosen.path()).fileName());
    ASSERT_GE(favourite, 0);
    location->setCurrentIndex(favourite);
    emit location->activated(favourite);
    auto* stopAt = named<QCheckBox>(window, "Stop at");
    auto* record = named<QPushButton>(window, "Record");
    auto* saveAs = named<QPushButton>(window, "Save As...");
    ASSERT_TRUE(stopAt && record && saveAs);
    QDateTimeEdit* moment = nullptr;
    for (auto* each : window->findChildren<QDateTimeEdit*>())
        if (each->accessibleName() == "Stop at")
            moment = each;
    ASSERT_TRUE(moment);
    EXPECT_FALSE(saveAs->isEnabled());

    const Playing playing("out", {sine(10 * 44100, 440), sine(10 * 44100, 440)});
    moment->setDateTime(QDateTime::currentDateTime().addMSecs(1500));
    stopAt->click();
    record->click();
    EXPECT_EQ(record->text(), "Pause");
    // It stops by itself, and the moment is no longer armed.
    ASSERT_TRUE(eventually([&] { return record->text() == "Record" && saveAs->isEnabled(); }));
    EXPECT_FALSE(stopAt->isChecked());

    // The panel of every save, with its formats, starting from AIFF.
    const QTemporaryDir folder;
    const QString path = folder.filePath("take.aif");
    QString offered, startedIn;
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel)
            return;
        startedIn = panel->directory().canonicalPath();
        if (const auto* accessory = panel->findChild<ZVSoundSaveController*>();
            accessory && accessory->format())
            offered = accessory->format()->formatName();
        panel->selectFile(path);
        QMetaObject::invokeMethod(panel, "accept");
    });
    saveAs->click();
    EXPECT_EQ(offered, ZVSoundFormatManager::sharedInstance().formatForExtension("aif")->formatName());
    EXPECT_EQ(startedIn, QDir(chosen.path()).canonicalPath());
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(path) && !soxi("-s", path).isEmpty(); }));
    EXPECT_EQ(soxi("-t", path), "aiff");
    const double seconds = soxi("-D", path).toDouble();
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 1.6);

    // Opened, the take has a window of its own in place of the recorder's.
    const QPointer<QWidget> recorder = window;
    named<QPushButton>(window, "Open in New Window")->click();
    ASSERT_TRUE(eventually([&] { return !recorder; }));
    const auto documents = ZVDocumentController::sharedInstance().documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_NEAR(double(dynamic_cast<ZVSoundDocument&>(*documents.front()).length()) / 44100, seconds, 0.01);
    documents.front()->close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST(RecorderWindow, ATakeThatAMomentStartsShowsTheRecordPaneWithPlayThroughAtHand)
{
    const RecorderOnTheMonitor monitored;
    QWPreferenceWindowController* window = monitored.window;
    ASSERT_TRUE(window);
    auto* startAt = named<QCheckBox>(window, "Start at");
    auto* record = named<QPushButton>(window, "Record");
    QDateTimeEdit* moment = named<QDateTimeEdit>(window, "Start at");
    ASSERT_TRUE(startAt && record && moment);

    ASSERT_TRUE(window->selectPaneWithIdentifier("ZVRecorder-CSource"));
    moment->setDateTime(QDateTime::currentDateTime().addMSecs(300));
    startAt->click();
    ASSERT_TRUE(eventually([&] { return record->text() == "Pause"; }));
    EXPECT_EQ(window->activeIdentifier(), QString("ZVRecorder-ARecord"));
    EXPECT_TRUE(named<QCheckBox>(window, "Play through")->isEnabled());

    named<QPushButton>(window, "Stop")->click();
    openTheTakeAndCloseIt(window);
}

TEST(RecorderWindow, AnInputRefusedForTheUnsavedTakeStaysShownAsChosen)
{
    const RecorderOnTheMonitor monitored;
    QWPreferenceWindowController* window = monitored.window;
    ASSERT_TRUE(window);
    auto* record = named<QPushButton>(window, "Record");
    auto* open = named<QPushButton>(window, "Open in New Window");
    record->click();
    named<QPushButton>(window, "Stop")->click();
    ASSERT_TRUE(eventually([&] { return open->isEnabled(); }));

    ASSERT_TRUE(window->selectPaneWithIdentifier("ZVRecorder-CSource"));
    auto* table = window->findChild<ZVSoundDeviceController*>();
    ASSERT_TRUE(table && !table->selectedItems().isEmpty());
    const int shown = table->selectedItems().first()->row();
    ASSERT_GE(table->rowCount(), 2);
    AlertAnswerer answers({"No"});
    table->selectRow(shown == 0 ? 1 : 0);
    EXPECT_EQ(answers.messages(), QStringList{"The recording has not been saved."});
    ASSERT_FALSE(table->selectedItems().isEmpty());
    EXPECT_EQ(table->selectedItems().first()->row(), shown);

    openTheTakeAndCloseIt(window);
}

TEST(RecorderWindow, QuittingStopsTheTakeAndAsksBeforeGivingItUp)
{
    const RecorderOnTheMonitor monitored;
    const QPointer<QWidget> window = monitored.window.data();
    ASSERT_TRUE(window);
    auto* record = named<QPushButton>(window, "Record");
    auto* open = named<QPushButton>(window, "Open in New Window");
    record->click();
    ASSERT_EQ(record->text(), "Pause");

    // Kept: the quit is off, and the take stopped is there to save.
    {
        AlertAnswerer answers({"No"});
        EXPECT_FALSE(closeRecorderWindows());
        EXPECT_EQ(answers.messages(), QStringList{"The recording has not been saved."});
    }
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(record->text(), "Record");
    EXPECT_TRUE(eventually([&] { return open->isEnabled(); }));

    AlertAnswerer answers({"Yes"});
    EXPECT_TRUE(closeRecorderWindows());
    EXPECT_EQ(answers.messages(), QStringList{"The recording has not been saved."});
    EXPECT_TRUE(eventually([&] { return !window; }));
}

TEST(RecorderWindow, TheHeldPeaksStartAgainForANewInputAndANewTake)
{
    const RecorderOnTheMonitor monitored;
    QWPreferenceWindowController* window = monitored.window;
    ASSERT_TRUE(window);
    const auto peaks = [&] {
        QStringList texts;
        for (auto* button : window->findChildren<QPushButton*>())
            if (button->accessibleName() == "Peak")
                texts << button->text();
        return texts;
    };
    const QStringList unset{"--", "--"};
    const auto hold = [&] {
        const Playing playing("out", {sine(44100, 440), sine(44100, 440)});
        return eventually([&] { return peaks().size() == 2 && !peaks().contains("--"); });
    };

    ASSERT_TRUE(hold());
    auto* record = named<QPushButton>(window, "Record");
    record->click();
    EXPECT_EQ(peaks(), unset);
    named<QPushButton>(window, "Stop")->click();
    ASSERT_TRUE(eventually([&] { return named<QPushButton>(window, "Open in New Window")->isEnabled(); }));

    ASSERT_TRUE(hold());
    ASSERT_TRUE(window->selectPaneWithIdentifier("ZVRecorder-CSource"));
    auto* table = window->findChild<ZVSoundDeviceController*>();
    ASSERT_TRUE(table && !table->selectedItems().isEmpty() && table->rowCount() >= 2);
    const int shown = table->selectedItems().first()->row();
    AlertAnswerer answers({"Yes"});
    table->selectRow(shown == 0 ? 1 : 0);
    EXPECT_EQ(answers.messages(), QStringList{"The recording has not been saved."});
    EXPECT_EQ(peaks(), unset);
    window->close();
}

TEST(RecorderWindow, ACountdownMovesNoButton)
{
    const RecorderOnTheMonitor monitored;
    QWPreferenceWindowController* window = monitored.window;
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    auto* startAt = named<QCheckBox>(window, "Start at");
    auto* save = named<QPushButton>(window, "Save As...");
    QDateTimeEdit* moment = named<QDateTimeEdit>(window, "Start at");
    ASSERT_TRUE(startAt && save && moment);
    // The narrowest pane, where the countdown's message needs the most room of its own.
    ASSERT_TRUE(window->selectPaneWithIdentifier("ZVRecorder-BQuality"));
    QApplication::processEvents();
    const auto placeOf = [](const QWidget* widget) { return widget->mapToGlobal(QPoint()); };
    const int width = window->width();
    const int narrowest = window->minimumSizeHint().width();
    const QPoint saveAt = placeOf(save);

    moment->setDateTime(QDateTime::currentDateTime().addSecs(50 * 3600));
    startAt->click();
    QLabel* message = nullptr;
    ASSERT_TRUE(eventually([&] {
        for (auto* label : window->findChildren<QLabel*>())
            if (label->text().startsWith("Start in"))
                message = label;
        return message != nullptr;
    }));
    // What the window must take in stays the same, so the window is not widened.
    QApplication::sendPostedEvents();
    window->layout()->activate();
    QApplication::processEvents();
    EXPECT_EQ(window->minimumSizeHint().width(), narrowest);
    EXPECT_EQ(window->width(), width);
    EXPECT_EQ(placeOf(save), saveAt);
    startAt->click();
    window->close();
}

TEST(RecorderWindow, EveryNumberFieldTakesWhatIsTyped)
{
    const RecorderOnTheMonitor monitored;
    QWPreferenceWindowController* window = monitored.window;
    ASSERT_TRUE(window);
    ASSERT_TRUE(eventually([&] { return window->isActiveWindow(); }));
    for (const QString& pane : window->toolbarIdentifiers()) {
        ASSERT_TRUE(window->selectPaneWithIdentifier(pane)) << pane.toStdString();
        EXPECT_THAT(numberFieldsThatMistype(window), testing::IsEmpty()) << pane.toStdString();
    }
    window->close();
}
