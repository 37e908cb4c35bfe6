#include "framework/core/ZVError.h"
#include "framework/pipeline/ZVAmplifyEffect.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/pipeline/ZVConcatenateSources.h"
#include "framework/pipeline/ZVFadingsEffect.h"
#include "framework/pipeline/ZVLoopSource.h"
#include "framework/pipeline/ZVMixerSource.h"
#include "framework/pipeline/ZVSoundGenerator.h"
#include "framework/pipeline/ZVSourceBuffer.h"
#include "framework/pipeline/ZVSourceCombiner.h"
#include "support/Signals.h"
#include "support/Testing.h"

namespace {

/// Gives one frame to a pull.
SourcePtr trickle(Planes planes)
{
    auto source = sourceOf(std::move(planes));
    source->longestPull = 1;
    return source;
}

} // namespace

TEST(Mixer, SumsUnclippedToTheLongest)
{
    ZVMixerSource mixer({44100, 2},
                        {trickle({{1, 1}}), trickle({{1, 2, 3, 4}, {5, 6, 7, 8}}), trickle({{1}})});
    EXPECT_EQ(mixer.approximateFrames(), 4);
    EXPECT_EQ(pullAll(mixer, 3), (Planes{{3, 3, 3, 4}, {7, 7, 7, 8}}));
}

TEST(Concatenation, PlaysEachInTurnAndAgain)
{
    ZVConcatenateSources joined({trickle({{1, 2}}), sourceOf({{}}), sourceOf({{2}, {4}})});
    EXPECT_EQ(joined.approximateFrames(), 3);
    EXPECT_EQ(pullAll(joined), (Planes{{1, 2, 3}}));
    EXPECT_EQ(pullAll(joined), (Planes{{1, 2, 3}}));
}

TEST(Combiner, KeepsChannelsAlignedAndEndsWithTheShortest)
{
    ZVSourceCombiner combiner({sourceOf({{1, 2, 3, 4}}), trickle({{4, 5, 6}, {7, 8, 9}})});
    EXPECT_EQ(combiner.approximateFrames(), 3);
    EXPECT_EQ(pullAll(combiner, 2), (Planes{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));

    EXPECT_NO_THROW(ZVSourceCombiner::combine({sourceOf({{}}), sourceOf({{}}, 44100.05)}));
    EXPECT_THROW(ZVSourceCombiner::combine({sourceOf({{}}), sourceOf({{}}, 44100.2)}), ZVError);
}

TEST(Loop, RepeatsItsRangeAndWrapsJumps)
{
    const auto reader = sourceOf({ramp(3000, 0, 1)});
    reader->first = 1000;
    reader->end = 2000;
    ZVLoopSource loop(reader);
    const RunningSource running(loop);

    for (const auto& [target, reached] : {std::pair(2500, 1500), {500, 1000}, {1998, 1998}}) {
        SCOPED_TRACE(testing::Message() << "jump to " << target);
        loop.jumpTo(target);
        EXPECT_EQ(loop.currentPos(), reached);
    }
    EXPECT_EQ(pullFrames(loop, 4), (Planes{{1998, 1999, 1000, 1001}}));
    EXPECT_EQ(loop.currentPos(), 2002);

    ZVLoopSource empty(sourceOf({{}}));
    EXPECT_THAT(pullAll(empty)[0], testing::IsEmpty());
}

TEST(Fades, FollowTheirCurvesBetweenTheAmplitudes)
{
    EXPECT_NEAR(fadeCurve(FadeType::Exponential, 1 / 3.0), 9 / 999.0, 1e-9);
    EXPECT_NEAR(fadeCurve(FadeType::QuarterSine, 1 / 3.0), 0.5, 1e-9);
    EXPECT_NEAR(fadeCurve(FadeType::Smooth, 1 / 3.0), 0.25, 1e-9);

    const auto source = sourceOf({Samples(12, 1)});
    source->first = 4;
    ZVFadingsEffect fade(source, FadeType::Linear);
    fade.setTotalLength(8);
    fade.setInLength(2);
    fade.setOutLength(4);
    EXPECT_EQ(pullAll(fade, 3), (Planes{{0, 0.5, 1, 1, 1, 0.75, 0.5, 0.25}}));

    fade.setInAmpl(2);
    fade.setOutAmpl(1);
    EXPECT_EQ(pullAll(fade, 1), (Planes{{1, 1.5, 2, 2, 2, 1.75, 1.5, 1.25}}));

    const RunningSource running(fade);
    fade.jumpTo(10);
    EXPECT_EQ(pullFrames(fade, 1), (Planes{{1.5}}));
}

TEST(Amplify, RampsHoldsItsLastGainAndKeepsTimeWhileBypassed)
{
    ZVAmplifyEffect effect({.level = 3, .fading = true, .durationSeconds = 0.25}, 6);
    effect.setSource(sourceOf({Samples(8, 1)}, 8));
    EXPECT_EQ(pullAll(effect, 1), (Planes{{1, 2, 3, 3, 3, 2, 1, 1}}));

    const RunningSource running(effect);
    effect.setBypass(true);
    EXPECT_EQ(pullFrames(effect, 4), (Planes{{1, 1, 1, 1}}));
    effect.setBypass(false);
    EXPECT_EQ(pullFrames(effect, 2), (Planes{{3, 2}}));
}

TEST(Transformer, AFormatThatWasSetSticks)
{
    const auto effect = ZVAmplifyEffect::amplify(sourceOf({{1}}, 8000), 2);
    EXPECT_EQ(effect->format(), (DKStreamDescription{8000, 1}));
    effect->setFormat({44100, 2});
    effect->setSource(sourceOf({{2}}));
    EXPECT_EQ(pullAll(*effect), (Planes{{4}, {4}}));
}

TEST(Generator, EndsAtItsLengthEvenWhenThatShrinks)
{
    ZVSoundGenerator silence(5000);
    EXPECT_EQ(pullAll(silence), Planes(2, Samples(5000)));
    silence.setLength(10);
    EXPECT_THAT(pullFrames(silence, 1)[0], testing::IsEmpty());
}

TEST(SourceBuffer, DeliversEverythingAndDropsWhatAJumpOutdates)
{
    const Planes planes{ramp(50'000, 0, 1), noise(50'000)};
    ZVSourceBuffer buffer(sourceOf(planes), 5000);
    EXPECT_EQ(pullAll(buffer, 999), planes);

    const RunningSource running(buffer);
    for (Frame position = 49'000; position > 0; position -= 500) {
        buffer.jumpTo(position);
        ASSERT_EQ(pullFrames(buffer, 10)[0], ramp(10, float(position), 1));
        ASSERT_EQ(buffer.currentPos(), position + 10);
    }
}

TEST(Sources, AFailureIsNeverTakenForTheEnd)
{
    const SourcePtr chains[] = {
        ZVAudioConverter::convert(failingSource(9000), {48000, 1}),
        std::make_shared<ZVMixerSource>(DKStreamDescription(), std::vector<SourcePtr>{failingSource(9000)}),
        ZVConcatenateSources::concatenate({failingSource(9000), sourceOf({{1}})}),
        ZVLoopSource::loop(failingSource(9000)),
        ZVSourceBuffer::bufferSource(failingSource(9000), 40960),
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(testing::Message() << "chain " << &chain - chains);
        const RunningSource running(*chain);
        EXPECT_EQ(pullFrames(*chain, 4096)[0].size(), 4096u);
        EXPECT_THROW(pullFrames(*chain, 20000), ZVError);
    }
}
