// A quit that comes while the main thread waits in a modal loop for a person, and workers wait on the
// main thread for that person's answers: it ends all the same, and each wait gets the answer that
// Escape gives.

#include "app/shell/live/LaunchedProgram.h"
#include "framework/core/Strings.h"
#include "framework/ui/AlertWindow.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVGenericModalController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>

namespace {

int openModalWindows()
{
    int open = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        open += widget->isVisible() && widget->isModal();
    return open;
}

} // namespace

TEST(Quitting, EndsWhileWorkersWaitForAnswers)
{
    LaunchedProgram program(1);
    ASSERT_TRUE(eventually([] { return !documents().empty() && documents().front()->mainWindow(); }));

    // As after installing the capture service, as a task's question, and as a task's settings dialog; each
    // opens within the loop of the one before, so the steps are taken there too, each once the one
    // before is up.
    std::optional<AlertButton> message;
    std::optional<bool> question;
    std::optional<bool> settings;
    const std::function<void()> waits[] = {
        [&] {
            message = ZVErrorPresenter::showInfo({.mainMessage = localized("KVD was successfully installed!"),
                                                  .style = AlertStyle::Informational});
        },
        [&] { question = ZVErrorPresenter::doContinue(localized("Smart Editing status changed")); },
        [&] {
            settings = inMain([] {
                ZVGenericModalController dialog("Settings");
                return dialog.runModal();
            });
        },
    };
    QSignalSpy terminated(&program.application(), &ZVKorvaneApplication::terminated);
    std::optional<QDeadlineTimer> deadline;
    bool endedInTime = false;
    QObject::connect(&program.application(), &ZVKorvaneApplication::terminated,
                     [&] { endedInTime = deadline && !deadline->hasExpired(); });
    QTimer steps;
    int started = 0;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (openModalWindows() < started)
            return;
        if (started < std::ssize(waits)) {
            async(waits[started++]);
        } else if (!deadline) {
            deadline.emplace(5000);
            program.application().terminate();
        }
    });
    steps.start(10);

    ASSERT_TRUE(eventually([&] { return !terminated.empty(); }));
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(openModalWindows(), 0);
    EXPECT_EQ(message, AlertButton::Main);
    EXPECT_EQ(question, false);
    EXPECT_EQ(settings, false);
}
