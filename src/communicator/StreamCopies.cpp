// The streams copied: those of the chosen application into the capture sink, and while the virtual
// output is the default, those that play there on to the real output; and the applications that play.

#include "communicator/CommunicatorDetail.h"

#include <QJsonArray>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

const pa_sample_spec captureSpec = {PA_SAMPLE_FLOAT32LE, 44100, 2};
/// How much a copy holds ahead: what is heard lags the application little, while what is recorded must
/// never run dry when the machine is busy, or the take would have gaps.
constexpr int heardMilliseconds = 40;
constexpr int takenMilliseconds = 250;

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
