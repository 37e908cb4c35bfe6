#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QWidget;
struct DKDevice;

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    /// Chooses whose sound is captured: a running process with its descendants and the other copies of its
    /// binary, or every application with none.
    void recordFromApp(std::optional<int> processID);
    /// As the program quits: ends the routing and our use of the device, waiting for that a little.
    void applicationWillTerminate();
    /// Tells the service the choice that the settings keep, by the program's binary, until one is made.
    void recordFavourite();
    /// Makes the virtual device the default output, so that applications play into it, or puts the
    /// previous default back.
    void setVirtualDefault(bool on);
    /// Ends our use of the device; the service restores the default output and removes the device.
    void stopVirtualDevice();

    /// A program that plays sound now.
    struct RunningApplication {
        int processID = 0;
        QString name;
        QString binary;
    };
    /// Those the service sees, each once, not counting this program; none while not connected. Waits for
    /// the service at most a second.
    std::vector<RunningApplication> runningApplications();

    /// Registers something that records other applications. While any is registered, the virtual device
    /// is the default output, what plays there goes on to the real output (the system device), and the
    /// virtual device's volume and mute are mirrored onto it. The callback gets, on the worker, the
    /// system device and the device that carries the chosen application, 0 for either when absent. The
    /// client is only compared, never used. Any thread.
    void
    createVirtualDeviceForClient(const void* client,
                                 std::function<void(unsigned systemID, unsigned captureID)> callback = {});
    /// Takes every registration of the client out, ending the routing when none is left. Any thread.
    void destroyVirtualDeviceForClient(const void* client);
    /// Whether the driver is connected: true at once when it is, else a notice offers to install it, at
    /// most once in 30 s and never while an installation starts. Waits at most 2 s. Main thread.
    bool checkKVDInstalled();

    /// What the virtual device is told of the system device: its name, whether it has volume and mute, and
    /// where the sound goes on to; empty without one.
    static QJsonObject driverSettingsFor(const std::optional<DKDevice>& systemDevice);
    /// A device that sound can go on to: an output with channels that is not ours.
    static bool acceptableDevice(const DKDevice& device);
    /// The default output when acceptable, else the system device, else the first acceptable one.
    static std::optional<DKDevice> currentDefaultDevice(unsigned systemID);
    /// After the device list changed, the system device to play on to, and whether it is the only built-in
    /// one; none when nothing fits and a new default is to be found.
    struct SystemChoice {
        unsigned systemID = 0;
        bool soleBuiltinOutput = false;
    };
    static std::optional<SystemChoice> systemAfterListChange(const std::vector<DKDevice>& outputs,
                                                             unsigned systemID, bool soleBuiltinOutput);

    bool playingThrough() const { return playingThrough_; }
    unsigned systemID() const { return systemID_; }

    /// Waits until the queued work has been done. For tests, and for an orderly end.
    void sync();

    bool connected() const { return driverSocket_.load() >= 0; }
    DriverStatus driverStatus() const { return status_; }
    QString favouriteBundle() const;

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

    /// Gives work to the worker, which does it after what it was given before.
    void post(std::function<void()> work);
    /// Whether the driver is connected once the worker has done what it was given; none in time.
    std::optional<bool> connectedAfterQueuedWork(std::chrono::milliseconds within);

    void connectToDriver();
    // The routing, on the worker.
    void startPlaythrough();
    void stopPlaythrough();
    void adjustDefaultDeviceForPlaythrough();
    void makeLoopbackDefault();
    void checkSoleBuiltin();
    void sendDriverSettings();
    void defaultOutputHasChanged();
    void deviceListHasChanged();
    void volumeHasChanged(unsigned deviceID);
    /// The output device of the settings, by its type; empty for the default.
    void outputDeviceChosen(const QString& type);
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
    std::atomic<bool> showedAlert_ = false;
    std::atomic<bool> choiceMade_ = false;

    // The worker's.
    std::vector<const void*> clientList_;
    std::atomic<bool> playingThrough_ = false;
    std::atomic<unsigned> systemID_ = 0;
    bool soleBuiltinOutput_ = false;

    mutable std::mutex mutex_;
    QString favouriteName_;
    QString favouriteBundle_;
};
