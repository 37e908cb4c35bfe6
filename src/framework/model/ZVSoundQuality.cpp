#include "framework/model/ZVSoundQuality.h"

#include "platform/system/UserDefaults.h"

#include <cmath>

namespace {

constexpr auto rateKey = "rate";
constexpr auto bitsKey = "bits";
constexpr auto channelsKey = "channels";

ZVSoundQuality qualityOr(const ZVSoundQuality& fallback, const QVariant& rate, const QVariant& bits,
                         const QVariant& channels)
{
    ZVSoundQuality quality = fallback;
    if (std::isfinite(rate.toFloat()) && rate.toFloat() >= 1)
        quality.rate = rate.toFloat();
    if (bits.toInt() >= 8 && bits.toInt() <= 32)
        quality.bytes = (bits.toInt() + 7) / 8;
    if (channels.toInt() >= 1)
        quality.channels = channels.toInt();
    return quality;
}

} // namespace

ZVSoundQuality ZVSoundQuality::defaultQuality()
{
    return qualityOr(defaultCDQuality(), defaults().value(setting::defaultRate),
                     defaults().value(setting::defaultDepth), defaults().value(setting::defaultChannels));
}

ZVSoundQuality ZVSoundQuality::fromDictionary(const QVariantMap& dictionary)
{
    return qualityOr(defaultQuality(), dictionary[rateKey], dictionary[bitsKey], dictionary[channelsKey]);
}

QVariantMap ZVSoundQuality::dictionary() const
{
    return {{rateKey, double(rate)}, {bitsKey, 8 * bytes}, {channelsKey, channels}};
}
