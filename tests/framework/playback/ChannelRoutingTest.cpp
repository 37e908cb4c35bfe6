#include "framework/playback/ChannelRouting.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

namespace {

ChannelMap mapOf(std::initializer_list<std::pair<const char*, int>> entries)
{
    ChannelMap map;
    for (const auto& [id, channel] : entries)
        map.append(QVariantMap{{"id", id}, {"type", id}, {"channel", channel}});
    return map;
}

/// The connected crosspoints, as (input, output) pairs.
std::vector<std::pair<int, int>> connections(const Crosspoints& matrix)
{
    std::vector<std::pair<int, int>> pairs;
    for (int input = 0; input < matrix.inputs(); ++input)
        for (int output = 0; output < matrix.outputs(); ++output)
            if (matrix.at(input, output))
                pairs.emplace_back(input, output);
    return pairs;
}

using Pairs = std::vector<std::pair<int, int>>;

} // namespace

TEST(ChannelRouting, EachConfigurationGathersAndLaysOutItsKindsOfSpeaker)
{
    const ChannelMap six = mapOf({{"fl", 0}, {"fr", 1}, {"bl", 2}, {"br", 3}, {"c", 4}, {"lfr", 5}});
    const struct {
        int configuration;
        Pairs in;
        Pairs out;
    } cases[] = {
        {0, {{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}},
        {1, {{2, 0}, {3, 0}}, {{0, 0}, {0, 1}}},
        {2, {{4, 0}}, {{0, 0}, {0, 1}}},
        {3, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {4, {{2, 0}, {3, 1}}, {{0, 0}, {1, 1}}},
        {5, {{0, 0}, {1, 1}, {4, 2}}, {{0, 0}, {1, 1}, {2, 4}}},
        {6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {8,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {9, {}, {}},
        {-1, {}, {}},
    };
    for (const auto& [configuration, in, out] : cases) {
        SCOPED_TRACE(testing::Message() << "configuration " << configuration);
        const Crosspoints gathered = inputCrosspoints(configuration, six, 6);
        EXPECT_EQ(gathered.outputs(), std::max(channelsForConfiguration(configuration), 0)) << configuration;
        EXPECT_EQ(connections(gathered), in) << configuration;
        EXPECT_EQ(connections(outputCrosspoints(configuration, six, 6)), out) << configuration;
    }
    // Kinds that a map lacks come from, and go to, channel 0.
    EXPECT_EQ(connections(inputCrosspoints(4, mapOf({{"fl", 1}, {"fr", 0}}), 2)), (Pairs{{0, 0}, {0, 1}}));
}

TEST(ChannelRouting, MixingSumsAtFullGainAndCopiesASingleSourceExactly)
{
    AudioBuffer in(2, 3);
    const std::vector<float> left{0.25f, -0.0f, 1e-30f}, right{0.5f, 0.0f, 0.75f};
    std::ranges::copy(left, in.block().channel(0).begin());
    std::ranges::copy(right, in.block().channel(1).begin());

    AudioBuffer out(1, 3);
    inputCrosspoints(0, mapOf({{"fl", 0}, {"fr", 1}}), 2).mix(in.block(), out.block());
    EXPECT_THAT(out.block().channel(0), testing::ElementsAre(0.75f, 0.0f, 0.75f));

    AudioBuffer stereo(2, 3);
    inputCrosspoints(3, mapOf({{"fl", 0}, {"fr", 1}}), 2).mix(in.block(), stereo.block());
    EXPECT_TRUE(std::signbit(stereo.block().channel(0)[1]));
    EXPECT_EQ(stereo.block().channel(0)[2], 1e-30f);

    // A mono output sums both sides; channels of none stay silent.
    AudioBuffer wide(3, 3);
    wide.block().channel(2)[0] = 9;
    outputCrosspoints(3, mapOf({{"fl", 0}, {"fr", 0}}), 3).mix(stereo.block(), wide.block());
    EXPECT_THAT(wide.block().channel(0), testing::ElementsAre(0.75f, 0.0f, 0.75f));
    EXPECT_THAT(wide.block().channel(2), testing::Each(0.0f));
}

TEST(ChannelRouting, AGivenMapThatDoesNotFitFallsBackAndIsStoredUnderTheBareKey)
{
    DKDevice device{.deviceUID = "card", .direction = DKDirection::Input, .volumes = {1, 1}};
    defaults().remove(setting::inputMap);
    defaults().setValue(setting::inputMap + device.deviceType(), mapOf({{"fl", 1}, {"fr", 0}}));

    EXPECT_EQ(channelForType(inputMapFor(device, std::nullopt), "fl"), 1);
    EXPECT_EQ(channelForType(inputMapFor(device, mapOf({{"fl", 0}, {"fr", 0}})), "fl"), 0);

    const ChannelMap fallback = inputMapFor(device, mapOf({{"fl", 2}, {"fr", 3}}));
    EXPECT_EQ(channelForType(fallback, "fr"), 1);
    EXPECT_EQ(defaults().value(setting::inputMap).toList(), fallback);
    defaults().remove(setting::inputMap);
    defaults().remove(setting::inputMap + device.deviceType());
}
