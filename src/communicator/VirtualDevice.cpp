// The virtual output and the capture sink: the server connection they live on, loading and unloading
// them for the editor that owns them, and the default output moved onto the virtual one and back.

#include "communicator/CommunicatorDetail.h"

#include <memory>
#include <string_view>
#include <utility>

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
