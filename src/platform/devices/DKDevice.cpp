#include "platform/devices/DKDevice.h"

#include "platform/devices/PulseConnection.h"

#include <cmath>
#include <mutex>

namespace {

constexpr auto modelTypePrefix = "ZVType:";

template <typename Predicate>
std::optional<DKDevice> findDevice(Predicate matches)
{
    const auto devices = DKDevice::allDevices();
    const auto found = std::ranges::find_if(devices, matches);
    return found == devices.end() ? std::nullopt : std::optional(*found);
}

bool isVirtualDevice(const DKDevice& device)
{
    return device.deviceUID.contains(DKDevice::virtualDevicePrefix);
}

std::optional<DKDevice> defaultDevice(DKDirection direction)
{
    // While applications are moved onto the virtual device, the server names it the default; our own sound
    // must still go where it went before, or it would feed back into what we record.
    static std::mutex mutex;
    static QString lastRealDefault[2];
    const auto devices = DKDevice::allDevices();
    const auto inDirection = [&](const DKDevice& device) { return device.direction == direction; };
    std::lock_guard lock(mutex);
    auto& remembered = lastRealDefault[direction == DKDirection::Input];
    for (const auto& device : devices)
        if (device.isDefault && inDirection(device) && !isVirtualDevice(device)) {
            remembered = device.deviceUID;
            return device;
        }
    for (const auto& device : devices)
        if (inDirection(device) && device.deviceUID == remembered)
            return device;
    for (const auto& device : devices)
        if (inDirection(device) && !isVirtualDevice(device))
            return device;
    return std::nullopt;
}

pa_volume_t serverVolume(float volume)
{
    return pa_volume_t(
        std::clamp<long>(std::lround(volume * PA_VOLUME_NORM), PA_VOLUME_MUTED, PA_VOLUME_MAX));
}

} // namespace

std::vector<DKDevice> DKDevice::allDevices()
{
    return PulseConnection::shared().devices();
}

std::optional<DKDevice> DKDevice::deviceWithID(unsigned id)
{
    return findDevice([&](const DKDevice& device) { return device.deviceID == id; });
}

std::optional<DKDevice> DKDevice::deviceWithUID(const QString& uid)
{
    return findDevice([&](const DKDevice& device) { return device.deviceUID == uid; });
}

std::optional<DKDevice> DKDevice::deviceWithType(const QString& type)
{
    if (type == defaultOutputType)
        return defaultOutputDevice();
    if (type == defaultInputType)
        return defaultInputDevice();
    if (!type.startsWith(modelTypePrefix))
        return deviceWithUID(type);

    if (auto same = deviceWithUID(type.section('\n', 1, 1)))
        return same;
    const QString model = type.section('\n', 0, 0);
    return findDevice(
        [&](const DKDevice& device) { return device.deviceType().section('\n', 0, 0) == model; });
}

std::optional<DKDevice> DKDevice::defaultOutputDevice()
{
    return defaultDevice(DKDirection::Output);
}

std::optional<DKDevice> DKDevice::defaultInputDevice()
{
    return defaultDevice(DKDirection::Input);
}

QString DKDevice::deviceType() const
{
    if (modelUID.isEmpty())
        return deviceUID;
    return modelTypePrefix + modelUID + ':' + QString::number(channelsForDirection(DKDirection::Input)) + ':'
           + QString::number(channelsForDirection(DKDirection::Output)) + '\n' + deviceUID;
}

float DKDevice::volumeForChannel(int channel) const
{
    if (volumes.empty() || !hasVolume(channel))
        return 0;
    return channel == 0 ? std::ranges::max(volumes) : volumes[std::size_t(channel - 1)];
}

void DKDevice::setVolume(float volume, int channel) const
{
    PulseConnection::shared().change(deviceID, [&](DKDevice& device, pa_context* context) -> pa_operation* {
        if (!device.hasVolume(channel))
            return nullptr;

        pa_cvolume levels{.channels = std::uint8_t(device.volumes.size())};
        std::ranges::transform(device.volumes, levels.values, serverVolume);
        if (channel == 0)
            pa_cvolume_scale(&levels, serverVolume(volume));
        else
            levels.values[channel - 1] = serverVolume(volume);
        device.volumes = volumesOf(levels);

        const auto set = direction == DKDirection::Output ? pa_context_set_sink_volume_by_name
                                                          : pa_context_set_source_volume_by_name;
        return set(context, qUtf8Printable(deviceUID), &levels, nullptr, nullptr);
    });
}

float DKDevice::volumeInDecibelsForVolume(float volume)
{
    return float(pa_sw_volume_to_dB(serverVolume(volume)));
}

void DKDevice::setMute(bool mute) const
{
    PulseConnection::shared().change(deviceID, [&](DKDevice& device, pa_context* context) {
        device.isMuted = mute;
        const auto set = direction == DKDirection::Output ? pa_context_set_sink_mute_by_name
                                                          : pa_context_set_source_mute_by_name;
        return set(context, qUtf8Printable(deviceUID), mute, nullptr, nullptr);
    });
}

void DKDevice::setDataSource(const QString& name) const
{
    PulseConnection::shared().change(deviceID, [&](DKDevice& device, pa_context* context) -> pa_operation* {
        const auto chosen = std::ranges::find(device.dataSources, name, &DataSource::name);
        if (chosen == device.dataSources.end())
            return nullptr;

        device.dataSource = *chosen;
        const auto set = direction == DKDirection::Output ? pa_context_set_sink_port_by_name
                                                          : pa_context_set_source_port_by_name;
        return set(context, qUtf8Printable(deviceUID), qUtf8Printable(chosen->id), nullptr, nullptr);
    });
}

void DKDevice::setDeviceBufferSizeInFrames(Frame frames) const
{
    PulseConnection::shared().change(deviceID, [&](DKDevice& device, pa_context*) -> pa_operation* {
        device.bufferSizeInFrames = std::clamp(frames, minBufferSizeInFrames, maxBufferSizeInFrames);
        return nullptr;
    });
}
