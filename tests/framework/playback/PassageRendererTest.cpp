#include "framework/playback/PassageRenderer.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "support/Signals.h"
#include "support/Testing.h"

namespace {

std::shared_ptr<Passage> passageOf(float level, Frame frames)
{
    auto passage = std::make_shared<Passage>(0, std::nullopt, 4000);
    AudioBuffer samples(2, frames);
    std::ranges::fill(samples.block().channel(0), level);
    passage->ring.write(samples.block());
    return passage;
}

} // namespace

TEST(PassageRenderer, NothingThatHappensClicks)
{
    PassageRenderer renderer(44100);
    Samples heard{0};
    const auto render = [&](Frame frames) {
        AudioBuffer block(2, frames);
        renderer.render(block.block(), std::ssize(heard));
        std::ranges::copy(block.block().channel(0), std::back_inserter(heard));
        return heard.back();
    };

    renderer.play(passageOf(1, 4000), PassageRenderer::startStopFadeSeconds);
    EXPECT_NEAR(render(220), 0.5, 0.01);
    EXPECT_EQ(render(230), 1);

    renderer.play(passageOf(0.5f, 100), PassageRenderer::jumpFadeSeconds);
    EXPECT_EQ(render(500), 1) << "goes on until the next passage is ready";
    renderer.play(passageOf(-1, 4000), PassageRenderer::jumpFadeSeconds);
    EXPECT_EQ(render(445), -1);

    renderer.setVolume(0.25f);
    EXPECT_EQ(render(500), -0.25f);
    renderer.setVolume(1);
    EXPECT_EQ(render(4000), 0) << "has run dry";
    EXPECT_EQ(renderer.starvations(), 1);

    renderer.play(passageOf(1, 4000), PassageRenderer::jumpFadeSeconds);
    EXPECT_EQ(render(500), 1);
    renderer.play(nullptr, PassageRenderer::startStopFadeSeconds);
    EXPECT_NEAR(render(220), 0.5, 0.01);
    renderer.play(passageOf(1, 100), PassageRenderer::startStopFadeSeconds);
    EXPECT_EQ(render(230), 0) << "a restart does not take back the stop";

    for (std::size_t index = 1; index < heard.size(); ++index)
        ASSERT_LT(std::abs(heard[index] - heard[index - 1]), 0.005) << index;
}

TEST(SoundPlayer, SaysWhyItCannotPlayWithoutAServer)
{
    ZVSoundPlayer player(sourceOf({noise(1000)}));
    EXPECT_EQ(player.deviceID(), 0u);
    EXPECT_THROW(player.start(), ZVError);
    EXPECT_FALSE(player.isPlaying());
}
