// The release path as it is lived: the packaging script makes released copies of the built program, one is
// installed, and it finds the next on a server of this machine, downloads it, checks it, puts it in its
// own place and starts it. A copy signed with another key is refused.

#include "app/support/UpdatePackage.h"
#include "app/support/ZVManualManager.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include "journeys/Journey.h"
#include "support/HttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

QString run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(90'000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ' ' << arguments.join(' ').toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString buildOf(const QString& bundle)
{
    return readPropertyList(bundle + "/Info.plist")
        .value_or(QVariant())
        .toMap()
        .value("CFBundleVersion")
        .toString();
}

/// The processes that run the program from this folder.
std::vector<qint64> runningFrom(const QString& bundle)
{
    std::vector<qint64> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs))
        if (const qint64 process = entry.toLongLong();
            process > 0 && QFile::symLinkTarget("/proc/" + entry + "/exe") == bundle + "/KorvaneVell")
            found.push_back(process);
    return found;
}

class Release : public testing::Test {
protected:
    void SetUp() override
    {
        ours = place.filePath("ours.key");
        run(UPDATE_PACKAGE, {"keypair", ours});
        installed = QDir::homePath() + "/Applications/KorvaneVell.app";
        // What a person does: unpack the released archive into a folder of programs.
        QFile archive(package(ours, 999));
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        ASSERT_EQ(unpackUpdate(archive.readAll(), QDir::homePath() + "/Applications"), installed);
        ASSERT_EQ(buildOf(installed), "999");
    }

    /// Made by the packaging script from the built tree, announcing itself on the server; the archive.
    QString package(const QString& key, int build)
    {
        // Run where the key is, and given the paths from there, as a releaser gives them.
        const QString out = "package-" + QString::number(build) + "-" + QFileInfo(key).baseName();
        // The folder given may hold the releaser's other things, which the script must leave.
        QDir(place.path()).mkpath(out);
        QFile other(place.path() + "/" + out + "/notes.txt");
        EXPECT_TRUE(other.open(QIODevice::WriteOnly));
        other.close();
        const QString tree = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
        const QString printed =
            run(PACKAGE_SCRIPT,
                {"--tree", tree, "--secret-key", QFileInfo(key).fileName(), "--base-url",
                 server.url("/").toString(), "--build", QString::number(build), "--version",
                 "1.0." + QString::number(build), "--updates-url", server.url("/update.plist").toString(),
                 "--notes", "Better.", "--out", out},
                place.path());
        const QString archive = printed.section('\n', 0, 0);
        EXPECT_TRUE(other.exists());
        QFile announcement(printed.section('\n', 1, 1));
        QFile zip(archive);
        EXPECT_TRUE(announcement.open(QIODevice::ReadOnly) && zip.open(QIODevice::ReadOnly))
            << printed.toStdString();
        server.serve("/update.plist", {200, announcement.readAll(), "application/xml"});
        server.serve(("/" + QFileInfo(archive).fileName()).toUtf8(), {200, zip.readAll()});
        return archive;
    }

    /// Started as a person starts it, checking for updates at once, and downloading what it finds.
    void start(QProcess& program)
    {
        defaults().setValue(setting::checkForUpdates, true);
        defaults().setValue(setting::downloadUpdates, true);
        defaults().remove("ZVLastCheckDate3");
        defaults().setValue(ZVManualManager::lastOpenedKey, 1);
        defaults().synchronize();
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        program.setProcessEnvironment(environment);
        program.start(installed + "/KorvaneVell");
        ASSERT_TRUE(program.waitForStarted());
    }

    /// The alert that the program shows once it has judged the download.
    QString alertOf(const QProcess& program)
    {
        QString alert;
        EXPECT_TRUE(eventually([&] {
            alert = xdotool({"search", "--all", "--onlyvisible", "--pid",
                             QString::number(program.processId()), "--name", "^Korvane Vell$"})
                        .section('\n', 0, 0);
            return !alert.isEmpty();
        }));
        return alert;
    }

    bool downloaded() const
    {
        return std::ranges::any_of(server.requests(),
                                   [](const auto& request) { return request.path.endsWith(".zip"); });
    }

    QTemporaryDir place;
    HttpServer server;
    QString ours;
    QString installed;
};

TEST_F(Release, AnUpdateMadeByThePackagingScriptInstallsItselfAndStartsAgain)
{
    package(ours, 1000);
    QProcess program;
    start(program);
    const QString question = alertOf(program);
    ASSERT_FALSE(question.isEmpty());
    ASSERT_TRUE(downloaded());
    // "Install now" is the question's default.
    xdotool({"windowactivate", "--sync", question, "key", "Return"});

    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(buildOf(installed), "1000");
    EXPECT_EQ(buildOf(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                      + "/Trash/files/KorvaneVell.app"),
              "999");

    // The relauncher starts the new copy once the old one has ended.
    std::vector<qint64> relaunched;
    ASSERT_TRUE(eventually([&] { return !(relaunched = runningFrom(installed)).empty(); }));
    ASSERT_EQ(relaunched.size(), 1u);
    EXPECT_TRUE(eventually([&] {
        return !xdotool({"search", "--all", "--pid", QString::number(relaunched[0]), "--name", "Untitled"})
                    .isEmpty();
    }));
    ::kill(pid_t(relaunched[0]), SIGTERM);
    EXPECT_TRUE(eventually([&] { return runningFrom(installed).empty(); }));
}

TEST_F(Release, ACopySignedWithAnotherKeyIsRefused)
{
    const QString theirs = place.filePath("theirs.key");
    run(UPDATE_PACKAGE, {"keypair", theirs});
    package(theirs, 1000);
    QProcess program;
    start(program);
    // The failure is told; nothing was unpacked, and the installed copy is as it was.
    ASSERT_FALSE(alertOf(program).isEmpty());
    EXPECT_TRUE(downloaded());
    EXPECT_EQ(buildOf(installed), "999");
    EXPECT_THAT(QDir(folderOfType(StandardFolder::caches, false)).entryList({"Update-*", "KorvaneUpdater"}),
                testing::IsEmpty());
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30'000));
}

} // namespace
