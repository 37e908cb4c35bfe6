#include "platform/system/DesktopServices.h"

#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <condition_variable>

using namespace std::chrono_literals;

namespace {

constexpr auto programName = "Korvane Vell";
constexpr int replyTimeoutMilliseconds = 2000;

/// Most work is over long before the desktop could think of sleeping, and need not trouble it.
constexpr auto inhibitDelay = 2s;

struct Service {
    const char* name;
    const char* path;
    const char* interface;

    QDBusMessage call(const QString& method, const QVariantList& arguments,
                      const QDBusConnection& bus = QDBusConnection::sessionBus()) const
    {
        auto message = QDBusMessage::createMethodCall(name, path, interface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, replyTimeoutMilliseconds);
    }
};

constexpr Service notifications{"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications"};
constexpr Service sessionManager{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                 "org.gnome.SessionManager"};
constexpr Service powerManagement{"org.freedesktop.PowerManagement",
                                  "/org/freedesktop/PowerManagement/Inhibit",
                                  "org.freedesktop.PowerManagement.Inhibit"};
constexpr Service loginManager{"org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager"};

bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

/// Desktops differ in whom they listen to, so the services are tried in turn.
void holdOffSleep(const QString& reason, const std::function<void()>& waitForEnd)
{
    constexpr uint suspendFlag = 4;
    if (const auto cookie = sessionManager.call("Inhibit", {programName, 0u, reason, suspendFlag});
        succeeded(cookie)) {
        waitForEnd();
        sessionManager.call("Uninhibit", cookie.arguments());
    } else if (const auto cookie = powerManagement.call("Inhibit", {programName, reason});
               succeeded(cookie)) {
        waitForEnd();
        powerManagement.call("UnInhibit", cookie.arguments());
    } else {
        // The reply holds a descriptor, and closing that ends the request.
        const auto lock = loginManager.call("Inhibit", {"idle", programName, reason, "block"},
                                            QDBusConnection::systemBus());
        if (succeeded(lock))
            waitForEnd();
    }
}

} // namespace

void postNotification(const QString& title, const QString& body)
{
    async([=] {
        constexpr int defaultDuration = -1;
        const auto reply =
            notifications.call("Notify", {programName, 0u, QString(), title, body.toHtmlEscaped(),
                                          QStringList(), QVariantMap(), defaultDuration});
        if (!succeeded(reply))
            qCInfo(ZVLogger).noquote() << "Notification completed with error:" << reply.errorMessage();
    });
}

struct SleepInhibitor::Request {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

SleepInhibitor::SleepInhibitor(const QString& reason)
    : request_(std::make_shared<Request>())
{
    // Not on the shared pool: whoever waits for that to fall idle may be the one who holds the guard.
    std::thread([request = request_, reason] {
        const auto hasEnded = [&] { return request->ended; };
        if (std::unique_lock lock(request->mutex); request->changed.wait_for(lock, inhibitDelay, hasEnded))
            return;
        holdOffSleep(reason, [&] {
            std::unique_lock lock(request->mutex);
            request->changed.wait(lock, hasEnded);
        });
    }).detach();
}

SleepInhibitor::~SleepInhibitor()
{
    const std::scoped_lock lock(request_->mutex);
    request_->ended = true;
    request_->changed.notify_one();
}

bool moveToTrash(const QString& path, QString* trashed)
{
    // Without the folder that holds the Trash, Qt falls back to one in the current folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    QString location;
    if (!QFile::moveToTrash(path, &location))
        return false;
    if (QDir::isAbsolutePath(location)) {
        if (trashed)
            *trashed = location;
        return true;
    }
    // Qt also does so when it cannot tell the item's file system: it goes back, and its traces go.
    QFile::rename(location, path);
    const QString name = QFileInfo(location).fileName();
    QFile::remove(QStringLiteral("info/") + name + QStringLiteral(".trashinfo"));
    QDir().rmdir(QStringLiteral("files"));
    QDir().rmdir(QStringLiteral("info"));
    return false;
}
