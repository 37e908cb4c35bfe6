#include "app/support/CrashHandler.h"
#include "app/support/SupportServices.h"
#include "app/support/ZVCrashReporterController.h"

#include "support/AlertAnswerer.h"
#include "support/HttpServer.h"
#include "support/Testing.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

void writeLog(const QString& path, const QByteArray& text, qint64 secondsAgo = 60)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

/// Sets the services for the test's length.
struct Services {
    explicit Services(const QUrl& crashReports)
    {
        SupportServices changed = saved;
        changed.crashReportURL = crashReports;
        SupportServices::setCurrent(changed);
    }
    ~Services() { SupportServices::setCurrent(saved); }
    SupportServices saved = SupportServices::current();
};

TEST(CrashReporter, CrashIsOfferedAtTheNextStartOnly)
{
    const QString folder = crashLogFolder();
    QDir(folder).removeRecursively();
    const pid_t child = fork();
    if (child == 0) {
        installCrashHandler(folder, "KorvaneVell", "1.0.0 (10000)");
        std::raise(SIGSEGV);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const QStringList logs = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith("KorvaneVell-"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder + '/' + logs[0]).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    HttpServer server;
    const Services services(server.url("/crash"));
    AlertAnswerer answers({"Cancel"});
    QObject context;
    offerPendingCrashReport("KorvaneVell", &context);
    ASSERT_TRUE(eventually([&] { return answers.alerts().size() == 1; }));
    EXPECT_EQ(answers.alerts()[0].buttons, QStringList({"Submit", "Cancel"}));

    // The next start finds it marked.
    offerPendingCrashReport("KorvaneVell", &context);
    QTest::qWait(700);
    EXPECT_EQ(answers.alerts().size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

TEST(CrashReporter, LogIsWrittenWithVersionSignalAndBacktrace)
{
    QTemporaryDir folder;
    const pid_t child = fork();
    if (child == 0) {
        installCrashHandler(folder.path(), "Crashing", "2.5 (20500)");
        std::raise(SIGABRT);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto log = ZVCrashReporterController::gatherCrashLogForApplication("Crashing", folder.path());
    ASSERT_TRUE(log);
    EXPECT_THAT(log->toStdString(), testing::HasSubstr("Version:    2.5 (20500)\n"));
    EXPECT_THAT(log->toStdString(), testing::HasSubstr("Signal:     6 (SIGABRT)\n"));
    EXPECT_THAT(log->toStdString(), testing::ContainsRegex("Date/Time:  20[0-9][0-9]-[01][0-9]-[0-3][0-9] "));
    EXPECT_THAT(log->toStdString(), testing::HasSubstr("Backtrace:\n"));
}

TEST(CrashReporter, PicksTheNewestUnmarkedLogOfTheLastDay)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("deeper");
    writeLog(folder.filePath("App-old.crash"), "old", 86400 + 60);
    writeLog(folder.filePath("App-marked.crash"), "marked", 10);
    setxattr(QFile::encodeName(folder.filePath("App-marked.crash")).constData(),
             ZVCrashReporterController::touchedLogAttribute, "x", 1, 0);
    writeLog(folder.filePath("Other.crash"), "other", 5);
    writeLog(folder.filePath("deeper/Application.crash"), "longer name", 100);
    writeLog(folder.filePath("App-emptymark.crash"), "empty mark", 200);
    setxattr(QFile::encodeName(folder.filePath("App-emptymark.crash")).constData(),
             ZVCrashReporterController::touchedLogAttribute, "", 0, 0);

    QStringList found;
    while (const auto log = ZVCrashReporterController::gatherCrashLogForApplication("App", folder.path()))
        found << *log;
    EXPECT_EQ(found, QStringList({"longer name", "empty mark"}));
    EXPECT_FALSE(ZVCrashReporterController::gatherCrashLogForApplication("", folder.path()));
}

TEST(CrashReporter, KeepsWhatFollowsTheLastSeparatorWithTheArchitecture)
{
    QTemporaryDir folder;
    writeLog(folder.filePath("App-1"), "head\n**********\nfirst\n**********\nProcess: App\nDate/Time: now\n");
    writeLog(folder.filePath("App-2"), "head\n**********\nno date\n", 120);
    const QString architecture = ZVCrashReporterController::currentArchitecture();
    EXPECT_EQ(ZVCrashReporterController::gatherCrashLogForApplication("App", folder.path()),
              "\nProcess: App\nArchitecture:   " + architecture + "\nDate/Time: now\n");
    EXPECT_EQ(ZVCrashReporterController::gatherCrashLogForApplication("App", folder.path()), "\nno date\n");
}

TEST(CrashReporter, FormIsSignedAndEscaped)
{
    const CrashReport report{
        .notes = "a&b=c+d?e", .crashlog = "log", .name = "Ann", .email = "ann@example.org"};
    const CrashReportForm form =
        crashReportForm(report, "KorvaneVell", "the log", "KEY", "crash@example.org");
    EXPECT_EQ(form.subject, "Crash report for \"KorvaneVell\"");
    EXPECT_THAT(form.data.toStdString(),
                testing::HasSubstr("Reported by: Ann <ann@example.org>\n\na&b=c+d?e\n"));
    EXPECT_THAT(form.data.toStdString(), testing::HasSubstr("filename=\"KorvaneVell.crash.ips\""));
    EXPECT_THAT(form.data.toStdString(), testing::HasSubstr(QByteArray("the log").toBase64().toStdString()));
    EXPECT_TRUE(form.data.endsWith("--Brindlecor_716XUAYT736--"));
    EXPECT_TRUE(
        form.headers.startsWith("From: Bug Reporter <crash@example.org>\nX-Mailer: Korvane CrashReporter\n"));
    EXPECT_EQ(form.hash, hashForString(form.data + "KEY"));
    EXPECT_EQ(form.hash.size(), 32);
    EXPECT_NE(crashReportForm(report, "KorvaneVell", "the log", "KEZ", "").hash, form.hash);
    EXPECT_EQ(hashForString("abc"), "900150983cd24fb0d6963f7d28e17f72");

    EXPECT_EQ(urlEncodeValue("a&b=c+d?e f/g:h~é"), "a%26b%3Dc%2Bd%3Fe%20f/g:h~%C3%A9");
    EXPECT_TRUE(form.body.startsWith("hash=" + form.hash.toLatin1() + "&data=--Brindlecor_716XUAYT736%0A"));
    const QUrlQuery fields(QString::fromUtf8(form.body));
    EXPECT_EQ(fields.queryItemValue("data", QUrl::FullyDecoded), form.data);
    EXPECT_EQ(fields.queryItemValue("subject", QUrl::FullyDecoded), form.subject);
}

TEST(CrashReporter, ThanksOnlyWhenTheServerTookTheReport)
{
    HttpServer server;
    server.serve("/taken", {200, "ok"});
    server.serve("/broken", {500, "no"});
    for (const auto& [path, thanked] : {std::pair("/broken", false), std::pair("/taken", true)}) {
        SCOPED_TRACE(path);
        const Services services(server.url(path));
        AlertAnswerer answers;
        ZVCrashReporterController dialog("KorvaneVell", "the log");
        const std::size_t before = server.requests().size();
        dialog.userDidSubmitCrashReport({.notes = "notes", .crashlog = "the log", .name = "A", .email = ""});
        ASSERT_TRUE(eventually([&] { return server.requests().size() == before + 1; }));
        const HttpServer::Request& request = server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(request.body.startsWith("hash="));
        if (thanked)
            ASSERT_TRUE(eventually([&] { return !answers.alerts().empty(); }));
        else
            QTest::qWait(300);
        EXPECT_EQ(answers.messages(), thanked ? QStringList({"Thank you for your help!"}) : QStringList())
            << path;
    }
}

TEST(CrashReporter, NothingIsSentWithoutAnAddressOrInTheClear)
{
    // Nor is it offered, as agreeing would send nothing.
    for (const QUrl& address : {QUrl(), QUrl("http://example.org/crash")}) {
        const Services services(address);
        // Should it ask, the question is answered, so that the test fails rather than waits.
        AlertAnswerer answers({"Cancel"});
        QObject context;
        QDir(crashLogFolder()).mkpath(".");
        writeLog(crashLogFolder() + "/Quiet-1.crash", "log", 5);
        offerPendingCrashReport("Quiet", &context);
        QTest::qWait(700);
        EXPECT_TRUE(answers.alerts().empty()) << address.toString().toStdString();
        QFile::remove(crashLogFolder() + "/Quiet-1.crash");
    }
}

} // namespace
