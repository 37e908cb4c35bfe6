#include "platform/devices/PulseDevices.h"

#include <bit>

namespace {

constexpr double defaultBufferSeconds = 0.02;

SampleType sampleTypeOf(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_U8:
    case PA_SAMPLE_ALAW:
    case PA_SAMPLE_ULAW: return SampleType::UInt8;
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE: return SampleType::Int16;
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE: return SampleType::Int24;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE: return SampleType::Int32;
    default: return SampleType::Float32;
    }
}

template <typename Port>
DKDevice::DataSource dataSourceFrom(const Port& port)
{
    DKDevice::DataSource source{port.name, port.description};
    if (port.available != PA_PORT_AVAILABLE_UNKNOWN)
        source.connected = port.available == PA_PORT_AVAILABLE_YES;
    return source;
}

template <typename Info>
DKDevice describe(const Info& info, DKDirection direction, bool isHardware, bool isRemote)
{
    const auto property = [&](const char* key) {
        return QString::fromUtf8(pa_proplist_gets(info.proplist, key));
    };

    DKDevice device;
    device.direction = direction;
    device.deviceUID = info.name;
    device.deviceName = info.description ? info.description : info.name;
    device.deviceManufacturer = property(PA_PROP_DEVICE_VENDOR_NAME);
    if (const QString product = property(PA_PROP_DEVICE_PRODUCT_ID); isHardware && !product.isEmpty())
        device.modelUID = property(PA_PROP_DEVICE_VENDOR_ID) + '-' + product;
    device.transportType = isRemote ? "network" : isHardware ? property(PA_PROP_DEVICE_BUS) : "virtual";

    const pa_sample_spec& layout = info.sample_spec;
    device.physicalFormat = {double(layout.rate), layout.channels, sampleTypeOf(layout.format)};
    device.bufferSizeInFrames = std::clamp(Frame(std::bit_ceil(unsigned(layout.rate * defaultBufferSeconds))),
                                           DKDevice::minBufferSizeInFrames, DKDevice::maxBufferSizeInFrames);
    for (const auto position : std::span(info.channel_map.map, info.channel_map.channels)) {
        device.channelPositions.push_back(position);
        device.channelNames.append(pa_channel_position_to_pretty_string(position));
    }

    for (const auto* port : std::span(info.ports, info.n_ports))
        device.dataSources.push_back(dataSourceFrom(*port));
    if (info.active_port)
        device.dataSource = dataSourceFrom(*info.active_port);

    device.volumes = volumesOf(info.volume);
    device.isMuted = info.mute;
    return device;
}

} // namespace

DKDevice deviceFrom(const pa_sink_info& sink)
{
    return describe(sink, DKDirection::Output, sink.flags & PA_SINK_HARDWARE, sink.flags & PA_SINK_NETWORK);
}

DKDevice deviceFrom(const pa_source_info& source)
{
    const bool isMonitor = source.monitor_of_sink != PA_INVALID_INDEX;
    // A monitor must not pass for a card's real input when that is looked up by its model.
    DKDevice device = describe(source, DKDirection::Input, !isMonitor && (source.flags & PA_SOURCE_HARDWARE),
                               source.flags & PA_SOURCE_NETWORK);
    device.isMonitor = isMonitor;
    return device;
}

std::vector<float> volumesOf(const pa_cvolume& levels)
{
    std::vector<float> volumes;
    for (const pa_volume_t level : std::span(levels.values, levels.channels))
        volumes.push_back(float(level) / PA_VOLUME_NORM);
    return volumes;
}
