#include "app/support/MoveOffer.h"

#include "app/support/SupportServices.h"
#include "app/support/UpdatePackage.h"
#include "app/support/ZVUpdater.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/DesktopServices.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr auto suppressKey = "moveToApplicationsFolderAlertSuppress";
/// What pkexec answers when the person dismissed the request for rights.
constexpr int authorizationDismissed = 126;

bool isNested(const QString& bundle)
{
    const QStringList parts = QFileInfo(bundle).path().split('/', Qt::SkipEmptyParts);
    return std::ranges::any_of(parts, [](const QString& part) { return part.endsWith(".app"); });
}

bool isInApplicationsFolder(const QString& bundle)
{
    for (const QString& folder : {userApplicationsFolder(), systemApplicationsFolder()})
        if (bundle.startsWith(folder + '/'))
            return true;
    return bundle.split('/', Qt::SkipEmptyParts).contains("Applications");
}

/// ~/Applications when it holds programs already, else /opt.
QString destinationFolder()
{
    const QDir user(userApplicationsFolder());
    if (user.exists() && !user.entryList({"*.app"}, QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        return user.path();
    return systemApplicationsFolder();
}

bool isWritable(const QString& path)
{
    return QFileInfo(path).isWritable();
}

void showFailure()
{
    ZVErrorPresenter::showMessage(localized("Could not move to Applications folder"));
}

/// Copies beside the destination and swaps, with the rights of an administrator when asked.
/// Answers the tool's exit status.
int moveBundle(const QString& source, const QString& destination, bool withRights)
{
    const QString mover = SupportServices::current().bundleFolder + "/support/KorvaneUpdater";
    QProcess process;
    if (withRights)
        process.start("/usr/bin/pkexec", {mover, "--move", source, destination});
    else
        process.start(mover, {"--move", source, destination});
    if (!process.waitForFinished(-1))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

QString userApplicationsFolder()
{
    return QDir::homePath() + "/Applications";
}

QString systemApplicationsFolder()
{
    return "/opt";
}

bool IsApplicationAtPathRunning(const QString& path)
{
    const QString folder = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString program = QFileInfo("/proc/" + process + "/exe").canonicalFilePath();
        if (program.startsWith(folder + '/'))
            return true;
    }
    return false;
}

void OfferMoveToApplicationsFolder()
{
    if (QThread::currentThread() != qApp->thread())
        return inMainAsync([] { OfferMoveToApplicationsFolder(); });
    if (defaults().boolForKey(suppressKey))
        return;
    const QString bundle = SupportServices::current().bundleFolder;
    // A build tree or the system's packages are never moved.
    if (!isPackagedBundle(bundle))
        return;
    const bool nested = isNested(bundle);
    if (isInApplicationsFolder(bundle) && !nested)
        return;

    const QString folder = destinationFolder();
    const bool toUser = folder == userApplicationsFolder();
    const QString destination = folder + '/' + QFileInfo(bundle).fileName();
    const bool needsRights =
        !isWritable(folder) || (QFileInfo::exists(destination) && !isWritable(destination));

    QString informative = localized("I can move myself to the Applications folder if you'd like.");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (needsRights)
        informative += ' ' + localized("Note that this will require an administrator password.");
    else if (!downloads.isEmpty() && bundle.startsWith(downloads + '/'))
        informative += ' ' + localized("This will keep your Downloads folder uncluttered.");
    const AlertButton answer = ZVErrorPresenter::showInfo({
        .mainMessage = localized(toUser ? "Move to Applications folder in your Home folder?"
                                        : "Move to Applications folder?"),
        .secondaryMessage = informative,
        .mainButton = localized("Move to Applications Folder"),
        .secondaryButton = localized("Do Not Move"),
        .style = AlertStyle::Informational,
        .dontDisplayPrefs = suppressKey,
    });
    if (answer != AlertButton::Main)
        return;
    // The box stops the offers only when the person declines.
    defaults().remove(suppressKey);

    qCInfo(ZVLogger) << "INFO -- Moving myself to the Applications folder";
    ZVUpdater& updater = ZVUpdater::sharedInstance();
    if (QFileInfo::exists(destination)) {
        if (!needsRights && IsApplicationAtPathRunning(destination)) {
            qCInfo(ZVLogger) << "INFO -- Switching to an already running version";
            QProcess::startDetached(destination + "/KorvaneVell", {});
            return updater.terminateApplication();
        }
        // Only a copy of ours is ever replaced, with the rights of an administrator or without.
        if (!isPackagedBundle(destination))
            return showFailure();
    }
    // Taken while the old copy, which holds it, is still there.
    const QString relauncher = updater.duplicateUpdater();
    if (relauncher.isEmpty())
        return;
    const int status = moveBundle(bundle, destination, needsRights);
    if (needsRights && status == authorizationDismissed) {
        qCInfo(ZVLogger) << "INFO -- Not moving because user canceled authorization";
        return;
    }
    if (status != 0) {
        qCInfo(ZVLogger).noquote() << formatText("ERROR -- Could not copy myself to %@", {destination});
        return showFailure();
    }
    if (!nested && !QDir(bundle).removeRecursively() && !moveToTrash(bundle))
        qCInfo(ZVLogger) << "WARNING -- Could not delete application after moving it to Applications folder";

    // The relauncher starts the moved copy once this one has ended.
    defaults().setValue(setting::installNewApplicationLocation, destination);
    defaults().synchronize();
    if (updater.launchUpdaterAt(relauncher))
        updater.terminateApplication();
}
