#pragma once

#include "platform/devices/DKDevice.h"

#include <QVariantList>

// Where the settings send the sound.

/// The field of `setting::outputDevice` that names the device.
inline constexpr auto outputDeviceIDKey = "UID";

/// The device of `setting::outputDevice`, else the system's default.
std::optional<DKDevice> chosenOutputDevice();

/// A list of entries as they are stored: for each kind of speaker (`channelMap::frontLeft`, ...) its name
/// and its channel of the device, counted from 0.
using ChannelMap = QVariantList;

// The keys of an entry of a channel map, and the two kinds of speaker that every map routes.
namespace channelMap {
inline constexpr auto idKey = "id";
inline constexpr auto typeKey = "type";
inline constexpr auto channelKey = "channel";
inline constexpr auto frontLeft = "fl";
inline constexpr auto frontRight = "fr";
} // namespace channelMap

/// The map, if its left and right channels are among the device's; else the default map, which then also
/// replaces a map that is stored under the key.
ChannelMap updateChannelMap(const ChannelMap& map, const QString& key, int maxChannels);

/// 0 for a kind of speaker that the map does not have.
int channelForType(const ChannelMap& map, const QString& id);

/// What is stored for an output device, made to fit it.
ChannelMap outputMapFor(const DKDevice& device);
