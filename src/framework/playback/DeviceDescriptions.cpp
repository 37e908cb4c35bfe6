#include "framework/playback/DeviceDescriptions.h"

#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

namespace {

// The program's own virtual device is no choice for a person.
constexpr auto virtualDeviceMark = "KorvaneVD_";

QString secondLine(const QString& summary)
{
    const QStringList lines = summary.split('\n');
    return lines.size() >= 2 ? lines[1] : QString();
}

DeviceDescription descriptionFor(const DKDevice& device, const QString& source)
{
    return {.device = device.deviceName,
            .port = portName(device.transportType),
            .source = source.isEmpty() ? device.deviceName : source,
            .id = device.deviceType(),
            .bold = false};
}

} // namespace

QString summaryForDescription(const DeviceDescription& description)
{
    return description.id;
}

std::optional<DeviceDescription> deviceMatchingSummary(const QString& summary,
                                                       const std::vector<DeviceDescription>& list)
{
    for (const DeviceDescription& description : list)
        if (summaryForDescription(description) == summary)
            return description;
    if (const QString uid = secondLine(summary); !uid.isEmpty())
        for (const DeviceDescription& description : list)
            if (secondLine(summaryForDescription(description)) == uid)
                return description;
    return std::nullopt;
}

DeviceDescription systemDeviceDescriptionForDirection(DKDirection direction)
{
    const bool input = direction == DKDirection::Input;
    return {.device = localized("Default Device"),
            .port = localized("System"),
            .source = localized(input ? "Default Input" : "Default Output"),
            .id = input ? DKDevice::defaultInputType : DKDevice::defaultOutputType,
            .bold = true};
}

std::vector<DeviceDescription> deviceListForDirection(DKDirection direction)
{
    return deviceListForDirection(direction, DKDevice::allDevices());
}

std::vector<DeviceDescription> deviceListForDirection(DKDirection direction,
                                                      const std::vector<DKDevice>& devices)
{
    if (devices.empty())
        return {};
    std::vector<DeviceDescription> list{systemDeviceDescriptionForDirection(direction)};
    for (const DKDevice& device : devices) {
        if (device.channelsForDirection(direction) == 0 || device.deviceName.isEmpty()
            || device.deviceUID.contains(virtualDeviceMark))
            continue;
        if (device.dataSources.empty())
            list.push_back(descriptionFor(device, {}));
        for (const DKDevice::DataSource& source : device.dataSources)
            list.push_back(descriptionFor(device, source.name));
    }
    return list;
}

DeviceDescription defaultDeviceDescriptionForDirection(DKDirection direction)
{
    const QString summary = defaults().stringForKey(deviceSummaryKey(direction));
    return deviceMatchingSummary(summary, deviceListForDirection(direction))
        .value_or(systemDeviceDescriptionForDirection(direction));
}

QString deviceSummaryKey(DKDirection direction)
{
    return direction == DKDirection::Input ? "ZVInputDeviceSummary" : "ZVOutputDeviceSummary";
}

QString portName(const QString& transportType)
{
    static const QMap<QString, QString> names{
        {"firewire", "FireWire"},
        {"bluetooth", "Bluetooth"},
        {"hdmi", "Hdmi"},
        {"network", "Network"},
        {"pci", "PCI"},
        {"usb", "USB"},
        {"virtual", "Virtual"},
        {"wireless", "Wireless"},
        {"builtin", "Built-In"},
        {"displayport", "DisplayPort"},
        {"thunderbolt", "Thunderbolt"},
        {"aggregate", "Aggregate"},
        {"airplay", "AirPlay"},
        {"avb", "AVB"},
        {"bluetooth-le", "Bluetooth LE"},
    };
    const QString name = names.value(transportType);
    return name.isEmpty() ? QString() : localized(name);
}
