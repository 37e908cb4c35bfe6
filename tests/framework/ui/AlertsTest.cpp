#include "framework/ui/AlertWindow.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Testing.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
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
        SCOPED_TRACE(press.toStdString());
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

TEST(Alerts, AQuestionThatRemembersItsAnswerGivesItOnceNoLongerAsked)
{
    const AlertInfo question{.mainButton = "Open",
                             .secondaryButton = "Cancel",
                             .tertiaryButton = "Import",
                             .dontDisplayPrefs = "ZVTestRemembered",
                             .remembersAnswer = true};
    AlertAnswerer person({"Open"});
    person.willPress("Import", true);

    // Every answer is kept, whether or not the box was ticked.
    EXPECT_EQ(ZVErrorPresenter::showInfo(question), AlertButton::Main);
    EXPECT_EQ(defaults().intForKey("ZVTestRemembered-default"), 1000);
    EXPECT_FALSE(defaults().boolForKey("ZVTestRemembered"));
    EXPECT_EQ(ZVErrorPresenter::showInfo(question), AlertButton::Tertiary);
    EXPECT_EQ(defaults().intForKey("ZVTestRemembered-default"), 1002);
    EXPECT_EQ(ZVErrorPresenter::showInfo(question), AlertButton::Tertiary);
    AlertButton later{};
    ZVErrorPresenter::showInfo(question, nullptr, [&](AlertButton answer) { later = answer; });
    EXPECT_EQ(later, AlertButton::Tertiary);
    EXPECT_EQ(person.alerts().size(), 2u);

    // A kept answer that names no button of the alert stands for the main one.
    for (const int kept : {1002, 7, -1}) {
        defaults().setValue("ZVTestRemembered-default", kept);
        AlertInfo twoButtons = question;
        twoButtons.tertiaryButton.clear();
        EXPECT_EQ(ZVErrorPresenter::showInfo(twoButtons), AlertButton::Main) << kept;
    }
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

TEST(Alerts, APathCopiedFromAnAlertIsThePathThoughItWraps)
{
    const QString path = "/home/someone/.local/share/KorvaneVell/KorvaneVell3/resources/manual/manual.pdf";
    const AlertWindow alert({.mainMessage = "Not opened", .secondaryMessage = "Open it yourself: " + path},
                            nullptr);
    auto* label = alert.findChild<QLabel*>("secondaryMessage");
    ASSERT_TRUE(label);
    ASSERT_NE(label->text().remove("Open it yourself: "), path) << "the path no longer needs a break";
    // What a person does to open it with another program.
    label->setSelection(0, int(label->text().size()));
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Open it yourself: " + path);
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

TEST(Alerts, TheRecoveryMessageNamesWhatWasKeptAndPointsToImportRawDataOnlyForPieces)
{
    const QString hint = "'Import Raw Data'";
    const struct {
        RecoveredWork found;
        QStringList told;
        bool raw;
    } cases[] = {
        {{.sounds = {"/home/a/Trash/files/Recovered sweep.wav", "/home/a/.local/state/Recovered take.wav"}},
         {"Recovered sweep.wav, in /home/a/Trash/files", "Recovered take.wav, in /home/a/.local/state"},
         false},
        {{.rawPieces = true}, {}, true},
        {{.sounds = {"/t/Recovered x.wav"}, .rawPieces = true, .lost = {"song", "Recording"}},
         {"Recovered x.wav, in /t", "song, Recording"},
         true},
    };
    for (const auto& [found, told, raw] : cases) {
        const QString description = ZVKorvaneController::crashRecoveryDescription(found);
        for (const QString& part : told)
            EXPECT_TRUE(description.contains(part)) << description.toStdString();
        EXPECT_EQ(description.contains(hint), raw) << description.toStdString();
    }
}
