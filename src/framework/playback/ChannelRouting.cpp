#include "framework/playback/ChannelRouting.h"

#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include <functional>

namespace {

/// For each channel of a configuration, the kinds of speaker it gathers from the input.
std::vector<std::vector<const char*>> gatheredKinds(int configuration)
{
    switch (configuration) {
    case 0: return {{"fl", "fr"}};
    case 1: return {{"bl", "br"}};
    case 2: return {{"c"}};
    case 3: return {{"fl"}, {"fr"}};
    case 4: return {{"bl"}, {"br"}};
    case 5: return {{"fl"}, {"fr"}, {"c"}};
    case 6: return {{"fl"}, {"fr"}, {"bl"}, {"br"}};
    case 7: return {{"fl"}, {"fr"}, {"bl"}, {"br"}, {"c"}};
    case 8: return {{"fl"}, {"fr"}, {"bl"}, {"br"}, {"c"}, {"lfr"}};
    default: return {};
    }
}

/// For each channel of a configuration, the kinds of speaker it is played on.
std::vector<std::vector<const char*>> playedKinds(int configuration)
{
    switch (configuration) {
    case 0:
    case 1:
    case 2: return {{"fl", "fr"}};
    case 3:
    case 4: return {{"fl"}, {"fr"}};
    default: return gatheredKinds(configuration);
    }
}

} // namespace

int channelsForConfiguration(int configuration)
{
    if (configuration < 0)
        return 0;
    if (configuration <= 2)
        return 1;
    if (configuration <= 4)
        return 2;
    return configuration - 2;
}

void Crosspoints::connect(int input, int output)
{
    if (input >= 0 && input < inputs_ && output >= 0 && output < outputs_)
        on_[index(input, output)] = 1;
}

void Crosspoints::mix(AudioBlock in, AudioBlock out) const
{
    for (int output = 0; output < outputs_; ++output) {
        const std::span<float> target = out.channel(output);
        bool filled = false;
        for (int input = 0; input < inputs_; ++input) {
            if (!at(input, output))
                continue;
            const std::span<const float> source = in.channel(input);
            if (filled)
                std::ranges::transform(target, source, target.begin(), std::plus<float>());
            else
                std::ranges::copy(source, target.begin());
            filled = true;
        }
        if (!filled)
            std::ranges::fill(target, 0.0f);
    }
}

Crosspoints inputCrosspoints(int configuration, const ChannelMap& inputMap, int inputChannels)
{
    const auto kinds = gatheredKinds(configuration);
    Crosspoints matrix(inputChannels, std::max(channelsForConfiguration(configuration), 0));
    for (int channel = 0; channel < std::ssize(kinds); ++channel)
        for (const char* kind : kinds[std::size_t(channel)])
            matrix.connect(channelForType(inputMap, kind), channel);
    return matrix;
}

Crosspoints outputCrosspoints(int configuration, const ChannelMap& outputMap, int outputChannels)
{
    const auto kinds = playedKinds(configuration);
    Crosspoints matrix(std::max(channelsForConfiguration(configuration), 0), outputChannels);
    for (int channel = 0; channel < std::ssize(kinds); ++channel)
        for (const char* kind : kinds[std::size_t(channel)])
            matrix.connect(channel, channelForType(outputMap, kind));
    return matrix;
}

ChannelMap inputMapFor(const DKDevice& device, const std::optional<ChannelMap>& given)
{
    const int channels = device.channelsForDirection(DKDirection::Input);
    if (given)
        return updateChannelMap(*given, setting::inputMap, channels);
    const QString type = device.deviceType();
    if (type.isEmpty())
        return updateChannelMap({}, {}, channels);
    const QString key = setting::inputMap + type;
    return updateChannelMap(defaults().value(key).toList(), key, channels);
}
