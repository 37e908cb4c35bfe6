#include "communicator/Communicator.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace {

/// A line longer than this is no message of ours, and ends the connection.
constexpr std::size_t longestLine = 64 * 1024;

const pa_sample_spec captureSpec = {PA_SAMPLE_FLOAT32LE, 44100, 2};
/// How much a copy holds ahead: what is heard lags the application little, while what is recorded must
/// never run dry when the machine is busy, or the take would have gaps.
constexpr int heardMilliseconds = 40;
constexpr int takenMilliseconds = 250;

void logLine(const std::string& text)
{
    std::fprintf(stderr, "KorvaneCommunicator: %s\n", text.c_str());
}

void forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

int parentOf(int process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields after it do not.
    const auto end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(end + 1));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    return parent;
}

bool descendsFrom(int process, int ancestor)
{
    for (int step = 0; step < 64 && process > 1; ++step) {
        if (process == ancestor)
            return true;
        process = parentOf(process);
    }
    return false;
}

int processOf(const pa_proplist* properties)
{
    const char* text = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == 0 && value > 0 && value < (1L << 30) ? int(value) : 0;
}

} // namespace

std::string communicatorSocketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    return std::string(runtime) + "/korvane-communicator.socket";
}

struct Communicator::Client {
    int socket = -1;
    /// As the kernel reports it, not as the peer says.
    int process = 0;
    pa_io_event* event = nullptr;
    std::string pending;
};

/// One captured stream: the monitor of an application's stream, copied into the capture sink.
struct Communicator::Capture {
    pa_stream* monitor = nullptr;
    pa_stream* copy = nullptr;

    ~Capture()
    {
        for (auto* stream : {monitor, copy}) {
            if (!stream)
                continue;
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }
};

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

void Communicator::listApplications(Client& client, int id)
{
    if (!ready_)
        return send(client, {{"id", id}, {"applications", QJsonArray()}});
    struct Request {
        Communicator* self;
        int socket;
        int id;
        QJsonArray applications;
        std::set<int> seen;
    };
    forget(pa_context_get_sink_input_info_list(
        context_,
        [](pa_context*, const pa_sink_input_info* info, int last, void* data) {
            auto& request = *static_cast<Request*>(data);
            if (!last && info) {
                const int process = processOf(info->proplist);
                const char* name = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME);
                const char* binary = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
                // Our own copies, and the editor that asks, are no choice.
                if (process > 0 && process != ::getpid() && process != request.self->ownerProcess_
                    && !pa_proplist_gets(info->proplist, "korvane.capture")
                    && request.seen.insert(process).second)
                    request.applications.append(
                        QJsonObject{{"pid", process},
                                    {"name", QString::fromUtf8(name ? name : "")},
                                    {"binary", QString::fromUtf8(binary ? binary : "")}});
                return;
            }
            const std::unique_ptr<Request> done(&request);
            if (const auto found = done->self->clients_.find(done->socket);
                found != done->self->clients_.end())
                done->self->send(*found->second, {{"id", done->id}, {"applications", done->applications}});
        },
        new Request{this, client.socket, id, {}, {}}));
}

void Communicator::connectServer()
{
    ready_ = false;
    context_ = pa_context_new(api_, "Korvane Vell communicator");
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<Communicator*>(self)->serverStateChanged(); },
        this);
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOFAIL, nullptr);
}

void Communicator::serverStateChanged()
{
    switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY:
        ready_ = true;
        pa_context_set_subscribe_callback(
            context_,
            [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
                auto& communicator = *static_cast<Communicator*>(self);
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
                    return;
                if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
                    communicator.retries_.erase(index);
                    communicator.streamGone(index);
                    return;
                }
                forget(pa_context_get_sink_input_info(
                    communicator.context_, index,
                    [](pa_context*, const pa_sink_input_info* info, int last, void* self) {
                        if (!last && info)
                            static_cast<Communicator*>(self)->streamFound(*info);
                    },
                    self));
            },
            this);
        forget(pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
        if (const auto [socket, id] = std::exchange(waitingStart_, {-1, -1}); clients_.count(socket))
            startDevice(*clients_[socket], id);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        // The server went away, and our sinks with it: forget them and wait for the next server.
        logLine("lost the sound server");
        captures_.clear();
        playThroughs_.clear();
        virtualDefault_ = false;
        virtualSink_ = PA_INVALID_INDEX;
        virtualModule_ = captureModule_ = PA_INVALID_INDEX;
        pa_context_unref(context_);
        context_ = nullptr;
        ready_ = false;
        timeval when{};
        api_->time_new(
            api_, pa_timeval_add(pa_gettimeofday(&when), 1'000'000),
            [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
                api->time_free(event);
                static_cast<Communicator*>(self)->connectServer();
            },
            this);
        break;
    }
    default: break;
    }
}

void Communicator::startDevice(Client& client, int id)
{
    const auto refuse = [&](const char* why) { send(client, {{"id", id}, {"ok", false}, {"error", why}}); };
    if (!ready_) {
        // Answered once the server is there.
        waitingStart_ = {client.socket, id};
        return;
    }
    if (owner_ >= 0 && owner_ != client.socket)
        return refuse("the virtual device is in use");
    if (owner_ == client.socket && modulesPending_ == 0 && virtualModule_ != PA_INVALID_INDEX)
        return send(client, {{"id", id}, {"ok", true}});
    owner_ = client.socket;
    ownerProcess_ = client.process;
    startRequest_ = id;
    group_ = 0;
    choiceMade_ = false;

    // Whatever is the default now is what comes back when the editor is gone.
    forget(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto& communicator = *static_cast<Communicator*>(self);
            if (info && info->default_sink_name && communicator.restoreDefault_.isEmpty()
                && std::string_view(info->default_sink_name) != virtualSinkName)
                communicator.restoreDefault_ = info->default_sink_name;
        },
        this));

    const auto load = [this](const std::string& name, const char* title, std::uint32_t* module) {
        ++modulesPending_;
        const auto arguments = "sink_name=" + name + " format=float32le rate=44100 channels=2 norewinds=1"
                               + " sink_properties='device.description=\"" + title + "\"'";
        struct Request {
            Communicator* self;
            std::uint32_t* module;
            int generation;
        };
        forget(pa_context_load_module(
            context_, "module-null-sink", arguments.c_str(),
            [](pa_context* context, std::uint32_t index, void* data) {
                const std::unique_ptr<Request> request(static_cast<Request*>(data));
                auto& self = *request->self;
                --self.modulesPending_;
                // The editor went away while the sink was being made: it goes again at once.
                if (request->generation != self.generation_) {
                    if (index != PA_INVALID_INDEX)
                        forget(pa_context_unload_module(context, index, nullptr, nullptr));
                    return;
                }
                *request->module = index;
                if (self.modulesPending_ == 0)
                    self.finishStart();
            },
            new Request{this, module, generation_}));
    };
    if (virtualModule_ == PA_INVALID_INDEX)
        load(virtualSinkName, "Korvane Vell output", &virtualModule_);
    if (captureModule_ == PA_INVALID_INDEX)
        load(captureSinkName, "Korvane Vell application capture", &captureModule_);
    if (modulesPending_ == 0)
        finishStart();
}

void Communicator::finishStart()
{
    const bool loaded = virtualModule_ != PA_INVALID_INDEX && captureModule_ != PA_INVALID_INDEX;
    if (const auto found = clients_.find(owner_); found != clients_.end() && startRequest_ >= 0) {
        QJsonObject reply{{"id", startRequest_}, {"ok", loaded}};
        if (!loaded)
            reply["error"] = QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
        send(*found->second, reply);
    }
    startRequest_ = -1;
    if (!loaded)
        return teardown();
    forget(pa_context_get_sink_info_by_name(
        context_, virtualSinkName,
        [](pa_context*, const pa_sink_info* info, int last, void* self) {
            if (!last && info)
                static_cast<Communicator*>(self)->virtualSink_ = info->index;
        },
        this));
}

void Communicator::setVirtualDefault(bool on)
{
    if (!ready_ || virtualModule_ == PA_INVALID_INDEX)
        return;
    if (on) {
        // Said again when a person has chosen another default meanwhile: that becomes the real output.
        forget(pa_context_set_default_sink(context_, virtualSinkName, nullptr, nullptr));
        // What the applications play stays audible on the output they played on before: their streams
        // move onto the virtual output, and each move is seen as a change of the stream.
        if (!std::exchange(virtualDefault_, true))
            listStreams();
    } else if (std::exchange(virtualDefault_, false)) {
        playThroughs_.clear();
        if (!restoreDefault_.isEmpty())
            forget(pa_context_set_default_sink(context_, restoreDefault_.toUtf8().constData(), nullptr,
                                               nullptr));
    }
}

void Communicator::setRealOutput(const QString& sink)
{
    if (sink.isEmpty() || sink == virtualSinkName || sink == captureSinkName || sink == restoreDefault_)
        return;
    restoreDefault_ = sink;
    playThroughs_.clear();
    listStreams();
}

void Communicator::teardown()
{
    ++generation_;
    captures_.clear();
    playThroughs_.clear();
    virtualDefault_ = false;
    virtualSink_ = PA_INVALID_INDEX;
    choiceMade_ = false;
    owner_ = -1;
    startRequest_ = -1;
    if (ready_) {
        // The server handles requests in order: the old default is back before our sinks go.
        if (!restoreDefault_.isEmpty())
            forget(pa_context_set_default_sink(context_, restoreDefault_.toUtf8().constData(), nullptr,
                                               nullptr));
        for (auto* module : {&virtualModule_, &captureModule_})
            if (*module != PA_INVALID_INDEX)
                forget(pa_context_unload_module(context_, *module, nullptr, nullptr));
    }
    virtualModule_ = captureModule_ = PA_INVALID_INDEX;
    restoreDefault_.clear();
}

void Communicator::shutDown()
{
    teardown();
    if (!ready_)
        return api_->quit(api_, 0);
    // Requests are answered in order, so once this one is, the earlier ones are done.
    forget(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info*, void* api) {
            static_cast<pa_mainloop_api*>(api)->quit(static_cast<pa_mainloop_api*>(api), 0);
        },
        api_));
}

void Communicator::surveyStreams()
{
    if (!ready_)
        return;
    // A new choice: start over, keeping nothing of the previous one.
    captures_.clear();
    listStreams();
}

void Communicator::listStreams()
{
    if (!ready_)
        return;
    forget(pa_context_get_sink_input_info_list(
        context_,
        [](pa_context*, const pa_sink_input_info* info, int last, void* self) {
            if (!last && info)
                static_cast<Communicator*>(self)->streamFound(*info);
        },
        this));
}

bool Communicator::wanted(const pa_sink_input_info& info) const
{
    const int process = processOf(info.proplist);
    if (process == ::getpid() || (process != 0 && process == ownerProcess_))
        return false;
    if (group_ == -1)
        return true;
    if (process > 0
        && ((group_ > 0 && ::getpgid(process) == group_)
            || (process_ > 0 && descendsFrom(process, process_))))
        return true;
    const char* binary = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    return binary && binaries_.contains(QString::fromUtf8(binary));
}

void Communicator::streamFound(const pa_sink_input_info& info)
{
    // Our own copies are never copied again.
    if (pa_proplist_gets(info.proplist, "korvane.capture") || processOf(info.proplist) == ::getpid())
        return;
    const bool onVirtual = virtualDefault_ && info.sink == virtualSink_ && virtualSink_ != PA_INVALID_INDEX;
    if (!onVirtual)
        playThroughs_.erase(info.index);
    else if (!playThroughs_.count(info.index) && !restoreDefault_.isEmpty())
        if (auto copy = copyStream(info.index, restoreDefault_.toUtf8().constData(), heardMilliseconds))
            playThroughs_[info.index] = std::move(copy);

    if (choiceMade_ && !captures_.count(info.index) && wanted(info))
        if (auto capture = copyStream(info.index, captureSinkName, takenMilliseconds))
            captures_[info.index] = std::move(capture);
}

std::unique_ptr<Communicator::Capture> Communicator::copyStream(std::uint32_t monitored, const char* sink,
                                                                int bufferMilliseconds)
{
    auto capture = std::make_unique<Capture>();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, "korvane.capture", "1");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
    capture->copy =
        pa_stream_new_with_proplist(context_, "Captured application", &captureSpec, nullptr, properties);
    capture->monitor =
        pa_stream_new_with_proplist(context_, "Application monitor", &captureSpec, nullptr, properties);
    pa_proplist_free(properties);
    if (!capture->copy || !capture->monitor)
        return nullptr;

    pa_cvolume full;
    pa_cvolume_set(&full, captureSpec.channels, PA_VOLUME_NORM);
    const std::uint32_t bytesPer10ms = std::uint32_t(pa_usec_to_bytes(10'000, &captureSpec));
    pa_buffer_attr playing{std::uint32_t(-1), std::uint32_t(bufferMilliseconds / 10) * bytesPer10ms,
                           std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1)};
    pa_buffer_attr recording{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                             bytesPer10ms};
    const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    pa_stream_connect_playback(capture->copy, sink, &playing,
                               pa_stream_flags_t(flags | PA_STREAM_START_UNMUTED), &full, nullptr);

    // The monitor of one stream comes before the volume of the sink it plays on.
    pa_stream_set_monitor_stream(capture->monitor, monitored);
    pa_stream_set_read_callback(
        capture->monitor,
        [](pa_stream* monitor, std::size_t, void* data) {
            auto& copy = *static_cast<pa_stream*>(data);
            const void* samples = nullptr;
            std::size_t bytes = 0;
            while (pa_stream_readable_size(monitor) > 0 && pa_stream_peek(monitor, &samples, &bytes) == 0
                   && bytes) {
                if (samples && pa_stream_get_state(&copy) == PA_STREAM_READY)
                    pa_stream_write(&copy, samples, bytes, nullptr, 0, PA_SEEK_RELATIVE);
                pa_stream_drop(monitor);
            }
        },
        capture->copy);
    pa_stream_set_state_callback(
        capture->monitor,
        [](pa_stream* stream, void* self) {
            auto& communicator = *static_cast<Communicator*>(self);
            const auto state = pa_stream_get_state(stream);
            if (state == PA_STREAM_READY)
                communicator.retries_.erase(pa_stream_get_monitor_stream(stream));
            if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
                communicator.streamLost(pa_stream_get_monitor_stream(stream));
        },
        this);
    pa_stream_connect_record(capture->monitor, nullptr, &recording, flags);
    return capture;
}

void Communicator::streamGone(std::uint32_t index)
{
    for (auto* copies : {&captures_, &playThroughs_}) {
        // Freed on the next turn of the loop, since this may run inside the stream's own callback.
        const auto found = copies->find(index);
        if (found == copies->end())
            continue;
        auto* capture = found->second.release();
        copies->erase(found);
        api_->defer_new(
            api_,
            [](pa_mainloop_api* api, pa_defer_event* event, void* data) {
                api->defer_free(event);
                delete static_cast<Capture*>(data);
            },
            capture);
    }
}

void Communicator::streamLost(std::uint32_t index)
{
    streamGone(index);
    // The server ends a stream's monitors when the stream moves; a stream that is gone is not found.
    if (!ready_ || index == PA_INVALID_INDEX || ++retries_[index] > 5)
        return;
    forget(pa_context_get_sink_input_info(
        context_, index,
        [](pa_context*, const pa_sink_input_info* info, int last, void* self) {
            if (!last && info)
                static_cast<Communicator*>(self)->streamFound(*info);
        },
        this));
}
