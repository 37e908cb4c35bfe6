#include "app/support/SupportServices.h"
#include "app/support/ZVManualManager.h"
#include "framework/core/Strings.h"
#include "platform/system/PropertyList.h"
#include "platform/system/UserDefaults.h"

#include "support/AlertAnswerer.h"
#include "support/HttpServer.h"
#include "support/Testing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

/// Catches what would open in the desktop's viewer.
struct Viewer {
    Viewer()
    {
        ZVManualManager::sharedInstance().setViewer([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    ~Viewer() { ZVManualManager::sharedInstance().setViewer({}); }
    QStringList opened;
};

class Manual : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(ZVManualManager::manualFolders().constLast()).removeRecursively();
        SupportServices services = saved;
        services.manualsURL = server.url("/manuals.plist");
        services.requiredManualVersion = "3.0";
        SupportServices::setCurrent(services);
    }
    void TearDown() override { SupportServices::setCurrent(saved); }

    void offer(const QVariantList& entries)
    {
        server.serve("/manuals.plist", {200, serializePropertyList(entries)});
    }
    QVariantMap entry(const QString& version, const QString& revision, const QByteArray& path)
    {
        return {{"version", version},
                {"revision", revision},
                {"size", 1000},
                {"url", server.url(path).toString()}};
    }
    QString installed() const
    {
        return ZVManualManager::manualFolders().constLast() + "/KorvaneVell3/manual.pdf";
    }

    SupportServices saved = SupportServices::current();
    HttpServer server;
    Viewer viewer;
};

TEST_F(Manual, DownloadsTheFittingEditionAndOpensIt)
{
    const struct {
        QStringList versions;
        QByteArray chosen;
    } cases[] = {
        {{"2.0", "3.0", "3.1"}, "/3.0.pdf"},
        {{"3.1", "3.2"}, "/3.2.pdf"},
    };
    for (const auto& [versions, chosen] : cases) {
        SCOPED_TRACE(versions.join(", ").toStdString());
        QDir(ZVManualManager::manualFolders().constLast()).removeRecursively();
        QVariantList entries;
        for (const QString& version : versions) {
            const QByteArray path = "/" + version.toLatin1() + ".pdf";
            entries << entry(version, "1", path);
            server.serve(path, {200, "%PDF-1.4 edition " + version.toLatin1()});
        }
        offer(entries);
        AlertAnswerer answers({"Yes"});
        viewer.opened.clear();
        ZVManualManager::sharedInstance().showHelp();
        ASSERT_TRUE(eventually([&] { return !viewer.opened.isEmpty(); }));
        EXPECT_EQ(viewer.opened, QStringList({installed()}));
        EXPECT_EQ(server.requests().back().path, chosen);
        EXPECT_EQ(ZVManualManager::sharedInstance().scanForManual().value("version").toString(),
                  chosen.mid(1, 3));
    }
}

TEST_F(Manual, AnErrorPageNeverReplacesTheManual)
{
    server.serve("/good.pdf", {200, "%PDF-1.4 good manual"});
    offer({entry("3.0", "1", "/good.pdf")});
    {
        AlertAnswerer answers({"Yes"});
        ZVManualManager::sharedInstance().showHelp();
        ASSERT_TRUE(eventually([&] { return !viewer.opened.isEmpty(); }));
    }
    // The last is far larger than the 1,000 bytes announced, which is all that is taken.
    for (const HttpServer::Answer& bad : {HttpServer::Answer{404, "<html>gone</html>", "text/html"},
                                          HttpServer::Answer{200, "<html>login</html>"},
                                          HttpServer::Answer{200, "%PDF-1.4 " + QByteArray(24 << 20, 'x')}}) {
        SCOPED_TRACE(testing::Message()
                     << "status " << bad.status << ", " << bad.body.left(40).toStdString());
        server.serve("/bad.pdf", bad);
        AlertAnswerer answers;
        ZVManualManager::sharedInstance().startDownload(entry("3.0", "2", "/bad.pdf"));
        ASSERT_TRUE(eventually([&] { return !ZVManualManager::sharedInstance().isDownloading(); }));
        ASSERT_TRUE(eventually([&] { return !answers.alerts().empty(); }));
        QFile file(installed());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "%PDF-1.4 good manual");
        EXPECT_EQ(ZVManualManager::sharedInstance().scanForManual().value("revision"), "1");
    }
}

TEST_F(Manual, OffersARevisionInLiteralOrder)
{
    server.serve("/m.pdf", {200, "%PDF-1.4 a manual"});
    offer({entry("3.0", "9", "/m.pdf")});
    {
        AlertAnswerer answers({"Yes"});
        ZVManualManager::sharedInstance().showHelp();
        ASSERT_TRUE(eventually([&] { return !viewer.opened.isEmpty(); }));
    }
    const QVariantMap current = ZVManualManager::sharedInstance().scanForManual();
    for (const auto& [revision, offered] :
         {std::pair("10", false), std::pair("9", false), std::pair("a", true)}) {
        AlertAnswerer answers({"No"});
        ZVManualManager::sharedInstance().installRevisedManual(
            serializePropertyList(QVariantList{entry("3.0", revision, "/m.pdf")}), current);
        EXPECT_EQ(answers.alerts().size(), offered ? 1u : 0u) << revision;
    }
}

TEST_F(Manual, WithoutAnAddressTheShippedManualOpens)
{
    SupportServices services = SupportServices::current();
    services.manualsURL = QUrl();
    SupportServices::setCurrent(services);
    AlertAnswerer answers;
    ZVManualManager::sharedInstance().showHelp();
    EXPECT_TRUE(answers.alerts().empty());
    EXPECT_EQ(viewer.opened, QStringList({ZVManualManager::shippedManual()}));
    QFile shipped(ZVManualManager::shippedManual());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shipped.read(5) == "%PDF-");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Manual, OnlyTheFirstLaunchOpensItAndSaysNothingWithoutAViewer)
{
    SupportServices services = SupportServices::current();
    services.manualsURL = QUrl();
    SupportServices::setCurrent(services);
    defaults().remove(ZVManualManager::lastOpenedKey);
    // A desktop without a viewer.
    QStringList tried;
    ZVManualManager::sharedInstance().setViewer([&](const QString& path) {
        tried << path;
        return false;
    });
    AlertAnswerer answers;
    QObject launch;
    ASSERT_TRUE(ZVManualManager::sharedInstance().showHelpOnFirstLaunch(&launch));
    EXPECT_EQ(defaults().intForKey(ZVManualManager::lastOpenedKey), 1);
    EXPECT_TRUE(tried.empty()) << "not while the first window settles";
    EXPECT_FALSE(ZVManualManager::sharedInstance().showHelpOnFirstLaunch(&launch));
    ASSERT_TRUE(eventually([&] { return !tried.empty(); }));
    EXPECT_EQ(tried, QStringList({ZVManualManager::shippedManual()}));
    EXPECT_TRUE(answers.alerts().empty()) << "nobody asked for it";

    // Help, which the person chose, says where the manual is.
    ZVManualManager::sharedInstance().showHelp();
    EXPECT_EQ(answers.messages(), QStringList({localized("The help file could not be opened")}));
    ASSERT_FALSE(answers.alerts().empty());
    EXPECT_THAT(answers.alerts().front().description.toStdString(),
                testing::HasSubstr(ZVManualManager::shippedManual().toStdString()));
}

TEST_F(Manual, ADesktopOpenerThatFindsNoViewerIsTold)
{
    SupportServices services = SupportServices::current();
    services.manualsURL = QUrl();
    SupportServices::setCurrent(services);
    ZVManualManager::sharedInstance().setViewer({});
    // The desktop's opener, which finds a viewer or ends with a failure.
    const QTemporaryDir bin;
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // It notes the path only once it knows how it ends, so that the test may take the status away next.
    opener.write(
        "#!/bin/sh\ncat \"$0.status\" >/dev/null\nended=$?\necho \"$1\" >>\"$0.log\"\nexit $ended\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    QFile log(opener.fileName() + ".log");
    const auto opened = [&] {
        log.close();
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    };

    AlertAnswerer answers;
    QFile status(opener.fileName() + ".status");
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.close();
    ZVManualManager::sharedInstance().showHelp();
    ASSERT_TRUE(eventually([&] { return opened().size() == 1; }));
    // Without the status file, cat fails, as xdg-open does without a viewer.
    status.remove();
    ZVManualManager::sharedInstance().showHelp();
    ASSERT_TRUE(eventually([&] { return !answers.alerts().empty(); }));
    qputenv("PATH", path);
    EXPECT_EQ(opened(), QStringList(2, ZVManualManager::shippedManual()));
    EXPECT_EQ(answers.messages(), QStringList({localized("The help file could not be opened")}));
}

} // namespace
