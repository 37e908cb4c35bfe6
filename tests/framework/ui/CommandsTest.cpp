#include "framework/ui/CommandTable.h"

#include "platform/system/Threads.h"
#include "support/Testing.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

using testing::ElementsAre;

namespace {

constexpr Command probe{"probe", "Probe", "Ctrl+J"};

void activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == &window; }));
}

class Commands : public testing::Test {
protected:
    void SetUp() override
    {
        window.setCentralWidget(view);
        view->setFocus();
        setNextResponder(&window, &document);
        activate(window);
    }

    void answer(QObject* responder, const QString& name, bool enabled = true)
    {
        handleCommand(
            responder, probe, [=, this] { performed << name; }, [=] { return enabled; });
    }

    QMainWindow window;
    QLineEdit* view = new QLineEdit;
    QObject document;
    QStringList performed;
};

} // namespace

TEST_F(Commands, TheNearestResponderDecides)
{
    EXPECT_FALSE(performCommand(probe));

    answer(&document, "document");
    performCommand(probe);
    answer(&window, "window");
    performCommand(probe);
    answer(view, "view");
    performCommand(probe);
    answer(view, "disabled view", false);
    performCommand(probe);
    delete view;
    performCommand(probe);

    EXPECT_THAT(performed, ElementsAre("document", "window", "view", "window"));
}

TEST_F(Commands, APaletteLeavesTheFrontDocumentInChargeAndAModalDialogDoesNot)
{
    answer(&document, "document");

    QWidget palette(nullptr, Qt::Tool);
    activate(palette);
    EXPECT_EQ(frontWindow(), &window);
    EXPECT_TRUE(performCommand(probe));

    QDialog dialog(&window);
    dialog.setModal(true);
    activate(dialog);
    EXPECT_FALSE(performCommand(probe));
}

TEST_F(Commands, AShortcutSeesThePresentStateWithoutItsMenuOpening)
{
    bool enabled = false;
    handleCommand(
        &document, probe, [&] { performed << "typed"; },
        [&] { return CommandState(enabled).checkedIf(enabled).titled("R&B"); });
    const QAction* item = addCommand(window.menuBar()->addMenu("Menu"), probe);

    for (const bool state : {false, true, false}) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        enabled = state;
        QTest::keyClick(window.windowHandle(), Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(item->isChecked(), state);
    }
    EXPECT_THAT(performed, ElementsAre("typed"));
    EXPECT_EQ(item->text(), "R&&B");
}

TEST_F(Commands, AButtonFollowsItsOwnWindow)
{
    answer(&document, "document");
    QMainWindow other;
    QAction* here = createCommandAction(probe, view);
    const QAction* there = createCommandAction(probe, &other);
    activate(other);

    EXPECT_FALSE(there->isEnabled());
    here->trigger();
    EXPECT_THAT(performed, ElementsAre("document"));
}

TEST_F(Commands, WhatACommandThrowsIsReportedAndGoesNoFurther)
{
    int reports = 0;
    setUncaughtHandler([&](const std::exception_ptr&) { ++reports; });
    handleCommand(&document, probe, [] { throw std::runtime_error("broken"); });

    EXPECT_FALSE(performCommand(probe));
    EXPECT_EQ(reports, 1);
    setUncaughtHandler({});
}

TEST_F(Commands, KeysThatTheWindowReadsAreShownInMenusWithoutBecomingShortcuts)
{
    constexpr Command spaced{"spaced", "Spaced", "", "", "Shift+Space"};
    handleCommand(&document, spaced, [&] { performed << "performed"; });
    QMenu* menu = window.menuBar()->addMenu("Menu");
    QAction* item = addCommand(menu, spaced);
    const QAction* button = createCommandAction(spaced, view);
    emit menu->aboutToShow();

    EXPECT_EQ(item->text(), "Spaced\t" + QKeySequence("Shift+Space").toString(QKeySequence::NativeText));
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_EQ(button->text(), "Spaced");
    QTest::keyClick(window.windowHandle(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(performed.isEmpty());
}
