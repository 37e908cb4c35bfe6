#include "framework/playback/OutputRouting.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

namespace {

QVariantMap mapEntry(const QString& id, int channel)
{
    return {{channelMap::idKey, id}, {channelMap::typeKey, localized(id)}, {channelMap::channelKey, channel}};
}

} // namespace

std::optional<DKDevice> chosenOutputDevice()
{
    const QString type = defaults().value(setting::outputDevice).toMap().value(outputDeviceIDKey).toString();
    const auto chosen = DKDevice::deviceWithType(type);
    return chosen && chosen->direction == DKDirection::Output ? chosen : DKDevice::defaultOutputDevice();
}

ChannelMap updateChannelMap(const ChannelMap& map, const QString& key, int maxChannels)
{
    const auto fits = [&](const char* id) {
        const int channel = channelForType(map, id);
        return channel >= 0 && channel < maxChannels;
    };
    if (!map.isEmpty() && fits(channelMap::frontLeft) && fits(channelMap::frontRight))
        return map;

    ChannelMap standard{mapEntry(channelMap::frontLeft, 0),
                        mapEntry(channelMap::frontRight, maxChannels < 2 ? 0 : 1)};
    if (!map.isEmpty() && !key.isEmpty())
        defaults().setValue(key, standard);
    return standard;
}

int channelForType(const ChannelMap& map, const QString& id)
{
    for (const QVariant& item : map) {
        if (const QVariantMap entry = item.toMap(); entry.value(channelMap::idKey) == id)
            return entry.value(channelMap::channelKey).toInt();
    }
    return 0;
}

ChannelMap outputMapFor(const DKDevice& device)
{
    const QString key = setting::outputMap + device.deviceType();
    return updateChannelMap(defaults().value(key).toList(), key,
                            device.channelsForDirection(DKDirection::Output));
}
