#include "framework/ui/AlertWindow.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Testing.h"

#include <QApplication>
#include <QTimer>

using testing::ElementsAre;

TEST(Alerts, ButtonsAnswerInTheOrderGiven)
{
    const struct {
        AlertInfo info;
        QString press;
        QStringList buttons;
        AlertButton answer;
    } cases[] = {
        {{.secondaryButton = "Lost"}, AlertAnswerer::escape, {"OK"}, AlertButton::Main},
        {{.mainButton = "Go", .tertiaryButton = "Lost"}, "Go", {"Go"}, AlertButton::Main},
        {{"", "", "Save", "Cancel", "Drop"}, "Drop", {"Save", "Cancel", "Drop"}, AlertButton::Tertiary},
        {{"", "", "Save", "Cancel", "Drop"},
         AlertAnswerer::escape,
         {"Save", "Cancel", "Drop"},
         AlertButton::Secondary},
    };
    for (const auto& [info, press, buttons, answer] : cases) {
        AlertAnswerer person({press});
        EXPECT_EQ(ZVErrorPresenter::showInfo(info), answer);
        EXPECT_EQ(person.alerts().at(0).buttons, buttons);
    }
}

TEST(Alerts, ATickedQuestionIsNotAskedAgainAndAnswersYes)
{
    AlertAnswerer person({"No"});
    person.willPress("No", true);
    const auto ask = [] { return ZVErrorPresenter::doContinue("Go on?", {}, "ZVTestQuestion"); };

    EXPECT_FALSE(ask());
    EXPECT_TRUE(defaults().isStored("ZVTestQuestion"));
    EXPECT_FALSE(ask());
    EXPECT_TRUE(ask());
    EXPECT_EQ(person.alerts().size(), 2u);
    defaults().removeAll();
}

TEST(Alerts, AWorkerWaitsForTheAnswerAndAnErrorWaitsForNothing)
{
    AlertAnswerer person({"OK", "No"});
    auto window = std::make_unique<QWidget>();
    ZVErrorPresenter::presentError(ZVError("Disk full."), window.get());
    window.reset();
    ASSERT_TRUE(eventually([&] { return !person.alerts().empty(); }));

    async([] { EXPECT_FALSE(ZVErrorPresenter::doContinue("Retry?")); });
    finishAsyncWork();
    EXPECT_THAT(person.messages(), ElementsAre("Disk full.", "Retry?"));
}

TEST(Alerts, AnAlertOverADialogLeavesTheDialogRunning)
{
    AlertAnswerer person;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        ZVErrorPresenter::showInfo({.mainMessage = "Careful"}, &dialog, [&](AlertButton) {
            QTimer::singleShot(0, &dialog, [&] { dialog.done(7); });
        });
    });
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_EQ(person.alerts().at(0).window, &dialog);
}

TEST(Appearance, DarkColoursComeFirstInTheDark)
{
    defaults().setColor("ZVBoth", Qt::white);
    defaults().setColor("ZVBoth-Dark", Qt::blue);
    defaults().setColor("ZVOnlyLight", Qt::red);
    EXPECT_EQ(ZVKorvaneController::colorForKey("ZVBoth"), QColor(Qt::white));

    const QPalette light = QApplication::palette();
    QApplication::setPalette(QPalette(QColor(40, 40, 40)));
    EXPECT_EQ(ZVKorvaneController::colorForKey("ZVBoth"), QColor(Qt::blue));
    EXPECT_EQ(ZVKorvaneController::colorForKey("ZVOnlyLight"), QColor(Qt::red));
    QApplication::setPalette(light);
    defaults().removeAll();
}
