#include "app/support/ZVManualManager.h"

#include "app/support/SupportServices.h"
#include "framework/core/Strings.h"
#include "framework/tasks/ZVTaskController.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Bundle.h"
#include "platform/system/Log.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

constexpr auto manualSubfolder = "KorvaneVell3";
constexpr double firstLaunchDelaySeconds = 5.0;

QString manualName()
{
    return localized("manual.pdf");
}

QString recordName()
{
    return localized("manualInfo.plist");
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString text(const QVariantMap& entry, const char* key, const char* fallback)
{
    const QString value = entry.value(key).toString();
    return value.isEmpty() ? QString(fallback) : value;
}

} // namespace

ZVManualManager& ZVManualManager::sharedInstance()
{
    static auto* manager = new ZVManualManager;
    return *manager;
}

QStringList ZVManualManager::manualFolders()
{
    // The system's data folders first, as they come, the person's own last.
    QStringList folders;
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (qsizetype index = locations.size() - 1; index >= 1; --index)
        folders << locations[index] + "/KorvaneVell";
    folders << folderOfType(StandardFolder::applicationSupport, false);
    return folders;
}

QString ZVManualManager::shippedManual()
{
    return resourcePath("manual/manual.pdf");
}

void ZVManualManager::showHelp(Opening opening)
{
    if (downloading_) {
        ZVErrorPresenter::showMessage(localized("The manual is currently being downloaded."));
        return;
    }
    const QVariantMap current = scanForManual();
    const QString required = SupportServices::current().requiredManualVersion;
    if (SupportServices::current().manualsURL.isEmpty()) {
        launchManualAt(current.contains("path") ? current.value("path").toString() : shippedManual(),
                       opening);
        return;
    }
    if (current.contains("path")) {
        if (current.value("version").toString().compare(required) < 0
            && ZVErrorPresenter::doContinue(localized("Update manual?"),
                                            localized("Explanation outdated manual")))
            installManual();
        else
            launchManualAt(current.value("path").toString(), opening);
        return;
    }
    if (ZVErrorPresenter::doContinue(localized("Download manual?"), localized("Explanation download")))
        installManual();
    else
        launchManualAt(shippedManual(), opening);
}

bool ZVManualManager::showHelpOnFirstLaunch(QObject* context)
{
    if (defaults().intForKey(lastOpenedKey) != 0)
        return false;
    defaults().setValue(lastOpenedKey, 1);
    inMainAfter(firstLaunchDelaySeconds, context, [this] { showHelp(Opening::unasked); });
    return true;
}

QVariantMap ZVManualManager::scanForManual() const
{
    QVariantMap current;
    for (const QString& folder : manualFolders())
        scanForManualAt(folder, current);
    return current;
}

void ZVManualManager::scanForManualAt(const QString& folder, QVariantMap& current) const
{
    const QString dir = folder + '/' + manualSubfolder;
    const QVariantMap record = readPropertyList(dir + '/' + recordName()).value_or(QVariant()).toMap();
    if (!record.contains(manualName()) || !QFileInfo::exists(dir + '/' + manualName()))
        return;
    const QVariantMap entry = record.value(manualName()).toMap();
    const QString version = text(entry, "version", "0.0");
    const QString revision = text(entry, "revision", "1");
    const QString currentVersion = text(current, "version", "0.0");
    const QString currentRevision = text(current, "revision", "1");
    if (current.isEmpty() || version.compare(currentVersion) > 0
        || (version == currentVersion && revision.compare(currentRevision) > 0))
        current = {{"version", version}, {"revision", revision}, {"path", dir + '/' + manualName()}};
}

QNetworkReply* ZVManualManager::fetch(const QUrl& address)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return supportNetwork().get(request);
}

void ZVManualManager::installManual()
{
    const QUrl address = SupportServices::current().manualsURL;
    if (!isSafeDownloadAddress(address)) {
        ZVErrorPresenter::showMessage(localized("The server holding the manual could not be accessed."),
                                      localized("Check your internet connection and try again later."));
        return;
    }
    QNetworkReply* reply = fetch(address);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (replySucceeded(*reply))
            installManualCompleted(reply->readAll());
        else
            ZVErrorPresenter::showMessage(localized("The server holding the manual could not be accessed."),
                                          localized("Check your internet connection and try again later."));
    });
}

void ZVManualManager::installManualCompleted(const QByteArray& data)
{
    const auto list = parsePropertyList(data);
    if (!list || list->typeId() != QMetaType::QVariantList) {
        ZVErrorPresenter::showMessage(localized("An error occured while downloading the manual: ")
                                      + localized("The list of manuals is damaged."));
        return;
    }
    const QString required = SupportServices::current().requiredManualVersion;
    QVariantMap chosen;
    for (const QVariant& item : list->toList()) {
        const QVariantMap entry = item.toMap();
        const QString version = entry.value("version").toString();
        if (version == required) {
            chosen = entry;
            break;
        }
        if (version.compare(required) > 0)
            chosen = entry;
    }
    if (chosen.isEmpty()) {
        ZVErrorPresenter::showMessage(
            localized("No recent version of the manual could be found on the server."),
            localized("Explanation no manual on server"));
        return;
    }
    startDownload(chosen);
}

void ZVManualManager::checkForRevision()
{
    const QUrl address = SupportServices::current().manualsURL;
    if (!isSafeDownloadAddress(address))
        return;
    const QVariantMap current = scanForManual();
    QNetworkReply* reply = fetch(address);
    connect(reply, &QNetworkReply::finished, this, [this, reply, current] {
        reply->deleteLater();
        if (replySucceeded(*reply))
            installRevisedManual(reply->readAll(), current);
    });
}

void ZVManualManager::installRevisedManual(const QByteArray& data, const QVariantMap& current)
{
    if (current.isEmpty())
        return;
    for (const QVariant& item : parsePropertyList(data).value_or(QVariant()).toList()) {
        const QVariantMap entry = item.toMap();
        if (entry.value("version").toString() != current.value("version").toString())
            continue;
        if (entry.value("revision").toString().compare(current.value("revision").toString()) > 0
            && !downloading_
            && ZVErrorPresenter::doContinue(localized("Update manual?"),
                                            localized("Explanation new version")))
            startDownload(entry);
        return;
    }
}

void ZVManualManager::startDownload(const QVariantMap& entry)
{
    const QUrl address(entry.value("url").toString());
    if (!isSafeDownloadAddress(address)) {
        ZVErrorPresenter::showMessage(localized("The server holding the manual could not be accessed."),
                                      localized("Check your internet connection and try again later."));
        return;
    }
    downloadVersion_ = entry.value("version").toString();
    downloadRevision_ = entry.value("revision").toString();
    totalSize_ = std::max<qint64>(1, entry.value("size").toLongLong());
    downloadController_ = std::make_shared<ZVTaskController>();
    downloadController_->setCanPause(false);
    downloadController_->startTaskWithName(localized("Download manual for Korvane Tarn"));
    downloading_ = true;

    QPointer<QNetworkReply> reply = fetch(address);
    auto* received = new qint64(0);
    // Past the size announced it is not the manual, and all of it would wait in memory.
    const qint64 announced = entry.value("size").toLongLong();
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [received, reply, announced, tooLarge](qint64 bytes, qint64) {
                *received = bytes;
                if (announced > 0 && bytes > announced && reply && !*tooLarge) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer, reply, received] {
        if (!reply) {
            timer->deleteLater();
            delete received;
        } else if (showProgress(*received)) {
            reply->abort();
        }
    });
    timer->start(100);
    connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge] {
        reply->deleteLater();
        if (*tooLarge)
            return connectionDidFinishLoading({});
        const QByteArray data = reply->readAll();
        if (replySucceeded(*reply) && !data.isEmpty())
            return connectionDidFinishLoading(data);
        const bool cancelled = downloadController_ && downloadController_->cancelled();
        downloading_ = false;
        if (auto task = std::exchange(downloadController_, nullptr))
            task->stopTask();
        if (!cancelled)
            ZVErrorPresenter::presentError(ZVError(reply->errorString()));
    });
}

bool ZVManualManager::showProgress(qint64 received)
{
    if (!downloadController_)
        return false;
    downloadController_->setTaskName(downloadSizeText(received) + " / " + downloadSizeText(totalSize_));
    downloadController_->progressTask(float(double(received) / double(totalSize_)));
    return downloadController_->cancelled();
}

void ZVManualManager::connectionDidFinishLoading(const QByteArray& data)
{
    downloading_ = false;
    if (auto task = std::exchange(downloadController_, nullptr))
        task->stopTask();
    // An error page in place of the manual must not replace the one that works.
    if (data.size() <= 10 || !data.startsWith("%PDF-")) {
        ZVErrorPresenter::showMessage(localized("The manual could not be installed."),
                                      localized("The server sent something that is not a manual."));
        return;
    }
    if (!installManualFrom(data, manualFolders().constLast())) {
        qCInfo(ZVLogger) << "failed";
        ZVErrorPresenter::showMessage(
            localized("The manual could not be installed."),
            localized("Make sure that you have the permission to modify your Library "
                      "folder."));
        return;
    }
    showHelp();
}

bool ZVManualManager::installManualFrom(const QByteArray& pdf, const QString& folder)
{
    const QString dir = folder + '/' + manualSubfolder;
    if (!QDir().mkpath(dir)) {
        qCInfo(ZVLogger).noquote() << formatText("Creating %@ failed", {dir});
        return false;
    }
    QVariantMap record = readPropertyList(dir + '/' + recordName()).value_or(QVariant()).toMap();
    QVariantMap entry;
    if (!downloadVersion_.isEmpty()) {
        entry["version"] = downloadVersion_;
        if (!downloadRevision_.isEmpty())
            entry["revision"] = downloadRevision_;
    }
    record[manualName()] = entry;
    // Each file is replaced whole, or not at all.
    return writeAtomically(dir + '/' + manualName(), pdf)
           && writeAtomically(dir + '/' + recordName(), serializePropertyList(record));
}

namespace {

/// Opens the file in the desktop's program for its kind; `failed` runs when there is none. xdg-open
/// tells that only by how it ends, which Qt's opening does not wait for, so it is run here.
void openOnDesktop(const QString& path, const std::function<void()>& failed)
{
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            failed();
        return;
    }
    // Owned by nobody, since xdg-open may wait for the viewer, which must outlive the program.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             failed();
                             process->deleteLater();
                         }
                     });
    process->start(opener, {path});
}

} // namespace

void ZVManualManager::launchManualAt(const QString& path, Opening opening)
{
    if (!QFileInfo(path).isReadable())
        return ZVErrorPresenter::showMessage(
            localized("The help file could not be opened"),
            localized("Try erasing the content of the folder 'Korvane Tarn' located in "
                      "your 'Library/Applications Support' folder."));
    // Where the desktop has no viewer, the person may still open the file with another program.
    const auto failed = [path, opening] {
        if (opening == Opening::unasked) {
            qCInfo(ZVLogger).noquote() << "No viewer opened" << path;
            return;
        }
        ZVErrorPresenter::showMessage(localized("The help file could not be opened"),
                                      localized("Make sure that Preview is installed on your system.", path));
    };
    if (!viewer_)
        openOnDesktop(path, failed);
    else if (!viewer_(path))
        failed();
}
