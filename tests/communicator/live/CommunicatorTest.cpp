#include "platform/system/Bundle.h"
#include "support/SoundServer.h"
#include "support/Testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace {

QString socketPath()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/korvane-communicator.socket";
}

int connectToCommunicator()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = socketPath().toStdString();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

/// The service, running for the length of a test.
class Service {
public:
    Service()
    {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(bundlePath() + "/support/KorvaneCommunicator", {});
        EXPECT_TRUE(eventually([] {
            const int socket = connectToCommunicator();
            return socket >= 0 && ::close(socket) == 0;
        }));
    }
    ~Service()
    {
        process_.terminate();
        EXPECT_TRUE(process_.waitForFinished(10'000));
        EXPECT_EQ(process_.exitCode(), 0);
    }
    Q_DISABLE_COPY_MOVE(Service)

private:
    QProcess process_;
};

/// One connection, asking one question at a time.
class Connection {
public:
    Connection()
        : socket_(connectToCommunicator())
    {
    }
    ~Connection() { ::close(socket_); }
    Q_DISABLE_COPY_MOVE(Connection)

    QJsonObject ask(QJsonObject message)
    {
        message["id"] = ++lastID_;
        auto line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
        EXPECT_EQ(::send(socket_, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL), line.size());
        for (;;) {
            if (const auto end = pending_.indexOf('\n'); end >= 0) {
                const auto reply = QJsonDocument::fromJson(pending_.left(end)).object();
                pending_.remove(0, end + 1);
                EXPECT_EQ(reply.value("id").toInt(), lastID_);
                return reply;
            }
            pollfd ready{socket_, POLLIN, 0};
            char buffer[1024];
            const auto got = ::poll(&ready, 1, 10'000) == 1 ? ::recv(socket_, buffer, sizeof buffer, 0) : -1;
            if (got <= 0) {
                ADD_FAILURE() << "no reply to " << message.value("op").toString().toStdString();
                return {};
            }
            pending_.append(buffer, got);
        }
    }

private:
    int socket_;
    int lastID_ = 0;
    QByteArray pending_;
};

QString defaultSink()
{
    return pactl({"get-default-sink"});
}

bool virtualSinksListed()
{
    return pactl({"list", "short", "sinks"}).contains("KorvaneVD_");
}

TEST(Communicator, AnEditorThatDiesLeavesTheOldDefaultAndNoVirtualDevice)
{
    Service service;
    ASSERT_EQ(defaultSink(), "out");

    // The editor is a process of its own, which nothing warns before it ends.
    const auto start = QJsonDocument(QJsonObject{{"op", "startVirtualDevice"}, {"id", 1}, {"client", "0"}})
                           .toJson(QJsonDocument::Compact)
                       + '\n';
    const auto makeDefault = QJsonDocument(QJsonObject{{"op", "updateVirtualDevice"},
                                                       {"id", 2},
                                                       {"settings", QJsonObject{{"default", true}}}})
                                 .toJson(QJsonDocument::Compact)
                             + '\n';
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t editor = ::fork();
    if (editor == 0) {
        const int socket = connectToCommunicator();
        char reply[256];
        for (const auto* line : {&start, &makeDefault})
            if (::write(socket, line->constData(), std::size_t(line->size())) < 0
                || ::read(socket, reply, sizeof reply) <= 0)
                ::_exit(1);
        if (::write(ready[1], "!", 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(defaultSink(), "KorvaneVD_UID");

    ::kill(editor, SIGKILL);
    ::waitpid(editor, nullptr, 0);
    EXPECT_TRUE(eventually([] { return !virtualSinksListed(); }));
    EXPECT_EQ(defaultSink(), "out");
}

TEST(Communicator, RecordsOnlyTheChosenApplicationWhateverTheVolumes)
{
    Service service;
    Connection editor;
    EXPECT_EQ(editor.ask({{"op", "getDeviceVersion"}}).value("version").toString(), "1.2");
    ASSERT_TRUE(editor.ask({{"op", "startVirtualDevice"}, {"client", QString::number(::getpid())}})
                    .value("ok")
                    .toBool());
    editor.ask({{"op", "updateVirtualDevice"}, {"settings", QJsonObject{{"default", true}}}});
    ASSERT_EQ(defaultSink(), "KorvaneVD_UID");

    const TwoPlayers players;
    SinkMonitor captured("KorvaneVD_Capture");
    const struct {
        const char* how;
        QJsonObject choice;
        const char* volume;
        double low, high;
    } cases[] = {
        {"by group", {{"group", ::getpgid(players.firstProcessID())}}, "100%", 0.25, 0},
        {"by process", {{"group", 0}, {"process", players.firstProcessID()}}, "100%", 0.25, 0},
        {"by binary", {{"group", 0}, {"bundles", QJsonArray{"pacat"}}}, "100%", 0.25, 0},
        {"with the volume halved", {{"group", ::getpgid(players.firstProcessID())}}, "50%", 0.25, 0},
        {"everything", {{"group", -1}}, "100%", 0.25, 0.5},
    };
    for (const auto& [how, choice, volume, lowest, highest] : cases) {
        SCOPED_TRACE(how);
        // Named apart, since clang 14 cannot capture a structured binding.
        const double low = lowest, high = highest;
        pactl({"set-sink-volume", "KorvaneVD_UID", volume});
        pactl({"set-sink-volume", "out", volume});
        auto message = choice;
        message["op"] = "setProcessGroup";
        editor.ask(message);
        // The streams of the new choice take a moment to reach the capture.
        EXPECT_TRUE(eventually([&] {
            const auto heard = captured.listen(2205);
            return std::abs(amplitudeAt(heard[0], 440) - low) < 0.01
                   && std::abs(amplitudeAt(heard[0], 1000) - high) < 0.01;
        })) << how;
        // Then half a second holds the chosen stream alone, at its level. A busy machine may let the sound
        // server drop a moment of the copy, so a half second with such a gap is heard again.
        double at440 = 0, at1000 = 0;
        EXPECT_TRUE(eventually([&] {
            const auto heard = captured.listen(22050);
            at440 = amplitudeAt(heard[0], 440);
            at1000 = amplitudeAt(heard[0], 1000);
            return std::abs(at440 - low) < 0.005 && std::abs(at1000 - high) < 0.005;
        })) << how
            << ": " << at440 << " at 440 Hz, " << at1000 << " at 1000 Hz";
    }

    // Meanwhile the real output carries both, as it did before.
    SinkMonitor output("out");
    EXPECT_TRUE(eventually([&] {
        const auto heard = output.listen(2205);
        return std::abs(amplitudeAt(heard[0], 440) - 0.25) < 0.01
               && std::abs(amplitudeAt(heard[0], 1000) - 0.5) < 0.01;
    }));
}

} // namespace
