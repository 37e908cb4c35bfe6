// The service and the editors' connections: accepting them on the socket, reading their lines and
// answering them.

#include "communicator/Communicator.h"

#include "communicator/CommunicatorDetail.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace {

/// A line longer than this is no message of ours, and ends the connection.
constexpr std::size_t longestLine = 64 * 1024;

} // namespace

std::string communicatorSocketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    return std::string(runtime) + "/korvane-communicator.socket";
}

Communicator::Communicator(pa_mainloop* loop, int listener)
    : api_(pa_mainloop_get_api(loop))
    , listener_(listener)
{
    listening_ = api_->io_new(
        api_, listener_, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
            static_cast<Communicator*>(self)->accept();
        },
        this);
    connectServer();
}

Communicator::~Communicator()
{
    captures_.clear();
    playThroughs_.clear();
    for (auto& [socket, client] : clients_) {
        api_->io_free(client->event);
        ::close(socket);
    }
    api_->io_free(listening_);
    ::close(listener_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
}

void Communicator::accept()
{
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0)
        return;
    // The folder is the user's own, but the socket is the only door to the user's sound: check who knocks.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        logLine("refused a connection from another user");
        ::close(socket);
        return;
    }
    auto client = std::make_unique<Client>();
    client->socket = socket;
    client->process = peer.pid;
    client->event = api_->io_new(
        api_, socket, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
            auto& communicator = *static_cast<Communicator*>(self);
            if (const auto found = communicator.clients_.find(fd); found != communicator.clients_.end())
                communicator.readFrom(*found->second);
        },
        this);
    clients_[socket] = std::move(client);
}

void Communicator::readFrom(Client& client)
{
    char buffer[4096];
    const auto got = ::recv(client.socket, buffer, sizeof buffer, 0);
    if (got <= 0) {
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            drop(client.socket);
        return;
    }
    client.pending.append(buffer, std::size_t(got));
    const int socket = client.socket;
    for (auto end = client.pending.find('\n'); end != std::string::npos; end = client.pending.find('\n')) {
        const auto line = QByteArray::fromStdString(client.pending.substr(0, end));
        client.pending.erase(0, end + 1);
        const auto message = QJsonDocument::fromJson(line);
        if (!message.isObject()) {
            drop(socket);
            return;
        }
        handle(client, message.object());
        if (!clients_.count(socket))
            return;
    }
    if (client.pending.size() > longestLine)
        drop(socket);
}

void Communicator::send(Client& client, const QJsonObject& message)
{
    auto line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line.append('\n');
    // Replies are short; a peer that does not read them is gone for our purposes.
    if (::send(client.socket, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL) != line.size())
        drop(client.socket);
}

void Communicator::drop(int socket)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    api_->io_free(found->second->event);
    ::close(socket);
    clients_.erase(found);
    if (socket == owner_)
        teardown();
}

void Communicator::handle(Client& client, const QJsonObject& message)
{
    const auto operation = message.value("op").toString();
    const int id = message.value("id").toInt(-1);
    QJsonObject reply{{"id", id}};
    if (operation == "retrieveServerXPCEndpoint") {
        // Service and device answer on the same socket.
        reply["endpoint"] = QString::fromStdString(communicatorSocketPath());
    } else if (operation == "listApplications") {
        listApplications(client, id);
        return;
    } else if (operation == "getDeviceVersion") {
        reply["version"] = version;
    } else if (operation == "startVirtualDevice") {
        startDevice(client, id);
        return;
    } else if (operation == "stopVirtualDevice") {
        if (client.socket == owner_)
            teardown();
    } else if (operation == "emergencyTeardown") {
        teardown();
    } else if (operation == "rememberAggregates") {
        const auto output = message.value("default").toString();
        if (client.socket == owner_ && !output.isEmpty() && output != virtualSinkName
            && output != captureSinkName)
            restoreDefault_ = output;
    } else if (operation == "updateVirtualDevice") {
        // No settings end the routing; otherwise each key changes what it names and nothing else.
        const auto settings = message.value("settings");
        if (client.socket == owner_ && !settings.isObject()) {
            setVirtualDefault(false);
        } else if (client.socket == owner_) {
            const auto given = settings.toObject();
            if (given.value("output").isString())
                setRealOutput(given.value("output").toString());
            if (given.contains("default"))
                setVirtualDefault(given.value("default").toBool());
        }
    } else if (operation == "setProcessGroup") {
        if (client.socket == owner_) {
            group_ = message.value("group").toInt(0);
            process_ = message.value("process").toInt(0);
            binaries_.clear();
            for (const auto& binary : message.value("bundles").toArray())
                if (!binary.toString().isEmpty())
                    binaries_ << binary.toString();
            choiceMade_ = true;
            surveyStreams();
        }
    } else {
        reply["error"] = "unknown operation";
    }
    if (id >= 0)
        send(client, reply);
}
