#include "app/support/ZVDriverCommunicator.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/OutputRouting.h"
#include "platform/system/Bundle.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

namespace {

constexpr auto kvdSettingsKey = "ZVKVDSettings";
// The fields of those settings: the application last chosen.
constexpr auto favouriteNameKey = "name";
constexpr auto favouriteBundleKey = "bundle";
constexpr auto allApplications = "ZVAllApplications";
/// How long the service may take to hand out the device's address, and the device to answer.
constexpr int serviceMilliseconds = 1000;
constexpr int deviceMilliseconds = 10'000;

} // namespace

QString ZVDriverCommunicator::serviceSocketPath()
{
    const auto runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.startsWith('/') ? runtime + "/korvane-communicator.socket" : QString();
}

int ZVDriverCommunicator::connectTo(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto bytes = path.toLocal8Bit();
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()) + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

int ZVDriverCommunicator::ourPeer(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid()
               ? peer.pid
               : 0;
}

namespace {

bool sendLine(int socket, const QJsonObject& message)
{
    const auto line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    return ::send(socket, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL) == line.size();
}

/// The next line, within the time; none when the peer is gone or silent.
std::optional<QJsonObject> readLine(int socket, QByteArray& pending, int milliseconds)
{
    const auto deadline = microsecondsSinceBoot() + std::int64_t(milliseconds) * 1000;
    for (;;) {
        if (const auto end = pending.indexOf('\n'); end >= 0) {
            const auto message = QJsonDocument::fromJson(pending.left(end));
            pending.remove(0, end + 1);
            return message.isObject() ? std::optional(message.object()) : std::nullopt;
        }
        const auto left = (deadline - microsecondsSinceBoot()) / 1000;
        pollfd ready{socket, POLLIN, 0};
        char buffer[4096];
        if (left <= 0 || ::poll(&ready, 1, int(left)) != 1)
            return std::nullopt;
        const auto got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0 || pending.size() > 64 * 1024)
            return std::nullopt;
        pending.append(buffer, got);
    }
}

QString binaryOf(int processID)
{
    return QFileInfo(QFile::symLinkTarget(QString("/proc/%1/exe").arg(processID))).fileName();
}

} // namespace

DriverStatus driverStatusForVersion(const QString& version)
{
    const auto parts = version.split('.');
    if (parts.size() < 2)
        return DriverStatus::Current;
    const int major = parts[0].toInt();
    const int minor = parts[1].toInt();
    if (major >= 2)
        return DriverStatus::Incompatible;
    if (major < 1 || (major == 1 && minor <= 1))
        return DriverStatus::Outdated;
    return DriverStatus::Current;
}

RetryStep retryStep(std::int64_t ticksSinceLastAttempt, int attempts)
{
    if (ticksSinceLastAttempt > 900)
        return {0, true};
    if (ticksSinceLastAttempt < 120)
        return {attempts < 4 ? 300 : 2000, false};
    return {};
}

std::int64_t tickCount()
{
    return microsecondsSinceBoot() / 16666;
}

/// A serial queue: one thread that does its work in the order it was given.
class ZVDriverCommunicator::Worker {
public:
    Worker()
        : thread_([this] { run(); })
    {
    }
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void post(std::function<void()> work)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_all();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return ending_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            guarded(work);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    std::thread thread_;
};

ZVDriverCommunicator& ZVDriverCommunicator::sharedInstance()
{
    static auto* communicator = new ZVDriverCommunicator;
    return *communicator;
}

ZVDriverCommunicator::ZVDriverCommunicator()
    : worker_(std::make_unique<Worker>())
{
    const auto settings = defaults().value(kvdSettingsKey).toMap();
    favouriteName_ =
        settings.contains(favouriteNameKey) ? settings.value(favouriteNameKey).toString() : allApplications;
    favouriteBundle_ = settings.value(favouriteBundleKey).toString();
    // Where our own sound goes is where the sound of the others goes on to.
    defaults().observe({setting::outputDevice}, this, [this] {
        const auto uid = defaults().value(setting::outputDevice).toMap().value(outputDeviceIDKey).toString();
        worker_->post([this, uid] { outputDeviceChosen(uid); });
    });
}

ZVDriverCommunicator::~ZVDriverCommunicator()
{
    worker_.reset();
    if (driverSocket_ >= 0)
        ::close(driverSocket_);
}

QString ZVDriverCommunicator::favouriteBundle() const
{
    std::lock_guard lock(mutex_);
    return favouriteBundle_;
}

void ZVDriverCommunicator::post(std::function<void()> work)
{
    worker_->post(std::move(work));
}

std::optional<bool> ZVDriverCommunicator::connectedAfterQueuedWork(std::chrono::milliseconds within)
{
    // Shared, since the answer may come after we stopped waiting for it.
    auto answer = std::make_shared<std::promise<bool>>();
    auto connectedThen = answer->get_future();
    worker_->post([this, answer] { answer->set_value(connected()); });
    if (connectedThen.wait_for(within) != std::future_status::ready)
        return std::nullopt;
    return connectedThen.get();
}

std::vector<ZVDriverCommunicator::RunningApplication> ZVDriverCommunicator::runningApplications()
{
    auto answer = std::make_shared<std::promise<std::optional<QJsonObject>>>();
    auto listed = answer->get_future();
    worker_->post([this, answer] { answer->set_value(ask({{"op", "listApplications"}})); });
    if (listed.wait_for(std::chrono::milliseconds(serviceMilliseconds)) != std::future_status::ready)
        return {};
    std::vector<RunningApplication> applications;
    if (const auto reply = listed.get())
        for (const auto& each : reply->value("applications").toArray()) {
            const auto application = each.toObject();
            if (application.value("pid").toInt() > 0)
                applications.push_back({application.value("pid").toInt(),
                                        application.value("name").toString(),
                                        application.value("binary").toString()});
        }
    return applications;
}

void ZVDriverCommunicator::sync()
{
    // The worker holds the promise with us, so nothing it touches lies on a stack that we may leave as soon
    // as the value is set.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    worker_->post([done] { done->set_value(); });
    finished.wait();
}

void ZVDriverCommunicator::reconnectToDriver()
{
    worker_->post([this] {
        const auto step = retryStep(tickCount() - lastAttempt_, attempts_);
        if (step.resetAttempts)
            attempts_ = 0;
        if (step.waitMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.waitMilliseconds));
        if (attempts_++ >= attemptsPerRun)
            return;
        connectToDriver();
    });
}

void ZVDriverCommunicator::connectToDriver()
{
    if (connected()) {
        inFlux_ = false;
        return;
    }
    inFlux_ = true;
    lastAttempt_ = tickCount();
    const auto fail = [this] {
        status_ = DriverStatus::Unreachable;
        inFlux_ = false;
        // Scheduled behind this attempt, so that its wait starts from now.
        reconnectToDriver();
    };

    const int service = connectTo(serviceSocketPath());
    if (service < 0 || !ourPeer(service)) {
        if (service >= 0)
            ::close(service);
        return fail();
    }
    QByteArray pending;
    std::optional<QJsonObject> answer;
    if (sendLine(service, {{"id", 1}, {"op", "retrieveServerXPCEndpoint"}}))
        answer = readLine(service, pending, serviceMilliseconds);
    ::close(service);
    const auto endpoint = answer ? answer->value("endpoint").toString() : QString();
    qCInfo(ZVLogger).noquote() << "I managed to retrieve a listener..." << endpoint;
    const int driver = endpoint.isEmpty() ? -1 : connectTo(endpoint);
    if (driver < 0 || !ourPeer(driver)) {
        if (driver >= 0)
            ::close(driver);
        return fail();
    }
    driverSocket_ = driver;
    const auto version = ask({{"op", "getDeviceVersion"}});
    status_ = driverStatusForVersion(version ? version->value("version").toString() : QString());
    inFlux_ = false;
    const auto started = ask({{"op", "startVirtualDevice"}, {"client", QString::number(::getpid())}});
    if (!started)
        return;
    if (!started->value("ok").toBool())
        qCInfo(ZVLogger).noquote() << "The virtual device did not start:"
                                   << started->value("error").toString();
    // A service that came back has forgotten the routing that was asked of the one before.
    if (!clientList_.empty()) {
        playingThrough_ = false;
        startPlaythrough();
    }
    inMainAsync(this, [this] { emit connectionChanged(); });
}

std::optional<QJsonObject> ZVDriverCommunicator::ask(QJsonObject message)
{
    const int socket = driverSocket_;
    if (socket < 0)
        return std::nullopt;
    message["id"] = ++lastID_;
    auto answer = sendLine(socket, message) ? readLine(socket, pending_, deviceMilliseconds) : std::nullopt;
    if (!answer || answer->value("id").toInt() != lastID_) {
        qCInfo(ZVLogger).noquote() << "direct interruption";
        dropDriver();
        reconnectToDriver();
        return std::nullopt;
    }
    return answer;
}

void ZVDriverCommunicator::dropDriver()
{
    const int socket = driverSocket_.exchange(-1);
    if (socket < 0)
        return;
    pending_.clear();
    ::close(socket);
    playingThrough_ = false;
    inMainAsync(this, [this] { emit connectionChanged(); });
}

void ZVDriverCommunicator::dropDriverLater()
{
    worker_->post([this] { dropDriver(); });
}

void ZVDriverCommunicator::recordFromApp(std::optional<int> processID)
{
    {
        std::lock_guard lock(mutex_);
        if (processID) {
            // Not its process group: programs that one script or launcher starts share one, and would be
            // recorded with it.
            wantedGroup_ = 0;
            favouriteBundle_ = binaryOf(*processID);
            favouriteName_ = favouriteBundle_;
        } else {
            wantedGroup_ = -1;
            favouriteName_ = allApplications;
            favouriteBundle_.clear();
        }
        defaults().setValue(kvdSettingsKey, QVariantMap{{favouriteNameKey, favouriteName_},
                                                        {favouriteBundleKey, favouriteBundle_}});
    }
    choiceMade_ = true;
    // Asking for its binary too finds a new copy of a program that has ended.
    const QJsonObject message{{"op", "setProcessGroup"},
                              {"group", int(wantedGroup_)},
                              {"process", processID.value_or(0)},
                              {"bundles", QJsonArray{favouriteBundle()}}};
    worker_->post([this, message] { ask(message); });
}

void ZVDriverCommunicator::applicationWillTerminate()
{
    worker_->post([this] {
        clientList_.clear();
        stopPlaythrough();
        ask({{"op", "rememberAggregates"}, {"aggregates", QJsonValue::Null}, {"default", QJsonValue::Null}});
    });
    stopVirtualDevice();
    // The service does the same when our connection closes; this only spares it the wait.
    connectedAfterQueuedWork(std::chrono::seconds(2));
}

void ZVDriverCommunicator::recordFavourite()
{
    if (choiceMade_)
        return;
    const auto binary = favouriteBundle();
    const QJsonObject message{{"op", "setProcessGroup"},
                              {"group", binary.isEmpty() ? -1 : 0},
                              {"process", 0},
                              {"bundles", QJsonArray{binary}}};
    worker_->post([this, message] { ask(message); });
}

void ZVDriverCommunicator::setVirtualDefault(bool on)
{
    worker_->post([this, on] {
        ask({{"op", "updateVirtualDevice"}, {"settings", QJsonObject{{"default", on}}}});
    });
}

void ZVDriverCommunicator::stopVirtualDevice()
{
    worker_->post([this] {
        ask({{"op", "stopVirtualDevice"}, {"client", QString::number(::getpid())}});
        dropDriver();
    });
}
