#include "app/support/ZVUpdater.h"

#include "app/support/SupportServices.h"
#include "app/support/UpdatePackage.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/tasks/ZVTaskController.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Bundle.h"
#include "platform/system/DesktopServices.h"
#include "platform/system/Log.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTimer>

namespace {

namespace key {
constexpr auto lastCheckDate = "ZVLastCheckDate3";
constexpr auto updaterLocation = "ZVUpdaterLocation";
constexpr auto installArchiveLocation = "ZVInstallArchiveLocation";
} // namespace key

constexpr auto relauncherName = "KorvaneUpdater";
constexpr qint64 guessedDownloadSize = 7000000;

qint64 checkInterval(int frequency)
{
    switch (frequency) {
    case 0: return 79200;
    case 1: return 561600;
    case 2: return 2419200;
    default: return 0;
    }
}

QVariantMap failure(const QString& message)
{
    return {{"message", message}};
}

QString replyError(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError || status >= 300)
        return localized("The server answered %d.", status);
    return reply.errorString();
}

/// Moves a folder, copying it when it lies on another volume.
bool moveItem(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to))
        return false;
    if (QDir().rename(from, to))
        return true;
    QProcess copy;
    copy.start("/bin/cp", {"-a", "--", from, to});
    if (!copy.waitForFinished(-1) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
        QDir(to).removeRecursively();
        return false;
    }
    QDir(from).removeRecursively();
    return true;
}

/// The private folder that an unpacked update lies in, for removing it.
QString unpackFolderOf(const QString& path)
{
    return QFileInfo(path).path();
}

void discardUnpacked(const QString& path)
{
    const QString folder = unpackFolderOf(path);
    if (folder.startsWith(folderOfType(StandardFolder::caches) + "/Update-"))
        QDir(folder).removeRecursively();
}

QString settingsFile()
{
    return folderOfType(StandardFolder::settings, false) + '/' + UserDefaults::ownDomain + ".plist";
}

bool hasSeveralLocalizations()
{
    return QDir(resourcePath("strings")).entryList({"*.strings"}, QDir::Files).size() >= 2;
}

} // namespace

ZVUpdater& ZVUpdater::sharedInstance()
{
    static auto* updater = new ZVUpdater;
    return *updater;
}

ZVUpdater::ZVUpdater()
    : terminate_([] { QCoreApplication::quit(); })
    , waitedProcess_(QCoreApplication::applicationPid())
{
}

void ZVUpdater::loadPlug()
{
    sharedInstance().performPeriodicCheck();
}

void ZVUpdater::performPeriodicCheck()
{
    trashUpdater();
    if (!defaults().boolForKey(setting::checkForUpdates) || SupportServices::current().updatesURL.isEmpty())
        return;
    const qint64 interval = checkInterval(defaults().intForKey(setting::checkFrequency));
    const QDateTime last = defaults().value(key::lastCheckDate).toDateTime();
    if (!last.isValid() || last.secsTo(QDateTime::currentDateTimeUtc()) >= interval)
        checkAndInstall(true);
}

void ZVUpdater::checkAndInstall(bool silent)
{
    checkNow([this, silent](const QVariantMap& info, int result) {
        switch (result) {
        case updateResult::noNewVersion:
            if (!silent)
                ZVErrorPresenter::showMessage(localized("No new version available"),
                                              localized("Your version of Korvane Tarn (%@) is up to date.",
                                                        SupportServices::current().shortVersion));
            break;
        case updateResult::newVersion:
            if (defaults().boolForKey(setting::downloadUpdates)) {
                setStatus("Started download");
                startDownload(info);
            } else {
                askToProceed(info, nullptr, [this](const QVariantMap& answer, int proceed) {
                    if (proceed == 1)
                        startDownload(answer);
                });
            }
            break;
        case updateResult::failure: presentError(info); break;
        default: break;
        }
    });
}

QNetworkReply* ZVUpdater::fetch(const QUrl& address)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return supportNetwork().get(request);
}

void ZVUpdater::checkNow(Completion completion)
{
    if (checking_ || downloading_) {
        qCInfo(ZVLogger).noquote() << (checking_ ? "Already checking..." : "Already downloading...");
        completion({}, updateResult::busy);
        return;
    }
    checking_ = true;
    completion_ = std::move(completion);
    if (revisionCheck_)
        revisionCheck_();

    const SupportServices& services = SupportServices::current();
    // Nothing is asked of a server then, so no check is recorded.
    if (services.updatesURL.isEmpty() || services.updatePublicKey.isEmpty())
        return doneChecking(
            failure(localized("This copy of Korvane Tarn was built without an address for updates.")),
            updateResult::failure, false);
    if (!isSafeDownloadAddress(services.updatesURL))
        return doneChecking(failure(localized("Updates are only fetched over a secure connection.")),
                            updateResult::failure, false);
    QNetworkReply* reply = fetch(services.updatesURL);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (replySucceeded(*reply))
            downloadedVersionInfo(reply->readAll());
        else
            doneChecking(failure(replyError(*reply)), updateResult::failure);
    });
}

void ZVUpdater::downloadedVersionInfo(const QByteArray& data)
{
    std::optional<QVariantMap> info;
    try {
        info = newerVersionIn(data, SupportServices::current().bundleVersion, QSysInfo::productVersion());
    } catch (const ZVError& error) {
        setStatus("Corrupted version info file.");
        return doneChecking(failure(error.message()), updateResult::failure);
    }
    if (!info) {
        setStatus("No new version available");
        return doneChecking({}, updateResult::noNewVersion);
    }
    setStatus("New version available");
    doneChecking(*info, updateResult::newVersion);
}

void ZVUpdater::doneChecking(const QVariantMap& info, int result, bool asked)
{
    progress_ = {};
    Completion completion = std::exchange(completion_, {});
    if (asked)
        saveDate();
    checking_ = false;
    downloading_ = false;
    inMainAsync(this, [info, result, completion, asked] {
        if (asked)
            defaults().setValue(setting::lastCheckDateDisplay,
                                QDateTime::currentDateTime().toString(Qt::ISODate));
        if (completion)
            completion(info, result);
    });
}

void ZVUpdater::saveDate()
{
    defaults().setValue(key::lastCheckDate, QDateTime::currentDateTimeUtc());
}

void ZVUpdater::setStatus(const QString& text)
{
    defaults().setValue(setting::lastCheckStatus, localized(text));
}

void ZVUpdater::askToProceed(const QVariantMap& info, QWidget* window, const Completion& completion)
{
    // A release that names no download page gets no button that would open nothing.
    const QUrl page(info.value("downloadPageURL").toString());
    ZVErrorPresenter::showInfo(
        {
            .mainMessage =
                localized("Version %@ of Korvane Tarn is available", info.value("productVersion").toString()),
            .secondaryMessage = info.value("productReleaseNotes").toString(),
            .mainButton = localized("Download and install"),
            .secondaryButton = localized("Cancel"),
            .tertiaryButton = isWebPageAddress(page) ? localized("Go to download page") : QString(),
            .style = AlertStyle::Informational,
        },
        window, [=](AlertButton answer) {
            if (answer == AlertButton::Main)
                completion(info, 1);
            else if (answer == AlertButton::Secondary)
                completion(info, 0);
            else if (answer == AlertButton::Tertiary) {
                QDesktopServices::openUrl(page);
                completion(info, 2);
            }
        });
}

void ZVUpdater::presentError(const QVariantMap& info, QWidget* window)
{
    if (info.contains("error"))
        ZVErrorPresenter::presentError(ZVError(info.value("error").toString()), window);
    else
        ZVErrorPresenter::showMessage(localized("Error"), info.value("message").toString(), window);
}

void ZVUpdater::startDownload(const QVariantMap& info)
{
    const auto task = std::make_shared<ZVTaskController>();
    task->setCanPause(false);
    task->setNotificationType(notificationType::fileOperation);
    task->startTaskWithName(localized("Download new version of Korvane Tarn"));
    downloadWithInfo(
        info,
        [task](const QString& text, float fraction) {
            task->setTaskName(text);
            task->progressTask(fraction);
            if (!task->cancelled())
                return false;
            task->stopTask();
            return true;
        },
        [this, task](const QVariantMap& result, int code) {
            if (code != updateResult::newVersion)
                task->cancel();
            task->stopTask();
            if (code == updateResult::newVersion)
                askToInstall(result, nullptr, [this](const QVariantMap& answer, int choice) {
                    const QString path = answer.value("path").toString();
                    if (choice == 2)
                        installAndTerminateLater(path);
                    else if (choice == 1)
                        installAndTerminateNow(path);
                });
            else if (code == updateResult::failure)
                presentError(result);
        });
}

void ZVUpdater::downloadWithInfo(const QVariantMap& info, Progress progress, Completion completion)
{
    if (checking_ || downloading_) {
        qCInfo(ZVLogger).noquote() << (checking_ ? "Already checking..." : "Already downloading...");
        completion({}, updateResult::busy);
        return;
    }
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    parameters_ = info;
    totalSize_ = info.value("fileSize").toLongLong();
    QUrl address(info.value("productURL").toString());
    if (!hasSeveralLocalizations()) {
        totalSize_ = info.value("localFileSize").toLongLong();
        if (info.contains("localProductURL"))
            address = QUrl(info.value("localProductURL").toString());
    }
    announcedSize_ = std::max<qint64>(totalSize_, 0);
    if (totalSize_ <= 0)
        totalSize_ = guessedDownloadSize;

    if (!isSafeDownloadAddress(address))
        return doneChecking(failure(localized("Updates are only fetched over a secure connection.")),
                            updateResult::failure);
    if (QByteArray::fromBase64(info.value("productSignature").toByteArray()).size() != 64)
        return doneChecking(failure(localized("The update is not signed.")), updateResult::failure);

    // The archive goes to disk as it arrives, whatever the server sends.
    auto archive =
        std::make_shared<QTemporaryFile>(folderOfType(StandardFolder::caches) + "/Korvane-XXXXXX.zip");
    QDir().mkpath(folderOfType(StandardFolder::caches));
    if (!archive->open())
        return doneChecking(failure(localized("The update could not be stored: %@", archive->errorString())),
                            updateResult::failure);

    userCancelled_ = false;
    downloading_ = true;
    QNetworkReply* reply = fetch(address);
    // Bytes wait in the network's buffers, not in ours, while the disk catches up.
    reply->setReadBufferSize(qint64(1) << 20);
    session_ = reply;
    auto refusal = std::make_shared<QString>();
    const auto take = [this, reply, archive, refusal] {
        const QByteArray block = reply->read(reply->bytesAvailable());
        if (block.isEmpty() || !refusal->isEmpty())
            return;
        if (announcedSize_ > 0 && archive->size() + block.size() > announcedSize_)
            *refusal = localized("The update is larger than was announced.");
        else if (archive->write(block) != block.size())
            *refusal = localized("The update could not be stored: %@", archive->errorString());
        if (!refusal->isEmpty())
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    auto* received = new qint64(0);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [received](qint64 bytes, qint64) { *received = bytes; });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer, received] {
        if (!session_) {
            timer->deleteLater();
            delete received;
            return;
        }
        if (showProgress(*received)) {
            userCancelled_ = true;
            session_->abort();
        }
    });
    timer->start(100);
    connect(reply, &QNetworkReply::finished, this, [this, reply, archive, refusal, take] {
        take();
        reply->deleteLater();
        session_ = nullptr;
        downloading_ = false;
        saveDate();
        if (userCancelled_) {
            setStatus("Cancelled by user");
            return doneChecking({{"error", localized("Cancelled by user")}}, updateResult::cancelled);
        }
        if (!refusal->isEmpty() || !replySucceeded(*reply)) {
            const QString error = refusal->isEmpty() ? replyError(*reply) : *refusal;
            defaults().setValue(setting::lastCheckStatus, error);
            return doneChecking(failure(error), updateResult::failure);
        }
        if (!archive->flush())
            return doneChecking(
                failure(localized("The update could not be stored: %@", archive->errorString())),
                updateResult::failure);
        downloadedArchive(archive);
    });
}

bool ZVUpdater::showProgress(qint64 received)
{
    if (!downloading_ || !progress_)
        return false;
    const QString text = downloadSizeText(received) + " / " + downloadSizeText(totalSize_);
    return progress_(text, float(double(received) / double(totalSize_)));
}

void ZVUpdater::downloadedArchive(std::shared_ptr<QTemporaryFile> archive)
{
    const QByteArray signature = QByteArray::fromBase64(parameters_.value("productSignature").toByteArray());
    if (archive->size() <= 10)
        return doneChecking(failure(localized("The update is damaged.")), updateResult::failure);

    const QVariantMap info = parameters_;
    const SupportServices services = SupportServices::current();
    const QString caches = folderOfType(StandardFolder::caches);
    async([this, archive, signature, info, services, caches] {
        QVariantMap result = info;
        int code = updateResult::newVersion;
        QString folder;
        try {
            // Mapped, the archive is read from the disk as it is judged, and takes no memory of its own.
            uchar* mapped = archive->map(0, archive->size());
            if (!mapped)
                throw ZVError(localized("The update is damaged."));
            const QByteArray data =
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(archive->size()));
            if (!verifyUpdateSignature(data, signature, services.updatePublicKey))
                throw ZVError(localized("The update does not carry our signature, so it was not unpacked."));
            inMainAsync(this, [this] { setStatus("New version available"); });
            folder = makePrivateFolder(caches, "Update");
            const QString path = unpackUpdate(data, folder);
            checkUnpackedBundle(path, services.identifier, info.value("bundleVersion").toString(),
                                services.bundleVersion);
            result["path"] = path;
        } catch (const ZVError& error) {
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
            result = failure(error.message());
            code = updateResult::failure;
        }
        inMainAsync(this, [this, result, code] { doneChecking(result, code); });
    });
}

void ZVUpdater::askToInstall(const QVariantMap& info, QWidget* window, const Completion& completion)
{
    ZVErrorPresenter::showInfo(
        {
            .mainMessage = localized("Korvane Tarn %@ has been downloaded and is ready to be installed",
                                     info.value("productVersion").toString()),
            .secondaryMessage = info.value("productReleaseNotes").toString(),
            .mainButton = localized("Install now"),
            .secondaryButton = localized("Cancel"),
            .tertiaryButton = localized("Install when I quit the program"),
            .style = AlertStyle::Informational,
        },
        window, [=](AlertButton answer) {
            if (answer == AlertButton::Main)
                completion(info, 1);
            else if (answer == AlertButton::Tertiary)
                completion(info, 2);
            else if (answer == AlertButton::Secondary)
                discardUnpacked(info.value("path").toString());
        });
}

void ZVUpdater::installAndTerminateNow(const QString& path, bool relaunch)
{
    if (path.isEmpty())
        return;
    if (!isPackagedBundle(SupportServices::current().bundleFolder)) {
        discardUnpacked(path);
        ZVErrorPresenter::showMessage(
            localized("This copy of Korvane Tarn cannot replace itself"),
            localized("Only a released copy updates itself; this one was built here or "
                      "installed with the system's packages."));
        return;
    }
    QString relauncher;
    if (relaunch && (relauncher = duplicateUpdater()).isEmpty())
        return;
    const QString location = replaceMyselfBy(path);
    discardUnpacked(path);
    if (location.isEmpty())
        return;
    defaults().setValue(setting::installNewApplicationLocation, location);
    defaults().synchronize();
    if (relaunch && launchUpdaterAt(relauncher))
        terminate_();
}

void ZVUpdater::installAndTerminateLater(const QString& path)
{
    defaults().setValue(key::installArchiveLocation, path);
    if (!std::exchange(installingAtEnd_, true))
        connect(qApp, &QCoreApplication::aboutToQuit, this, &ZVUpdater::applicationWillTerminate);
}

void ZVUpdater::applicationWillTerminate()
{
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, &ZVUpdater::applicationWillTerminate);
    installingAtEnd_ = false;
    const QString path = defaults().stringForKey(key::installArchiveLocation);
    if (path.isEmpty())
        return;
    defaults().remove(key::installArchiveLocation);
    installAndTerminateNow(path, false);
}

QString ZVUpdater::duplicateUpdater()
{
    const QString source = SupportServices::current().bundleFolder + "/support/" + relauncherName;
    QString copy = folderOfType(StandardFolder::caches) + '/' + relauncherName;
    QFile::remove(copy);
    QFile file(source);
    if (!file.copy(copy)) {
        presentError({{"error", localized("The relauncher could not be copied: %@", file.errorString())}});
        return {};
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    defaults().setValue(key::updaterLocation, copy);
    return copy;
}

QString ZVUpdater::replaceMyselfBy(const QString& path)
{
    const QString bundle = SupportServices::current().bundleFolder;
    const QString name = QFileInfo(path).fileName();
    QString target = QFileInfo(bundle).path() + '/' + name;
    const auto abort = [&] {
        discardUnpacked(path);
        ZVErrorPresenter::showInfo(AlertInfo{.mainMessage = localized("Install error"),
                                             .secondaryMessage = localized("Abort installation")});
        return QString();
    };

    // Beside the old copy first, so that the swap is a rename that cannot fail half-way.
    const QString staged = QFileInfo(bundle).path() + "/." + name + ".update";
    QDir(staged).removeRecursively();
    const bool isStaged = moveItem(path, staged);
    const QString newCopy = isStaged ? staged : path;
    if (isStaged) {
        qCInfo(ZVLogger).noquote() << formatText("** Try to trash myself at %@", {bundle});
        QString trashed;
        if (moveToTrash(bundle, &trashed)) {
            qCInfo(ZVLogger).noquote() << formatText("** Try to move %@ to %@", {path, target});
            if (moveItem(staged, target))
                return target;
            // Back where it was, as if nothing had happened.
            moveItem(trashed, bundle);
        }
    }
    ZVErrorPresenter::showInfo(AlertInfo{.mainMessage = localized("Trash error"),
                                         .secondaryMessage = localized("Move to Downloads")});
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        return abort();
    QDir().mkpath(downloads);
    target = downloads + '/' + name;
    qCInfo(ZVLogger).noquote() << formatText("** Try backup to move %@ to %@", {newCopy, target});
    if (moveItem(newCopy, target))
        return target;
    QDir(newCopy).removeRecursively();
    return abort();
}

bool ZVUpdater::launchUpdaterAt(const QString& path)
{
    if (path.isEmpty())
        return false;
    QProcess relauncher;
    relauncher.setProgram(path);
    relauncher.setArguments({"--wait", QString::number(waitedProcess_), "--settings", settingsFile()});
    if (relauncher.startDetached())
        return true;
    qCInfo(ZVLogger).noquote() << formatText("Failed to launch updater: %@", {relauncher.errorString()});
    return false;
}

void ZVUpdater::trashUpdater()
{
    const QString location = defaults().stringForKey(key::updaterLocation);
    if (!location.isEmpty() && (QFile::remove(location) || !QFileInfo::exists(location)))
        defaults().remove(key::updaterLocation);
}
