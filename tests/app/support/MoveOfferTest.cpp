#include "app/support/MoveOffer.h"
#include "app/support/SupportServices.h"
#include "app/support/ZVUpdater.h"
#include "framework/core/Strings.h"
#include "platform/system/Bundle.h"
#include "platform/system/UserDefaults.h"

#include "support/AlertAnswerer.h"
#include "support/ReleasedBundle.h"
#include "support/Testing.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr auto suppressKey = "moveToApplicationsFolderAlertSuppress";

class MoveOffer : public testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(userApplicationsFolder() + "/Other.app");
        defaults().remove(suppressKey);
        ZVUpdater::sharedInstance().setTerminator([this] { ++terminations; });
    }
    void TearDown() override
    {
        SupportServices::setCurrent(saved);
        QDir(userApplicationsFolder()).removeRecursively();
        defaults().remove(suppressKey);
    }
    void runFrom(const QString& bundle)
    {
        SupportServices services = saved;
        services.bundleFolder = bundle;
        SupportServices::setCurrent(services);
    }

    SupportServices saved = SupportServices::current();
    QTemporaryDir place;
    int terminations = 0;
};

TEST_F(MoveOffer, ACopyInAFolderWithAQuoteMovesAndStartsAgain)
{
    const QString bundle = place.filePath("it's here/KorvaneVell.app");
    makeReleasedBundle(bundle, 7);
    runFrom(bundle);
    QProcess running;
    running.start("/bin/sleep", {"30"});
    ASSERT_TRUE(running.waitForStarted());
    ZVUpdater::sharedInstance().setWaitedProcess(running.processId());

    AlertAnswerer answers({localized("Move to Applications Folder")});
    OfferMoveToApplicationsFolder();
    ASSERT_EQ(answers.alerts().size(), 1u);
    EXPECT_EQ(answers.alerts()[0].message, localized("Move to Applications folder in your Home folder?"));
    EXPECT_EQ(terminations, 1);
    const QString moved = userApplicationsFolder() + "/KorvaneVell.app";
    EXPECT_TRUE(QFileInfo(moved + "/KorvaneVell").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(bundle));
    EXPECT_EQ(
        QDir(userApplicationsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({"KorvaneVell.app", "Other.app"}));

    running.kill();
    running.waitForFinished();
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(userApplicationsFolder() + "/started"); }));
}

TEST_F(MoveOffer, DecliningWithTheBoxTickedEndsTheOffers)
{
    const QString bundle = place.filePath("Downloads/KorvaneVell.app");
    makeReleasedBundle(bundle, 7);
    runFrom(bundle);
    AlertAnswerer answers;
    answers.willPress(localized("Do Not Move"));
    OfferMoveToApplicationsFolder();
    answers.willPress(localized("Do Not Move"), true);
    OfferMoveToApplicationsFolder();
    OfferMoveToApplicationsFolder();
    EXPECT_EQ(answers.alerts().size(), 2u);
    EXPECT_FALSE(answers.alerts()[0].checkBox.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(bundle));
    EXPECT_EQ(terminations, 0);
}

TEST_F(MoveOffer, NoOfferWhereItIsInstalledOrNotReleased)
{
    AlertAnswerer answers;
    const QString installed = place.filePath("Applications/KorvaneVell.app");
    makeReleasedBundle(installed, 7);
    for (const QString& bundle : {installed, bundlePath()}) {
        runFrom(bundle);
        OfferMoveToApplicationsFolder();
    }
    EXPECT_TRUE(answers.alerts().empty());

    // Inside another program's folder, even an installed one, it is offered.
    const QString nested = place.filePath("Applications/Outer.app/KorvaneVell.app");
    makeReleasedBundle(nested, 7);
    runFrom(nested);
    answers.willPress(localized("Do Not Move"));
    OfferMoveToApplicationsFolder();
    EXPECT_EQ(answers.alerts().size(), 1u);
}

} // namespace
