#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/pipeline/ZVBytesPushThroughSource.h"
#include "framework/pipeline/ZVPushThroughSource.h"
#include "framework/pipeline/ZVSourceBuffer.h"
#include "support/Signals.h"
#include "support/Testing.h"

TEST(PushThrough, RunningDryIsNotTheEndOfAConversion)
{
    auto samples = noise(10'000);
    const auto pusher = std::make_shared<ZVPushThroughSource>(1, 1000);
    ZVAudioConverter converter(pusher, {48000, 1});
    const RunningSource running(converter);

    Samples converted;
    const auto drain = [&] {
        std::ranges::copy(pullFrames(converter, 20'000)[0], std::back_inserter(converted));
    };
    for (Frame start = 0; start < 10'000; start += 500) {
        ASSERT_EQ(pusher->pushData({&samples[start], 1, 500, 500}), 500) << start;
        drain();
        ASSERT_TRUE(converter.starved()) << start;
    }
    pusher->finish();
    drain();
    EXPECT_FALSE(converter.starved());
    EXPECT_EQ(converted, pullAll(*ZVAudioConverter::convert(sourceOf({samples}), {48000, 1}))[0]);
}

TEST(PushThrough, BytesMayArriveInPiecesOfFrames)
{
    const auto pusher = std::make_shared<ZVBytesPushThroughSource>(7);
    pusher->setFormat({44100, 2, SampleType::Int16, true});
    const std::jthread producer([&] {
        for (const auto* hex : {"40", "00c0", "0020001000080004000200"}) {
            const auto bytes = QByteArray::fromHex(hex);
            pusher->pushBytes(std::as_bytes(std::span(bytes)));
        }
        pusher->finish();
    });

    ZVSourceBuffer buffer(pusher, 100);
    const RunningSource running(buffer);
    Samples left;
    do
        std::ranges::copy(pullFrames(buffer, 100)[0], std::back_inserter(left));
    while (buffer.starved());
    EXPECT_EQ(left, (Samples{0.5, 0.25, 0.0625}));
}
