#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QWidget;

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/// What the connected virtual device says of itself.
enum class DriverStatus : int {
    NotTried = -1,
    Current = 0,
    Outdated = 1,
    Incompatible = 2,
    Unreachable = 100
};

/// The verdict on a version of the form major.minor: 1.2 is the oldest current one.
DriverStatus driverStatusForVersion(const QString& version);

/// When the next attempt to reach the device comes, given the ticks (of about 1/60 s) since the last one
/// and the attempts of the current run.
struct RetryStep {
    int waitMilliseconds = 0;
    bool resetAttempts = false;
};
RetryStep retryStep(std::int64_t ticksSinceLastAttempt, int attempts);
/// Attempts in one run of retries.
constexpr int attemptsPerRun = 9;

/// Ticks since boot, about 1/60 s each.
std::int64_t tickCount();

/// The editor's client of the per-user communicator service, which owns the virtual output device and the
/// capture of one application. The service outlives us, so when our connection closes, however we end, it
/// puts the old default output back and removes the device.
///
/// One instance. The connection work runs on a serial worker of its own; the readable state may be read
/// from any thread.
class ZVDriverCommunicator final : public QObject {
    Q_OBJECT

public:
    static ZVDriverCommunicator& sharedInstance();
    /// At start-up: tries to reach the service and adds the entry that installs or removes it.
    static void loadPlug();

    /// Installs the service when it is not connected, else asks and removes it. Main thread.
    void toggleInstallation();
    /// Installs the service for this user and starts it; reports the outcome, then hides the window.
    void installKVD(QWidget* window);
    void uninstallKVD();
    /// The work of those two, without the alerts: the reason when it failed. Any thread but the main one.
    static std::optional<QString> installService();
    static std::optional<QString> removeService();
    bool isInstalling() const { return isInstalling_; }

    /// Starts or continues the retry schedule. Any thread; returns at once.
    void reconnectToDriver();
    /// Chooses whose sound is captured: a running process with its descendants and its process group, or
    /// every application with none.
    void recordFromApp(std::optional<int> processID);
    /// Makes the virtual device the default output, so that applications play into it, or puts the
    /// previous default back.
    void setVirtualDefault(bool on);
    /// Ends our use of the device; the service restores the default output and removes the device.
    void stopVirtualDevice();

    /// Waits until the queued work has been done. For tests, and for an orderly end.
    void sync();

    bool connected() const { return driverSocket_.load() >= 0; }
    bool inFlux() const { return inFlux_; }
    DriverStatus driverStatus() const { return status_; }
    QString favouriteName() const;
    QString favouriteBundle() const;
    int wantedGroup() const { return wantedGroup_; }

    /// The sink that applications are moved onto, and the source that carries the chosen application.
    static constexpr auto virtualDeviceUID = "KorvaneVD_UID";
    static constexpr auto captureDeviceUID = "KorvaneVD_Capture.monitor";

signals:
    /// On the main thread, whenever the connection comes or goes.
    void connectionChanged();

private:
    ZVDriverCommunicator();
    ~ZVDriverCommunicator() override;

    class Worker;

    /// Where the user's service listens; empty without a runtime folder.
    static QString serviceSocketPath();
    /// A connected socket, or -1.
    static int connectTo(const QString& path);
    /// The process at the other end when it runs as our user, whoever put the socket there; else 0.
    static int ourPeer(int socket);

    void connectToDriver();
    void dropDriver();
    /// The same, behind the queued work.
    void dropDriverLater();
    /// Sends a message on the device's connection and waits for its answer; none if the connection failed.
    std::optional<QJsonObject> ask(QJsonObject message);

    std::unique_ptr<Worker> worker_;
    std::atomic<int> driverSocket_ = -1;
    // Of the device's connection; the worker's alone.
    int lastID_ = 0;
    QByteArray pending_;
    std::atomic<bool> inFlux_ = true;
    std::atomic<bool> isInstalling_ = false;
    std::atomic<DriverStatus> status_ = DriverStatus::NotTried;
    std::atomic<std::int64_t> lastAttempt_ = 0;
    std::atomic<int> attempts_ = 0;
    std::atomic<int> wantedGroup_ = -1;

    mutable std::mutex mutex_;
    QString favouriteName_;
    QString favouriteBundle_;
};
