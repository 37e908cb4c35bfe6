#include "platform/devices/PulseConnection.h"

#include <utility>

namespace {

constexpr auto patience = std::chrono::seconds(2);
constexpr pa_usec_t retryInterval = PA_USEC_PER_SEC;

PulseConnection& connectionIn(void* userData)
{
    return *static_cast<PulseConnection*>(userData);
}

std::vector<unsigned> idsOf(const std::vector<DKDevice>& devices, bool onlyDefaults)
{
    std::vector<unsigned> ids;
    for (const DKDevice& device : devices) {
        if (device.isDefault || !onlyDefaults)
            ids.push_back(device.deviceID);
    }
    return ids;
}

void announceChanges(DKHardware& hardware, const std::vector<DKDevice>& before,
                     const std::vector<DKDevice>& after)
{
    for (const DKDevice& old : before) {
        const auto now = std::ranges::find(after, old.deviceID, &DKDevice::deviceID);
        if (now == after.end())
            emit hardware.deviceDidDie(old.deviceID);
        else if (*now != old)
            emit hardware.deviceDidChange(old.deviceID);
    }
    if (idsOf(before, false) != idsOf(after, false))
        emit hardware.deviceListDidChange();
    if (idsOf(before, true) != idsOf(after, true))
        emit hardware.defaultDeviceDidChange();
}

} // namespace

PulseConnection::Lock::Lock()
    : loop_(shared().loop_)
{
    if (!pa_threaded_mainloop_in_thread(loop_))
        pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock()
{
    if (!pa_threaded_mainloop_in_thread(loop_))
        pa_threaded_mainloop_unlock(loop_);
}

PulseConnection& PulseConnection::shared()
{
    static auto* const connection = new PulseConnection;
    return *connection;
}

PulseConnection::PulseConnection()
    : loop_(pa_threaded_mainloop_new())
    , patienceEnd_(std::chrono::steady_clock::now() + patience)
{
    if (!loop_)
        throw std::bad_alloc();
    connect();
    pa_threaded_mainloop_set_name(loop_, "Audio");
    pa_threaded_mainloop_start(loop_);
}

std::vector<DKDevice> PulseConnection::devices()
{
    std::unique_lock lock(mutex_);
    firstAnswer_.wait_until(lock, patienceEnd_, [this] { return answered_; });
    return devices_;
}

void PulseConnection::change(unsigned deviceID,
                             const std::function<pa_operation*(DKDevice&, pa_context*)>& edit)
{
    const Lock lock;
    auto devices = devices_;
    const auto device = std::ranges::find(devices, deviceID, &DKDevice::deviceID);
    if (device == devices.end() || !context())
        return;

    forget(edit(*device, context_));
    store(std::move(devices));
    // The server may refuse, and then says nothing. The survey also announces the change.
    if (survey_)
        survey_->overtaken = true;
    survey();
}

pa_context* PulseConnection::context() const
{
    return pa_context_get_state(context_) == PA_CONTEXT_READY ? context_ : nullptr;
}

void PulseConnection::connect()
{
    if (context_)
        pa_context_unref(context_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Korvane Vell");
    pa_context_set_subscribe_callback(
        context_, [](auto*, auto, auto, void* self) { connectionIn(self).survey(); }, this);

    // Starting a server is the desktop's business, and would block.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        stateChanged();
    else
        pa_context_set_state_callback(
            context_, [](auto*, void* self) { connectionIn(self).stateChanged(); }, this);
}

void PulseConnection::stateChanged()
{
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) {
        const auto events = PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                            | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_CARD;
        forget(pa_context_subscribe(context_, pa_subscription_mask_t(events), nullptr, nullptr));
        survey();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        survey_.reset();
        idsByServerIndex_.clear();
        publish({});

        const auto retry = [](pa_mainloop_api* api, pa_time_event* timer, const timeval*, void* self) {
            api->time_free(timer);
            connectionIn(self).connect();
        };
        pa_context_rttime_new(context_, pa_rtclock_now() + retryInterval, retry, this);
    }
}

void PulseConnection::survey()
{
    if (survey_) {
        survey_->outdated = true;
        return;
    }
    survey_ = Survey{};

    const auto onServer = [](pa_context*, const pa_server_info* info, void* self) {
        if (info) {
            connectionIn(self).survey_->defaultOutput = info->default_sink_name;
            connectionIn(self).survey_->defaultInput = info->default_source_name;
        }
    };
    const auto onSink = [](pa_context*, const pa_sink_info* info, int, void* self) {
        if (info)
            connectionIn(self).record(*info, connectionIn(self).survey_->defaultOutput);
    };
    const auto onSource = [](pa_context*, const pa_source_info* info, int, void* self) {
        if (info)
            connectionIn(self).record(*info, connectionIn(self).survey_->defaultInput);
        else
            connectionIn(self).finishSurvey();
    };
    // The answers come in this order.
    forget(pa_context_get_server_info(context_, onServer, this));
    forget(pa_context_get_sink_info_list(context_, onSink, this));
    forget(pa_context_get_source_info_list(context_, onSource, this));
}

template <typename Info>
void PulseConnection::record(const Info& info, const QString& defaultUID)
{
    DKDevice device = deviceFrom(info);
    unsigned& id = idsByServerIndex_[{device.direction, info.index}];
    if (id == 0)
        id = ++lastID_;
    device.deviceID = id;
    device.isDefault = device.deviceUID == defaultUID;
    if (const auto known = std::ranges::find(devices_, id, &DKDevice::deviceID); known != devices_.end())
        device.bufferSizeInFrames = known->bufferSizeInFrames;
    survey_->devices.push_back(std::move(device));
}

void PulseConnection::finishSurvey()
{
    Survey finished = *std::exchange(survey_, std::nullopt);
    if (!finished.overtaken)
        publish(std::move(finished.devices));
    if (finished.outdated)
        survey();
}

void PulseConnection::publish(std::vector<DKDevice> devices)
{
    store(std::move(devices));
    announceChanges(hardware_, std::exchange(announced_, devices_), devices_);
}

void PulseConnection::store(std::vector<DKDevice> devices)
{
    {
        const std::scoped_lock lock(mutex_);
        std::swap(devices_, devices);
        answered_ = true;
    }
    firstAnswer_.notify_all();
}
