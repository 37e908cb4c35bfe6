// Thousands of random steps against the real windows: commands from the menus, undo and redo, drags
// across the waveform, cancelled tasks, closed windows and newly opened sounds, with every dialog that
// comes up answered in haste. It looks for a crash, for what the sanitizers see, for a dialog that will
// not go, and for a window that no longer shows each track of its sound.
//
// KORVANE_RANDOM_SEED picks another run, or replays one, whose seed is printed at its start;
// KORVANE_RANDOM_STEPS sets its length. Each step is printed before it is taken, so the last lines
// name the one that failed.

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/shell/Opening.h"
#include "app/shell/StartupSettings.h"
#include "app/shell/ZVKorvaneApplication.h"
#include "app/shell/live/LaunchedProgram.h"
#include "app/views/ZVDocumentSoundView.h"
#include "app/views/ZVTrackView.h"
#include "app/widgets/ZVMoverView.h"
#include "app/widgets/ZVPopUpButton.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/ui/AlertWindow.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/TaskRow.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include "app/formats/OutsideTools.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <iostream>
#include <random>

namespace {

/// Commands that start a program of the desktop, reach the network or a printer, or ask for rights.
const QStringList outsideCommands = {
    command::burnDocument.id,
    command::printDocument.id,
    command::showHelp.id,
    command::checkForUpdates.id,
    "toggleKVD",
    command::quit.id,
};

std::uint32_t seedOfRun()
{
    bool given = false;
    const auto seed = qEnvironmentVariable("KORVANE_RANDOM_SEED").toUInt(&given);
    // The same run each time, unless asked for another.
    return given ? seed : 19;
}

int stepsOfRun()
{
    bool given = false;
    const int steps = qEnvironmentVariableIntValue("KORVANE_RANDOM_STEPS", &given);
    return given ? steps : 300;
}

/// Answers whatever asks for an answer, as a hurried person would: a pop-up menu is dismissed, an alert
/// gets one of its buttons, a file panel is mostly cancelled, and any other dialog gets Return or Escape.
/// One that is still there later is asked again, and at last closed.
class Answerer final : public QObject {
public:
    explicit Answerer(std::uint32_t seed)
        : random_(seed)
    {
        qApp->installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && (window->isModal() || window->windowType() == Qt::Popup))
                answerLater(window, 0);
        }
        return false;
    }

    void answerLater(QWidget* window, int attempt)
    {
        const int delay = attempt ? 300 : std::uniform_int_distribution(0, 40)(random_);
        QTimer::singleShot(delay, this, [this, window = QPointer(window), attempt] {
            if (!window || !window->isVisible())
                return;
            answer(*window, attempt);
            if (window && window->isVisible())
                answerLater(window, attempt + 1);
        });
    }

    void answer(QWidget& window, int attempt)
    {
        const auto chance = [this](double probability) {
            return std::bernoulli_distribution(probability)(random_);
        };
        if (attempt >= 4)
            return void(window.close());
        if (window.windowType() == Qt::Popup) {
            std::cout << "    pop-up " << window.metaObject()->className() << " gets Escape" << std::endl;
            return QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Escape);
        }
        if (auto* panel = qobject_cast<QFileDialog*>(&window)) {
            const bool saves = panel->acceptMode() == QFileDialog::AcceptSave && attempt == 0 && chance(0.3);
            std::cout << "    panel \"" << panel->windowTitle().toStdString() << "\" "
                      << (saves ? "saves" : "is cancelled") << std::endl;
            return saves ? QTest::keyClick(panel, Qt::Key_Return) : panel->reject();
        }
        if (qobject_cast<AlertWindow*>(&window)) {
            const auto buttons = window.findChildren<QPushButton*>();
            if (!buttons.empty() && attempt == 0) {
                QPushButton* button =
                    buttons[std::uniform_int_distribution<qsizetype>(0, buttons.size() - 1)(random_)];
                const auto* message = window.findChild<QLabel*>("mainMessage");
                std::cout << "    alert \"" << (message ? message->text() : QString()).toStdString()
                          << "\" gets \"" << button->text().toStdString() << '"' << std::endl;
                return QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        std::cout << "    " << window.metaObject()->className() << " \"" << window.windowTitle().toStdString()
                  << "\" gets ";
        const bool confirms = attempt == 0 && chance(0.5);
        std::cout << (confirms ? "Return" : "Escape") << std::endl;
        QTest::keyClick(&window, confirms ? Qt::Key_Return : Qt::Key_Escape);
    }

    std::mt19937 random_;
};

std::vector<ZVSoundWindowController*> soundWindows()
{
    std::vector<ZVSoundWindowController*> windows;
    for (ZVDocument* document : documents()) {
        if (auto* window = qobject_cast<ZVSoundWindowController*>(document->mainWindow()))
            windows.push_back(window);
    }
    return windows;
}

bool tasksAreRunning()
{
    return std::ranges::any_of(documents(), [](ZVDocument* document) {
        auto* sound = qobject_cast<ZVSoundDocument*>(document);
        return sound && sound->access().beingAccessed();
    });
}

bool everyTrackHasItsRow()
{
    return std::ranges::all_of(soundWindows(), [](const ZVSoundWindowController* window) {
        return std::ranges::all_of(window->document().tracks(), [=](const TrackPtr& track) {
            return window->viewForTrack(track) != nullptr;
        });
    });
}

void activate(QWidget* window)
{
    window->raise();
    window->activateWindow();
    (void)QTest::qWaitFor([=] { return QApplication::activeWindow() == window; }, 2000);
}

/// The real program, with its menus, and the sounds it opens; and the random steps taken against it.
class RandomCommands : public testing::Test {
protected:
    std::size_t below(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    /// Each item of the menus that stands for a command, and the menu that holds it.
    void collectCommandItems()
    {
        const std::function<void(QMenu*)> collect = [&](QMenu* menu) {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    collect(action->menu());
                else if (!action->objectName().isEmpty() && !outsideCommands.contains(action->objectName()))
                    items_.emplace_back(menu, action);
            }
        };
        auto* window = static_cast<QMainWindow*>(documents().front()->mainWindow());
        for (QAction* action : window->menuBar()->actions()) {
            if (action->menu())
                collect(action->menu());
        }
    }

    void openSound()
    {
        switch (below(4)) {
        case 0:
            std::cout << "open an empty sound" << std::endl;
            performCommand(command::newDocument);
            break;
        case 1:
            std::cout << "open mono" << std::endl;
            openPaths({program_.filePath("mono.wav")});
            break;
        case 2:
            std::cout << "open stereo" << std::endl;
            openPaths({program_.filePath("stereo.aiff")});
            break;
        default: {
            std::cout << "open three tracks" << std::endl;
            const Tracks tracks{trackOf({sine(30000, 220)}),
                                trackOf({noise(50000, 2, 0.3f), sine(50000, 660)}),
                                trackOf({sine(70000, 110, 44100, 0.8f)})};
            ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(tracks));
        }
        }
    }

    void chooseCommand()
    {
        const auto [menu, item] = items_[below(items_.size())];
        if (!menu || !item) {
            std::cout << "an item that has gone" << std::endl;
            return;
        }
        // As the menu is brought up to date when it opens.
        emit menu->aboutToShow();
        std::cout << (item->isEnabled() ? "" : "(disabled) ") << item->objectName().toStdString()
                  << std::endl;
        item->trigger();
        // Now and then the task that it started is stopped at once.
        if (below(3) == 0 && tasksAreRunning()
            && QTest::qWaitFor([] { return !taskButtons().empty() || !tasksAreRunning(); }, 5000))
            pressTaskButton();
    }

    void dragAcrossATrack()
    {
        const auto windows = soundWindows();
        ZVSoundWindowController* window = windows[below(windows.size())];
        const Tracks& tracks = window->document().tracks();
        if (tracks.empty())
            return void(std::cout << "no track to drag across" << std::endl);
        const ZVTrackView* row = window->viewForTrack(tracks[below(tracks.size())]);
        if (!row) {
            std::cout << "a track without its row, of " << tracks.size() << " in \""
                      << window->windowTitle().toStdString() << "\"" << std::endl;
            ADD_FAILURE() << "A track without its row";
            return;
        }
        QWidget* view = row->soundView();
        const int width = std::max(view->width(), 2);
        const QPoint from(int(below(width)), int(below(std::max(view->height(), 1))));
        const QPoint to(int(below(width)), from.y());
        std::cout << "drag across a track from " << from.x() << " to " << to.x() << std::endl;
        drag(window, view, from, to);
    }

    /// Presses, moves and lets go within `target` in `window`, so long as both are there: bringing the
    /// window to the front, and each event, may let a close that waited go ahead.
    static void drag(QWidget* window, QWidget* target, QPoint from, QPoint to)
    {
        const QPointer guard(target);
        activate(window);
        const auto there = [&] {
            if (!guard)
                std::cout << "    its window has gone meanwhile" << std::endl;
            return !guard.isNull();
        };
        if (!there())
            return;
        QTest::mousePress(guard, Qt::LeftButton, {}, from);
        for (const QPoint point : {(from + to) / 2, to}) {
            if (!there())
                return;
            QTest::mouseMove(guard, point);
        }
        if (there())
            QTest::mouseRelease(guard, Qt::LeftButton, {}, to);
    }

    ZVSoundWindowController* anySoundWindow()
    {
        const auto windows = soundWindows();
        return windows[below(windows.size())];
    }

    /// The record button of the transport bar: mostly held until its menu of kinds opens, which the
    /// answerer dismisses or whose item is chosen; otherwise clicked.
    void useTheRecordButton()
    {
        ZVSoundWindowController* window = anySoundWindow();
        auto* button = window->transportBar()->findChild<ZVPopUpButton*>();
        if (!button || !button->isEnabled())
            return void(std::cout << "no record button to use" << std::endl);
        const QPointer guard(button);
        activate(window);
        if (!guard)
            return void(std::cout << "its window has gone meanwhile" << std::endl);
        if (below(4) == 0) {
            std::cout << "click the record button" << std::endl;
            return QTest::mouseClick(guard, Qt::LeftButton);
        }
        std::cout << "hold the record button" << std::endl;
        QTest::mousePress(guard, Qt::LeftButton);
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                              ZVPopUpButton::holdMilliseconds * 4);
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && below(3) == 0) {
            const QList<QAction*> kinds = menu->actions();
            QAction* kind = kinds[qsizetype(below(std::size_t(kinds.size())))];
            std::cout << "    choose " << kind->text().toStdString() << std::endl;
            menu->close();
            if (kind->isEnabled())
                kind->trigger();
        }
        if (guard)
            QTest::mouseRelease(guard, Qt::LeftButton);
    }

    /// The grip beside the overview, dragged up or down by a random amount, now and then beyond its limits.
    void dragTheOverviewGrip()
    {
        ZVSoundWindowController* window = anySoundWindow();
        auto* mover = window->findChild<ZVMoverView*>();
        if (!mover || !mover->isVisible())
            return void(std::cout << "no overview grip to drag" << std::endl);
        const QPoint grip(mover->width() / 2, std::max(mover->height() - 4, 0));
        const int by = int(below(401)) - 200;
        std::cout << "drag the overview's grip by " << by << std::endl;
        drag(window, mover, grip, grip + QPoint(0, by));
    }

    /// A few edits in quick succession, without a pause between them: commands, undos and drags.
    void editInHaste(int count)
    {
        // What a person cannot reach behind a dialog is left alone.
        const auto reachable = [] {
            return !soundWindows().empty() && !QApplication::activeModalWidget()
                   && !QApplication::activePopupWidget();
        };
        for (int edit = 0; edit < count && reachable(); ++edit) {
            std::cout << "    ";
            switch (below(4)) {
            case 0:
                std::cout << "undo" << std::endl;
                performCommand(command::undo);
                break;
            case 1: dragAcrossATrack(); break;
            default: chooseCommand();
            }
        }
    }

    /// Playing starts, and the sound is edited while it plays.
    void editWhilePlaying()
    {
        const QPointer window = anySoundWindow();
        std::cout << "play \"" << window->windowTitle().toStdString() << "\" and edit it" << std::endl;
        activate(window);
        if (!window)
            return void(std::cout << "    its window has gone meanwhile" << std::endl);
        performCommand(command::togglePause, window);
        editInHaste(1 + int(below(4)));
    }

    /// A command that starts a task is sought, and the sound is edited at once, while it runs.
    void editDuringATask()
    {
        std::cout << "edit during a task" << std::endl;
        for (int attempt = 0; attempt < 10 && !tasksAreRunning(); ++attempt) {
            std::cout << "    ";
            chooseCommand();
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
                return;
        }
        if (!tasksAreRunning())
            return void(std::cout << "    no task started" << std::endl);
        editInHaste(2 + int(below(3)));
    }

    /// The pause and cancel buttons of the tasks that show.
    static std::vector<ZVHoverButton*> taskButtons()
    {
        std::vector<ZVHoverButton*> buttons;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (auto* row : window->findChildren<TaskRow*>()) {
                for (auto* button : row->findChildren<ZVHoverButton*>()) {
                    if (button->isVisible() && button->isEnabled())
                        buttons.push_back(button);
                }
            }
        }
        return buttons;
    }

    void pressTaskButton()
    {
        const auto buttons = taskButtons();
        if (buttons.empty())
            return void(std::cout << "no task to stop" << std::endl);
        ZVHoverButton* button = buttons[below(buttons.size())];
        std::cout << "    press " << button->toolTip().toStdString() << " on a task" << std::endl;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// A sound's window mostly, and otherwise a palette, a panel or any other that shows.
    void closeAWindow()
    {
        std::vector<QWidget*> others;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowType() != Qt::Popup
                && !qobject_cast<ZVSoundWindowController*>(window))
                others.push_back(window);
        }
        const auto windows = soundWindows();
        QWidget* window =
            !others.empty() && below(3) == 0 ? others[below(others.size())] : windows[below(windows.size())];
        std::cout << "close " << window->metaObject()->className() << " \""
                  << window->windowTitle().toStdString() << '"' << std::endl;
        window->close();
    }

    void takeAStep()
    {
        const std::size_t kind = below(100);
        // A run keeps to a handful of sounds, since quitting asks about each.
        if (documents().size() >= 8)
            return closeAWindow();
        if (kind < 47)
            return chooseCommand();
        if (kind < 49)
            return useTheRecordButton();
        if (kind < 51)
            return dragTheOverviewGrip();
        if (kind < 53)
            return editWhilePlaying();
        if (kind < 55)
            return editDuringATask();
        if (kind < 67) {
            std::cout << "undo" << std::endl;
            return void(performCommand(command::undo));
        }
        if (kind < 73) {
            std::cout << "redo" << std::endl;
            return void(performCommand(command::redo));
        }
        if (kind < 81)
            return dragAcrossATrack();
        if (kind < 86) {
            std::cout << "bring a window to the front" << std::endl;
            const auto windows = soundWindows();
            return activate(windows[below(windows.size())]);
        }
        if (kind < 90) {
            std::cout << "a task's button" << std::endl;
            return pressTaskButton();
        }
        if (kind < 95)
            return closeAWindow();
        if (kind < 98)
            return openSound();
        std::cout << "wait for the tasks" << std::endl;
        (void)QTest::qWaitFor([] { return !tasksAreRunning(); }, 10'000);
    }

    std::mt19937 random_;
    // Its stereo sound long enough that an effect on it lasts, and can be paused and cancelled.
    LaunchedProgram program_{60};
    std::vector<std::pair<QPointer<QMenu>, QPointer<QAction>>> items_;
};

} // namespace

TEST_F(RandomCommands, LeaveTheProgramWhole)
{
    const std::uint32_t seed = seedOfRun();
    const int steps = stepsOfRun();
    std::cout << "KORVANE_RANDOM_SEED=" << seed << " KORVANE_RANDOM_STEPS=" << steps << std::endl;
    random_.seed(seed);
    const Answerer answerer(seed + 1);

    ASSERT_TRUE(eventually([] { return !documents().empty() && documents().front()->mainWindow(); }));
    collectCommandItems();
    ASSERT_GT(items_.size(), 100u);

    for (int step = 0; step < steps; ++step) {
        // A window-modal dialog is answered first, since nothing behind it can be reached.
        ASSERT_TRUE(eventually([] {
            return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
        })) << "A dialog stays up at step "
            << step << ": "
            << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                  : QApplication::activePopupWidget())
                   ->metaObject()
                   ->className();
        // The last window to close would end the program.
        while (documents().size() < 2 || soundWindows().empty())
            openSound();
        std::cout << step << ": ";
        takeAStep();
        // How long the program has between steps is part of what is random.
        QTest::qWait(int(below(20)));
        ASSERT_TRUE(QTest::qWaitFor(everyTrackHasItsRow, 2000))
            << "A track without its row after step " << step;
    }

    // Quitting asks about each edited sound, and may be refused; in the end every window closes.
    QSignalSpy terminated(&program_.application(), &ZVKorvaneApplication::terminated);
    for (int attempt = 0; attempt < 500 && terminated.empty(); ++attempt) {
        std::cout << "quit" << std::endl;
        performCommand(command::quit);
        (void)QTest::qWaitFor([&] { return !terminated.empty(); }, 1000);
    }
    EXPECT_EQ(terminated.size(), 1);
    EXPECT_TRUE(documents().empty());
}
