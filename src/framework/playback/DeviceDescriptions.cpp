#include "framework/playback/DeviceDescriptions.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

namespace {

QString secondLine(const QString& summary)
{
    const QStringList lines = summary.split('\n');
    return lines.size() >= 2 ? lines[1] : QString();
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

std::vector<DKDevice> realDevicesForDirection(DKDirection direction)
{
    std::vector<DKDevice> devices = DKDevice::allDevices();
    std::erase_if(devices,
                  [&](const DKDevice& device) { return device.channelsForDirection(direction) == 0; });
    return devices;
}

std::optional<DeviceDescription> descriptionForSource(const DKDevice& device, const QString& source)
{
    if (device.deviceName.isEmpty())
        return std::nullopt;
    QString chosen = device.deviceName;
    if (!source.isEmpty() && !device.dataSources.empty()) {
        const auto& sources = device.dataSources;
        const bool known = std::ranges::find(sources, source, &DKDevice::DataSource::name) != sources.end();
        chosen = known ? source : sources.back().name;
    }
    return DeviceDescription{.device = device.deviceName,
                             .port = portName(device.transportType),
                             .source = chosen,
                             .id = device.deviceType(),
                             .bold = false};
}

QString inputName(const DKDevice& device)
{
    const QString port = device.dataSource ? device.dataSource->name : QString();
    return localized("Input source: %@", port.isEmpty() ? device.deviceName : port);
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
        // The program's own virtual device is no choice for a person.
        if (device.channelsForDirection(direction) == 0
            || device.deviceUID.contains(DKDevice::virtualDevicePrefix))
            continue;
        QStringList sources;
        for (const DKDevice::DataSource& source : device.dataSources)
            sources.append(source.name);
        if (sources.isEmpty())
            sources.append(QString());
        for (const QString& source : sources)
            if (auto description = descriptionForSource(device, source))
                list.push_back(*std::move(description));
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
    return direction == DKDirection::Input ? setting::inputDeviceSummary : setting::outputDeviceSummary;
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
