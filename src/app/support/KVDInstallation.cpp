#include "app/support/ZVDriverCommunicator.h"

#include "framework/core/Strings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Bundle.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <signal.h>
#include <unistd.h>

#include <thread>

namespace {

constexpr Command toggleCommand{"toggleKVD", "Uninstall KVD..."};
/// Set once a person asked not to be offered the installation again.
constexpr auto checkKVDKey = "ZVCheckKVD";

QString installedProgram()
{
    return folderOfType(StandardFolder::applicationSupport) + "/KorvaneCommunicator";
}

QString autostartEntry()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
           + "/autostart/korvane-communicator.desktop";
}

/// An argument of a desktop entry's Exec key, quoted as the entry's rules ask.
QString quotedForExec(QString argument)
{
    for (const char* special : {"\\", "\"", "`", "$"})
        argument.replace(special, QString("\\") + special);
    return '"' + argument + '"';
}

/// Waits a little for something that the service does by itself.
template <typename Condition>
bool within(int milliseconds, Condition condition)
{
    for (int waited = 0; !condition(); waited += 10) {
        if (waited >= milliseconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

void ZVDriverCommunicator::loadPlug()
{
    auto& communicator = sharedInstance();
    communicator.reconnectToDriver();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &communicator,
                     [&communicator] { communicator.applicationWillTerminate(); });
    ZVKorvaneController::sharedInstance().createMenuItem(
        MenuPlace::Application, toggleCommand, [&communicator] { communicator.toggleInstallation(); },
        [&communicator] {
            return CommandState().titled(
                localized(communicator.connected() ? "Uninstall KVD..." : "Install KVD..."));
        });
}

void ZVDriverCommunicator::toggleInstallation()
{
    if (connected())
        uninstallKVD();
    else
        installKVD(nullptr);
}

std::optional<QString> ZVDriverCommunicator::installService()
{
    // A copy of our own, so that the service still starts at login after the program has moved.
    const auto program = installedProgram();
    QFile::remove(program + ".new");
    if (!QFile::copy(bundlePath() + "/support/KorvaneCommunicator", program + ".new")
        || !QFile::setPermissions(program + ".new", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || ::rename(QFile::encodeName(program + ".new").constData(), QFile::encodeName(program).constData())
               != 0)
        return localized("The service could not be copied to %@.", program);

    QDir().mkpath(QFileInfo(autostartEntry()).path());
    QSaveFile entry(autostartEntry());
    if (!entry.open(QIODevice::WriteOnly))
        return entry.errorString();
    entry.write(("[Desktop Entry]\nType=Application\nName=Korvane Vell communicator\nExec="
                 + quotedForExec(program) + "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n")
                    .toUtf8());
    if (!entry.commit())
        return entry.errorString();

    // It answers on its socket once it runs; a copy that runs already keeps running.
    QProcess service;
    service.setProgram(program);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    qint64 processID = 0;
    if (!service.startDetached(&processID))
        return service.errorString();
    const auto answers = [] {
        const int socket = connectTo(serviceSocketPath());
        const bool ours = socket >= 0 && ourPeer(socket) != 0;
        if (socket >= 0)
            ::close(socket);
        return ours;
    };
    if (!within(2000, answers))
        return localized("The service did not start.");
    return std::nullopt;
}

std::optional<QString> ZVDriverCommunicator::removeService()
{
    QFile::remove(autostartEntry());
    QFile::remove(installedProgram());
    // The running copy ends on a signal, and puts the user's sound back as it goes.
    const int socket = connectTo(serviceSocketPath());
    const int processID = socket >= 0 ? ourPeer(socket) : 0;
    if (socket >= 0)
        ::close(socket);
    if (processID > 0 && ::kill(processID, SIGTERM) == 0
        && !within(5000, [&] { return ::kill(processID, 0) != 0 && errno == ESRCH; }))
        return localized("The service did not end.");
    if (QFile::exists(autostartEntry()) || QFile::exists(installedProgram()))
        return localized("The service could not be removed.");
    return std::nullopt;
}

void ZVDriverCommunicator::installKVD(QWidget* window)
{
    isInstalling_ = true;
    async([this, window = QPointer<QWidget>(window)] {
        const auto failure = installService();
        inMain([&] {
            if (window)
                window->hide();
            if (failure)
                ZVErrorPresenter::showMessage(localized("Installation of KVD failed"), *failure);
            else
                ZVErrorPresenter::showMessage(localized("KVD was successfully installed!"));
        });
        isInstalling_ = false;
        lastAttempt_ = 0;
        attempts_ = 0;
        reconnectToDriver();
    });
}

bool ZVDriverCommunicator::checkKVDInstalled()
{
    const auto connectedNow = connectedAfterQueuedWork(std::chrono::seconds(2));
    if (!connectedNow)
        return false;
    if (*connectedNow)
        return true;
    if (isInstalling_ || showedAlert_.exchange(true))
        return false;
    inMainAfter(30, this, [this] { showedAlert_ = false; });

    const auto status = driverStatus();
    const auto answered = ZVErrorPresenter::showInfo({
        .mainMessage = localized(status == DriverStatus::Incompatible ? "KVD is incompatible"
                                 : status == DriverStatus::Outdated   ? "KVD is outdated"
                                                                      : "KVD is not installed"),
        .secondaryMessage = localized("Ask install now"),
        .mainButton = localized("Install KVD"),
        .secondaryButton = localized("Cancel"),
        .dontDisplayPrefs = checkKVDKey,
    });
    if (answered == AlertButton::Main)
        installKVD(nullptr);
    return false;
}

void ZVDriverCommunicator::uninstallKVD()
{
    const auto answer = ZVErrorPresenter::showInfo({
        .mainMessage = localized("Do you really wish to remove KVD?"),
        .secondaryMessage =
            localized("The output of other applications can no longer be recorded once KVD is removed."),
        .mainButton = localized("Remove KVD"),
        .secondaryButton = localized("Cancel"),
    });
    if (answer != AlertButton::Main)
        return;
    async([this] {
        const auto failure = removeService();
        dropDriverLater();
        inMain([&] {
            if (failure)
                ZVErrorPresenter::showMessage(localized("Removal of KVD failed"), *failure);
            else
                ZVErrorPresenter::showMessage(localized("KVD was successfully removed!"));
        });
    });
}
