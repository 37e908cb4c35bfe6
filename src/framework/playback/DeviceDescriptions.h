#pragma once

#include "platform/devices/DKDevice.h"

#include <QString>

#include <optional>
#include <vector>

namespace setting {
/// The output device chosen last, as `deviceSummaryKey` names it; the input's is shared.
inline constexpr auto outputDeviceSummary = "ZVOutputDeviceSummary";
} // namespace setting

/// One choice of a device list: a sink or a source of the sound server at one of its ports, or the
/// system's default of a direction. Its `id` names it in the settings across runs. Main thread.
struct DeviceDescription {
    QString device;
    /// How the device is attached, for a person.
    QString port;
    /// The port (the server's name for a person), or the device's name when it has none.
    QString source;
    /// The device type, or "defaultOutput" / "defaultInput".
    QString id;
    bool bold = false;

    bool operator==(const DeviceDescription&) const = default;
};

/// What the settings store to remember a device: its `id`.
QString summaryForDescription(const DeviceDescription& description);

/// The first with that summary; failing that, the first whose summary has the same second line (the
/// device's own name on the server), so a device whose model line changed is still found.
std::optional<DeviceDescription> deviceMatchingSummary(const QString& summary,
                                                       const std::vector<DeviceDescription>& list);

DeviceDescription systemDeviceDescriptionForDirection(DKDirection direction);

/// Every device with channels in the direction, the program's own virtual device among them.
std::vector<DKDevice> realDevicesForDirection(DKDirection direction);

/// The device at one of its ports: a port that it does not have becomes its last one, and without a port
/// or any ports it is the device itself. None for a device without a name.
std::optional<DeviceDescription> descriptionForSource(const DKDevice& device, const QString& source);

/// "Input source: %@" with the name of the device's current port, else of the device.
QString inputName(const DKDevice& device);

/// The system entry first, then a row for each port of each device of the direction, in the server's
/// order. Empty without a sound server.
std::vector<DeviceDescription> deviceListForDirection(DKDirection direction);
std::vector<DeviceDescription> deviceListForDirection(DKDirection direction,
                                                      const std::vector<DKDevice>& devices);

/// The one whose summary the settings hold for the direction, else the system entry.
DeviceDescription defaultDeviceDescriptionForDirection(DKDirection direction);

/// The settings key of the summary chosen for a direction.
QString deviceSummaryKey(DKDirection direction);

/// The localized name of a transport type, empty for one unknown.
QString portName(const QString& transportType);
