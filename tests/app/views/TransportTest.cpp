#include "app/views/ZVPlaybackController.h"

#include "framework/playback/ZVPlaying.h"
#include "support/Testing.h"

namespace {

/// A player that is wherever the test puts it.
class FakePlayer final : public ZVPlaying {
public:
    bool isPlaying() const override { return playing; }
    void stop() override
    {
        if (!playing)
            return;
        playing = false;
        if (stopMessage)
            stopMessage();
    }
    void start()
    {
        playing = true;
        if (startMessage)
            startMessage();
    }
    Frame position() const override { return at; }
    void jumpTo(Frame position) override
    {
        at = position;
        jumps.push_back(position);
    }
    void setVolume(float) override {}
    void setSpeed(float) override {}
    float leftLevel() const override { return 0.01f; }
    float rightLevel() const override { return 0.02f; }
    void setStartMessage(std::function<void()> message) override { startMessage = std::move(message); }
    void setStopMessage(std::function<void()> message) override { stopMessage = std::move(message); }

    bool playing = false;
    Frame at = 0;
    std::vector<Frame> jumps;
    std::function<void()> startMessage;
    std::function<void()> stopMessage;
};

class Transport : public testing::Test {
protected:
    void SetUp() override
    {
        transport.setPlayer(&player);
        transport.setRate(44100);
    }

    FakePlayer player;
    ZVPlaybackController transport;
};

} // namespace

TEST_F(Transport, ALoopShowsWhereThePlayerIsWithinIt)
{
    transport.setFirstPos(1000);
    transport.setLastPos(2000);
    transport.setDoLoop(true);
    player.start();
    EXPECT_TRUE(transport.isRunning());
    player.at = 2500;
    transport.updatePlayerPos();
    EXPECT_EQ(transport.playerPos(), 1500);
    EXPECT_EQ(player.at, 2500);
    EXPECT_FLOAT_EQ(transport.rightVolume(), 0.5f);
}

TEST_F(Transport, PlaybackEndsAtTheEndOfTheRange)
{
    transport.setFirstPos(100);
    transport.setLastPos(2000);
    player.start();
    player.at = 1999;
    transport.updatePlayerPos();
    EXPECT_TRUE(player.playing);
    player.at = 2000;
    transport.updatePlayerPos();
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(transport.isRunning());
    EXPECT_EQ(transport.playerPos(), 100);
    EXPECT_EQ(transport.remainingPos(), 1900);
    transport.setPlayerPos(2500);
    EXPECT_EQ(transport.remainingPos(), 0);
}

TEST_F(Transport, AnEmptyLoopEndsAtOnce)
{
    transport.setFirstPos(700);
    transport.setLastPos(700);
    transport.setDoLoop(true);
    player.start();
    player.at = 900;
    transport.updatePlayerPos();
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(transport.playerPos(), 700);
}

TEST_F(Transport, StepsForwardAndBackWhilePlaying)
{
    transport.setLastPos(10'000'000);
    player.start();
    player.at = 100'000;
    transport.fastForward();
    EXPECT_EQ(player.at, 126'460);
    // A second step straight after waits for its turn, without blocking.
    player.at = 100'000;
    transport.fastRewind();
    EXPECT_EQ(player.at, 100'000);
    EXPECT_TRUE(eventually([&] { return player.at == 69'130; }));
    player.at = 1000;
    EXPECT_TRUE(eventually([&] {
        transport.fastRewind();
        return player.jumps.size() == 3;
    }));
    EXPECT_EQ(player.at, 0);
}

TEST_F(Transport, StoppedStepsLeaveThePlayerAlone)
{
    transport.setPlayerPos(5000);
    player.jumps.clear();
    transport.fastForward();
    transport.fastRewind();
    EXPECT_TRUE(player.jumps.empty());
    EXPECT_EQ(transport.playerPos(), 0);
}

TEST_F(Transport, ASecondStartMakesNoSecondTimer)
{
    int started = 0;
    QObject::connect(&transport, &ZVPlaybackController::runningChanged,
                     [&](bool running) { started += running; });
    player.start();
    player.start();
    EXPECT_EQ(started, 1);
}

TEST_F(Transport, TheRemainingTimeDisplayIsRemembered)
{
    const bool before = transport.remainDisplay();
    transport.toggleRemainDisplay();
    EXPECT_EQ(ZVPlaybackController().remainDisplay(), !before);
    transport.toggleRemainDisplay();
    EXPECT_EQ(ZVPlaybackController().remainDisplay(), before);
}
