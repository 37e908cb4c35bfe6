#include "framework/playback/OutputRouting.h"
#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

namespace {

ChannelMap mapOf(int left, int right)
{
    return {QVariantMap{{"id", "fl"}, {"type", "Left"}, {"channel", left}},
            QVariantMap{{"id", "fr"}, {"type", "Right"}, {"channel", right}}};
}

} // namespace

TEST(OutputRouting, AMapThatDoesNotFitTheDeviceIsReplacedAlsoInTheSettings)
{
    const QString key = "ZVOutputMapTest";
    const struct {
        ChannelMap map;
        int deviceChannels;
        ChannelMap expected;
        bool stored;
    } cases[] = {
        {{}, 2, mapOf(0, 1), false},          {{}, 1, mapOf(0, 0), false},
        {mapOf(3, 2), 4, mapOf(3, 2), false}, {mapOf(3, 2), 2, mapOf(0, 1), true},
        {mapOf(0, 1), 1, mapOf(0, 0), true},
    };
    for (const auto& [map, deviceChannels, expected, stored] : cases) {
        SCOPED_TRACE(testing::Message() << deviceChannels << " device channels");
        defaults().remove(key);
        EXPECT_EQ(updateChannelMap(map, key, deviceChannels), expected) << deviceChannels;
        EXPECT_EQ(defaults().value(key).toList(), stored ? expected : ChannelMap{}) << deviceChannels;
    }
    EXPECT_EQ(channelForType(mapOf(3, 2), "fr"), 2);
    EXPECT_EQ(channelForType(mapOf(3, 2), "c"), 0);
}
