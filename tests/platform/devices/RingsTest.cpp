#include "platform/devices/DKAudioBuffer.h"
#include "platform/devices/DKByteBuffer.h"
#include "support/Testing.h"

#include <array>
#include <numeric>
#include <thread>

TEST(Rings, FramesCrossThreadsInOrderAndOutlastClosing)
{
    AudioBuffer sent(2, 100'000);
    std::iota(sent.block().channel(0).begin(), sent.block().channel(0).end(), 0.0f);
    std::iota(sent.block().channel(1).begin(), sent.block().channel(1).end(), 0.5f);

    DKAudioBuffer ring(997, 2);
    const std::jthread writer([&] {
        EXPECT_EQ(ring.write(sent.block(), DKRing::Wait::Yes), 100'000);
        ring.close();
    });

    AudioBuffer received(2, 100'300);
    Frame total = 0;
    while (const Frame frames = ring.read(received.block().slice(total, 300), DKRing::Wait::Yes))
        total += frames;

    for (const int channel : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        EXPECT_TRUE(std::ranges::equal(received.block().first(total).channel(channel),
                                       sent.block().channel(channel)));
    }
}

TEST(Rings, OnlyAWaitingCallBlocksAndClosingReleasesIt)
{
    DKByteBuffer ring(4);
    std::array<std::byte, 6> bytes{};
    EXPECT_EQ(ring.read(bytes), 0);
    EXPECT_EQ(ring.write(bytes), 4);
    ring.flush();
    EXPECT_EQ(ring.count(), 0);

    std::jthread writer([&] { EXPECT_EQ(ring.write(bytes, DKRing::Wait::Yes), 4); });
    EXPECT_TRUE(eventually([&] { return ring.room() == 0; }));
    ring.close();
    writer.join();

    EXPECT_EQ(ring.read(bytes), 4);
    EXPECT_EQ(ring.write(bytes), 0);
    ring.open();
    EXPECT_EQ(ring.write(bytes), 4);
}
