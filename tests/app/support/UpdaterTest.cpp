#include "app/support/SupportServices.h"
#include "app/support/UpdatePackage.h"
#include "app/support/ZVUpdater.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/Bundle.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include "support/AlertAnswerer.h"
#include "support/HttpServer.h"
#include "support/ReleasedBundle.h"
#include "support/Testing.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

namespace {

constexpr auto identifier = "com.Brindlecor.Korvane";

/// The folder zipped under its own name, with an extra entry if given.
QByteArray zipped(const QString& folder, const QByteArray& extraEntry = {})
{
    QByteArray bytes(8 << 20, '\0');
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, bytes.data(), std::size_t(bytes.size()), &used);
    const QString base = QFileInfo(folder).path();
    const auto add = [&](const QByteArray& name, const QByteArray& content, int mode, bool isFolder) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, isFolder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, mode);
        archive_entry_set_size(entry, isFolder ? 0 : content.size());
        archive_write_header(writer, entry);
        if (!isFolder)
            archive_write_data(writer, content.constData(), std::size_t(content.size()));
        archive_entry_free(entry);
    };
    QStringList paths{folder};
    for (QDirIterator items(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         items.hasNext();)
        paths << items.next();
    for (const QString& path : paths) {
        const QFileInfo item(path);
        QFile file(path);
        const QByteArray content =
            item.isDir() || !file.open(QIODevice::ReadOnly) ? QByteArray() : file.readAll();
        add(QDir(base).relativeFilePath(path).toUtf8() + (item.isDir() ? "/" : ""), content,
            item.isExecutable() ? 0755 : 0644, item.isDir());
    }
    if (!extraEntry.isEmpty())
        add(extraEntry, "sneaky", 0644, false);
    archive_write_close(writer);
    archive_write_free(writer);
    bytes.resize(qsizetype(used));
    return bytes;
}

struct KeyPair {
    KeyPair()
    {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             std::size_t(data.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
};

/// Build 99 in a folder named "it's here", served its updates from a server on this machine.
class Updating : public testing::Test {
protected:
    void SetUp() override
    {
        bundle = place.filePath("it's here/KorvaneVell.app");
        makeReleasedBundle(bundle, 99);
        SupportServices services = saved;
        services.bundleFolder = bundle;
        services.identifier = identifier;
        services.bundleVersion = "99";
        services.updatesURL = server.url("/info.plist");
        services.updatePublicKey = keys.publicKey;
        SupportServices::setCurrent(services);
        ZVUpdater::sharedInstance().setTerminator([this] { ++terminations; });
    }
    void TearDown() override { SupportServices::setCurrent(saved); }

    /// Announces build 100 and serves this archive, signed with this signature.
    void announce(const QByteArray& archive, const QByteArray& signature, int announcedBuild = 100,
                  std::optional<qsizetype> announcedSize = {})
    {
        server.serve("/update.zip", {200, archive});
        const qsizetype size = announcedSize.value_or(archive.size());
        const QVariantMap info{{"productVersion", "1.0." + QString::number(announcedBuild)},
                               {"bundleVersion", QString::number(announcedBuild)},
                               {"productReleaseNotes", "Better."},
                               {"fileSize", size},
                               {"productURL", server.url("/update.zip").toString()},
                               {"localProductURL", server.url("/update.zip").toString()},
                               {"localFileSize", size},
                               {"productSignature", QString::fromLatin1(signature.toBase64())}};
        server.serve("/info.plist", {200, serializePropertyList(info), "application/xml"});
    }

    QByteArray newBuild(int build, const QByteArray& extraEntry = {})
    {
        QTemporaryDir& folder = builds.emplace_back();
        makeReleasedBundle(folder.filePath("KorvaneVell.app"), build);
        return zipped(folder.filePath("KorvaneVell.app"), extraEntry);
    }

    std::pair<QVariantMap, int> check()
    {
        std::optional<std::pair<QVariantMap, int>> answer;
        ZVUpdater::sharedInstance().checkNow(
            [&](const QVariantMap& info, int code) { answer.emplace(info, code); });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }));
        return answer.value_or(std::pair(QVariantMap(), 99));
    }

    std::pair<QVariantMap, int> download(const QVariantMap& info)
    {
        std::optional<std::pair<QVariantMap, int>> answer;
        ZVUpdater::sharedInstance().downloadWithInfo(
            info, [](const QString&, float) { return false; },
            [&](const QVariantMap& result, int code) { answer.emplace(result, code); });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }));
        return answer.value_or(std::pair(QVariantMap(), 99));
    }

    QString installedBuild() const
    {
        return readPropertyList(bundle + "/Info.plist")
            .value_or(QVariant())
            .toMap()
            .value("CFBundleVersion")
            .toString();
    }

    SupportServices saved = SupportServices::current();
    QTemporaryDir place;
    std::list<QTemporaryDir> builds;
    QString bundle;
    HttpServer server;
    KeyPair keys;
    int terminations = 0;
};

TEST_F(Updating, SignedNewerBuildIsInstalledAndStartsByItself)
{
    const QByteArray archive = newBuild(100);
    announce(archive, keys.sign(archive));

    const auto [info, found] = check();
    ASSERT_EQ(found, updateResult::newVersion);
    EXPECT_EQ(info.value("bundleVersion"), "100");
    const auto [unpacked, code] = download(info);
    ASSERT_EQ(code, updateResult::newVersion) << unpacked.value("message").toString().toStdString();
    const QString path = unpacked.value("path").toString();
    EXPECT_EQ(QFileInfo(path).fileName(), "KorvaneVell.app");

    // The relauncher waits for this stand-in for the running program.
    QProcess running;
    running.start("/bin/sleep", {"30"});
    ASSERT_TRUE(running.waitForStarted());
    ZVUpdater::sharedInstance().setWaitedProcess(running.processId());
    ZVUpdater::sharedInstance().installAndTerminateNow(path);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(installedBuild(), "100");
    EXPECT_FALSE(QFileInfo::exists(place.filePath("it's here/started")));

    running.kill();
    running.waitForFinished();
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(place.filePath("it's here/started")); }));
    QFile started(place.filePath("it's here/started"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), "100");
    // The old copy went to the Trash, and the folder holds the new one alone.
    EXPECT_EQ(
        QDir(place.filePath("it's here")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({"KorvaneVell.app", "started"}));
}

TEST_F(Updating, DoubtfulUpdatesChangeNothing)
{
    const QByteArray good = newBuild(100);
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
    const QByteArray escaping = newBuild(100, "../x");
    const QByteArray older = newBuild(98);
    const struct {
        const char* what;
        QByteArray archive;
        QByteArray signature;
    } cases[] = {
        {"a flipped byte", flipped, keys.sign(good)},
        {"an entry outside", escaping, keys.sign(escaping)},
        {"build 98 announced as 100", older, keys.sign(older)},
        {"another key", good, KeyPair().sign(good)},
    };
    for (const auto& [what, archive, signature] : cases) {
        SCOPED_TRACE(what);
        announce(archive, signature);
        const auto [info, found] = check();
        ASSERT_EQ(found, updateResult::newVersion) << what;
        const auto [result, code] = download(info);
        EXPECT_EQ(code, updateResult::failure) << what;
        EXPECT_FALSE(result.value("message").toString().isEmpty()) << what;
        EXPECT_EQ(installedBuild(), "99") << what;
        EXPECT_TRUE(QDir(folderOfType(StandardFolder::caches)).entryList({"Update-*"}, QDir::Dirs).isEmpty())
            << what;
        EXPECT_FALSE(QFileInfo::exists(folderOfType(StandardFolder::caches) + "/x")) << what;
    }

    // Announced as older, it is not even offered.
    announce(older, keys.sign(older), 98);
    EXPECT_EQ(check().second, updateResult::noNewVersion);
    EXPECT_EQ(terminations, 0);
}

TEST_F(Updating, TakesNoMoreThanTheAnnouncedSize)
{
    const QByteArray good = newBuild(100);
    QByteArray padded = good;
    padded.append(QByteArray(24 << 20, 'x'));
    const struct {
        const char* what;
        QByteArray archive;
        qsizetype announced;
    } cases[] = {
        {"one byte beyond", good, good.size() - 1},
        {"24 MB served for 1,000 bytes", padded, 1000},
    };
    for (const auto& [what, archive, announced] : cases) {
        SCOPED_TRACE(what);
        announce(archive, keys.sign(archive), 100, announced);
        const auto [info, found] = check();
        ASSERT_EQ(found, updateResult::newVersion);
        const auto [result, code] = download(info);
        EXPECT_EQ(code, updateResult::failure);
        EXPECT_EQ(result.value("message"), localized("The update is larger than was announced."));
        EXPECT_EQ(installedBuild(), "99");
    }
    // Announced as it is, the same archive is taken.
    announce(good, keys.sign(good));
    EXPECT_EQ(download(check().first).second, updateResult::newVersion);
    // The archive goes once it has been unpacked.
    EXPECT_TRUE(eventually(
        [] { return QDir(folderOfType(StandardFolder::caches)).entryList({"Korvane-*.zip"}).isEmpty(); }));
}

TEST_F(Updating, RefusesWhatTheServerDidNotServe)
{
    server.serve("/info.plist", {404, "missing"});
    const auto [info, code] = check();
    EXPECT_EQ(code, updateResult::failure);
    EXPECT_EQ(info.value("message"), "The server answered 404.");

    server.serve("/info.plist",
                 {200, "<plist><dict><key>productVersion</key><string>2</string></dict></plist>"});
    EXPECT_EQ(check().first.value("message"), localized("Corrupted version info file."));

    // Where no server is asked, no check is recorded.
    defaults().remove("ZVLastCheckDate3");
    defaults().remove(setting::lastCheckDateDisplay);
    SupportServices services = SupportServices::current();
    services.updatesURL = QUrl("http://example.org/info.plist");
    SupportServices::setCurrent(services);
    EXPECT_EQ(check().second, updateResult::failure);
    services.updatesURL = QUrl();
    SupportServices::setCurrent(services);
    EXPECT_EQ(check().first.value("message"),
              "This copy of Korvane Vell was built without an address for updates.");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_FALSE(defaults().value("ZVLastCheckDate3").isValid());
    EXPECT_FALSE(defaults().value(setting::lastCheckDateDisplay).isValid());
}

TEST_F(Updating, SecondRequestWhileOneRunsIsRefused)
{
    const QByteArray archive = newBuild(100);
    announce(archive, keys.sign(archive));
    std::vector<int> codes;
    ZVUpdater::sharedInstance().checkNow([&](const QVariantMap&, int code) { codes.push_back(code); });
    ZVUpdater::sharedInstance().checkNow([&](const QVariantMap&, int code) { codes.push_back(code); });
    ASSERT_TRUE(eventually([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, std::vector({updateResult::busy, updateResult::newVersion}));
}

TEST(UpdateQuestion, OffersTheDownloadPageOnlyWhereTheReleaseNamesOne)
{
    const struct {
        QString page;
        QStringList buttons;
    } cases[] = {
        {"https://example.org/download", {"Download and install", "Cancel", "Go to download page"}},
        {"", {"Download and install", "Cancel"}},
        {"file:///etc/passwd", {"Download and install", "Cancel"}},
    };
    for (const auto& [page, buttons] : cases) {
        SCOPED_TRACE(page.isEmpty() ? std::string("no page") : page.toStdString());
        AlertAnswerer answerer({"Cancel"});
        int code = -1;
        ZVUpdater::sharedInstance().askToProceed({{"productVersion", "2.0"}, {"downloadPageURL", page}},
                                                 nullptr,
                                                 [&](const QVariantMap&, int answer) { code = answer; });
        ASSERT_TRUE(eventually([&] { return code == 0; })) << page.toStdString();
        EXPECT_EQ(answerer.alerts().at(0).buttons, buttons) << page.toStdString();
    }
}

TEST(UpdatePackage, ComparesBuildNumbersAsNumbers)
{
    EXPECT_GT(compareNumerically("100", "99"), 0);
    EXPECT_GT(compareNumerically("10.10", "10.9"), 0);
    EXPECT_EQ(compareNumerically("1.02", "1.2"), 0);
    EXPECT_LT(compareNumerically("10.9.5", "10.15.0"), 0);
    EXPECT_LT(compareNumerically("1.0", "1.0.1"), 0);
    EXPECT_EQ(downloadSizeText(2'000'000) + " / " + downloadSizeText(7'000'000), "1.9MB / 6.7MB");
    EXPECT_EQ(downloadSizeText(512'000), "500kB");
}

TEST(UpdatePackage, OnlyReleasedCopiesReplaceThemselves)
{
    QTemporaryDir place;
    makeReleasedBundle(place.filePath("KorvaneVell.app"), 5);
    EXPECT_TRUE(isPackagedBundle(place.filePath("KorvaneVell.app")));
    EXPECT_FALSE(isPackagedBundle(bundlePath()));
    EXPECT_TRUE(isSafeDownloadAddress(QUrl("https://example.org/a.zip")));
    EXPECT_TRUE(isSafeDownloadAddress(QUrl("http://127.0.0.1:8080/a.zip")));
    EXPECT_FALSE(isSafeDownloadAddress(QUrl("http://example.org/a.zip")));
    EXPECT_FALSE(isSafeDownloadAddress(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(isWebPageAddress(QUrl("file:///etc/passwd")));
}

} // namespace
