#include "app/audiounits/ZVChainEffect.h"
#include "app/audiounits/ZVGenericAUEffect.h"
#include "app/audiounits/ZVSimpleAUEffect.h"
#include "app/audiounits/ZVTimePitchEffect.h"
#include "framework/model/ApplyToTrack.h"
#include "platform/units/TimePitchUnit.h"
#include "platform/units/UnitError.h"
#include "support/Signals.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <cmath>

namespace {

/// A plain delay that reports its delay as latency, and can refuse long blocks.
class DelayUnit final : public Unit {
public:
    explicit DelayUnit(Frame delay, Frame longestBlock = 1 << 20)
        : Unit({.name = "Delay", .manufacturer = "Tests", .audioInputs = 1, .audioOutputs = 1}, {})
        , delay_(delay)
        , longestBlock_(longestBlock)
    {
    }

    std::vector<Frame> blocks;

private:
    Frame prepare(double, int channels, Frame) override
    {
        line_.assign(std::size_t(channels), Samples(std::size_t(delay_), 0.0f));
        return delay_;
    }
    void clearHistory() override
    {
        for (auto& line : line_)
            std::ranges::fill(line, 0.0f);
    }
    RenderStatus run(AudioBlock output, PullInput input) override
    {
        if (output.frames() > longestBlock_)
            return RenderStatus::TooManyFrames;
        blocks.push_back(output.frames());
        input(output);
        for (int channel = 0; channel < output.channels(); ++channel) {
            auto& line = line_[std::size_t(channel)];
            for (float& sample : output.channel(channel)) {
                line.push_back(sample);
                sample = line.front();
                line.erase(line.begin());
            }
        }
        return RenderStatus::Rendered;
    }

    Frame delay_;
    Frame longestBlock_;
    std::vector<Samples> line_;
};

/// Multiplies, or clips at a level.
class LevelUnit final : public Unit {
public:
    enum Kind { gain, clip };
    LevelUnit(Kind kind, float value)
        : Unit({.name = kind == gain ? "Gain" : "Clip",
                .manufacturer = "Tests",
                .audioInputs = 1,
                .audioOutputs = 1},
               {})
        , kind_(kind)
        , value_(value)
    {
    }

private:
    Frame prepare(double, int, Frame) override { return 0; }
    void clearHistory() override {}
    RenderStatus run(AudioBlock output, PullInput input) override
    {
        input(output);
        for (int channel = 0; channel < output.channels(); ++channel)
            for (float& sample : output.channel(channel))
                sample = kind_ == gain ? sample * value_ : std::clamp(sample, -value_, value_);
        return RenderStatus::Rendered;
    }

    Kind kind_;
    float value_;
};

/// Fails to start, or fails once it has rendered some frames.
class FailingUnit final : public Unit {
public:
    explicit FailingUnit(Frame goodFrames)
        : Unit({.name = "Failing", .manufacturer = "Tests", .audioInputs = 1, .audioOutputs = 1}, {})
        , goodFrames_(goodFrames)
    {
    }

private:
    Frame prepare(double, int, Frame) override
    {
        if (goodFrames_ < 0)
            throw UnitError("It does not start.");
        return 0;
    }
    void clearHistory() override {}
    RenderStatus run(AudioBlock output, PullInput input) override
    {
        input(output);
        if ((goodFrames_ -= output.frames()) < 0)
            throw UnitError("It broke.");
        return RenderStatus::Rendered;
    }

    Frame goodFrames_;
};

WrapperPtr wrap(std::unique_ptr<Unit> unit)
{
    const auto holder = ZVAudioUnitsHolder::holderFor(unit->description());
    return ZVAUv3Wrapper::wrapperForAU(std::move(unit), holder);
}

std::shared_ptr<ZVGenericAUEffect> effectOf(std::unique_ptr<Unit> unit)
{
    return std::make_shared<ZVGenericAUEffect>(wrap(std::move(unit)));
}

/// From the rising zero crossings in the middle, so that the ends do not count.
double frequencyOf(const Samples& samples, double rate = 44100)
{
    const std::size_t from = samples.size() / 4;
    const std::size_t to = samples.size() * 3 / 4;
    std::optional<std::size_t> first;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t index = from + 1; index < to; ++index) {
        if (samples[index - 1] < 0 && samples[index] >= 0) {
            if (!first)
                first = index;
            else
                ++crossings;
            last = index;
        }
    }
    return first && crossings > 0 ? crossings * rate / double(last - *first) : 0;
}

} // namespace

TEST(GenericAUEffect, LatencyOfAChainIsMadeUpBitForBit)
{
    const Samples input = ramp(20000);
    for (const Frame longestPull : {Frame(1) << 30, Frame(777), Frame(30)}) {
        for (const Frame blockFrames : {Frame(16384), Frame(4096), Frame(64)}) {
            const auto source = sourceOf({input, input});
            source->longestPull = longestPull;
            ZVChainEffect chain(
                {effectOf(std::make_unique<DelayUnit>(100)), effectOf(std::make_unique<DelayUnit>(50))});
            chain.setSource(source);
            const Planes output = pullAll(chain, blockFrames);
            EXPECT_EQ(output, (Planes{input, input})) << longestPull << " " << blockFrames;
        }
    }
}

TEST(GenericAUEffect, EarlyEndAndBypassKeepTheLength)
{
    // Shorter than the latency: every frame comes from the tail.
    const Samples input = ramp(70);
    for (const bool bypass : {false, true}) {
        const auto effect = effectOf(std::make_unique<DelayUnit>(100));
        effect->setBypass(bypass);
        effect->setSource(sourceOf({input}));
        EXPECT_EQ(pullAll(*effect, 16)[0], input) << bypass;
    }
}

TEST(GenericAUEffect, RefusedSlicesAreHalvedAndStaySmall)
{
    auto unit = std::make_unique<DelayUnit>(0, 1000);
    DelayUnit& delay = *unit;
    const auto effect = effectOf(std::move(unit));
    effect->setSource(sourceOf({noise(10000)}));
    EXPECT_EQ(pullAll(*effect, 16384)[0], noise(10000));
    EXPECT_TRUE(std::ranges::all_of(delay.blocks, [](Frame frames) { return frames <= 1000; }));
    EXPECT_GT(delay.blocks.size(), 10u);
}

TEST(ChainEffect, OrderDecides)
{
    const auto through = [](std::vector<TransformerPtr> chain) {
        ZVChainEffect effect(std::move(chain));
        effect.setSource(sourceOf({Samples(100, 0.25f)}));
        return pullAll(effect)[0].at(50);
    };
    const auto gain = [] { return effectOf(std::make_unique<LevelUnit>(LevelUnit::gain, 4)); };
    const auto clip = [] { return effectOf(std::make_unique<LevelUnit>(LevelUnit::clip, 0.5f)); };
    EXPECT_EQ(through({gain(), clip()}), 0.5f);
    EXPECT_EQ(through({clip(), gain()}), 1.0f);
    EXPECT_EQ(through({}), 0.25f);
}

TEST(TimePitchEffect, PitchAndSpeedApart)
{
    const struct {
        float pitch, speed;
        double frequency;
        Frame frames;
    } cases[] = {{2, 1, 880, 44100}, {1, 2, 440, 22050}, {1, 1, 440, 44100}, {1, 0.5f, 440, 88200}};
    for (const auto& [pitch, speed, frequency, frames] : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << pitch << ", speed " << speed);
        ZVTimePitchEffect effect({{"pitch", pitch}, {"speed", speed}, {"quality", 2}},
                                 sourceOf({sine(44100, 440), sine(44100, 440)}));
        const Planes output = pullAll(effect);
        EXPECT_EQ(std::ssize(output[0]), frames) << pitch << " " << speed;
        EXPECT_NEAR(frequencyOf(output[1]), frequency, frequency * 0.01) << pitch << " " << speed;
    }
}

TEST(TimePitchEffect, RatiosOutOfBoundsCountAsOne)
{
    ZVTimePitchEffect effect({{"pitch", 10}, {"speed", 0.1}}, sourceOf({sine(22050, 440)}));
    const Planes output = pullAll(effect);
    EXPECT_EQ(output[0].size(), 22050u);
    EXPECT_NEAR(frequencyOf(output[0]), 440, 5);
}

TEST(SimpleAUEffect, VarispeedPlaysFasterAndHigher)
{
    const struct {
        float speed;
        double frequency;
        Frame frames;
    } cases[] = {{2, 880, 22050}, {0.5f, 220, 88200}, {6, 440, 44100}, {0.1f, 440, 44100}};
    for (const auto& [speed, frequency, frames] : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        ZVVarispeed varispeed(speed, sourceOf({sine(44100, 440)}));
        const Planes output = pullAll(varispeed, 1000);
        // The slice in which the source ends is filled with silence.
        EXPECT_NEAR(double(output[0].size()), double(frames), 1000) << speed;
        EXPECT_NEAR(frequencyOf(output[0]), frequency, frequency * 0.01) << speed;
    }
}

TEST(SimpleAUEffect, ASourceEndingMidSliceLeavesSilence)
{
    ZVSimpleAUEffect effect(ZVAudioUnitsHolder::holderForIdentifier("Exact Latency-ZV-Korvane Tests"),
                            sourceOf({Samples(1500, 0.5f)}));
    effect.auWrapper()->unit()->setParameterValue("frames", 0);
    const Planes output = pullAll(effect, 1000);
    ASSERT_EQ(output[0].size(), 2000u);
    EXPECT_EQ(output[0][1499], 0.5f);
    EXPECT_EQ(output[0][1500], 0.0f);
}

TEST(GenericAUEffect, AFailingUnitLeavesTheTrackAsItWas)
{
    const Samples original = noise(30000);
    for (const Frame goodFrames : {Frame(-1), Frame(10000)}) {
        SCOPED_TRACE(testing::Message() << goodFrames << " good frames");
        TestOwner owner;
        const auto track = owner.own(trackOf({original}));
        const auto effect = effectOf(std::make_unique<FailingUnit>(goodFrames));
        EXPECT_THROW(applyToTrack(effect, *track, {0, 30000}, ZVProcessing::none()), ZVError) << goodFrames;
        EXPECT_EQ(planesOf(*track), Planes{original});
        EXPECT_FALSE(owner.undo.canUndo());
    }

    const WrapperPtr refusing = wrap(std::make_unique<FailingUnit>(-1));
    EXPECT_THROW(refusing->initialise({44100, 1}), ZVError);
    EXPECT_FALSE(refusing->initialised());
}

TEST(TimePitchEffect, NoShiftLeavesASteadyToneSteady)
{
    ZVTimePitchEffect effect({{"pitch", 1}, {"speed", 1}}, sourceOf({sine(44100, 440)}));
    const Samples output = pullAll(effect)[0];
    // Level in windows of 10 ms, after the first: no dip where the stretcher starts.
    for (std::size_t start = 441; start + 441 <= output.size() - 441; start += 441)
        EXPECT_NEAR(rootMeanSquare(std::span(output).subspan(start, 441)), 0.5 / std::sqrt(2), 0.02) << start;
}

TEST(GenericAUEffect, AJumpStartsTheLatencyAfresh)
{
    const Samples input = ramp(10000);
    const auto effect = effectOf(std::make_unique<DelayUnit>(100));
    effect->setSource(sourceOf({input}));
    effect->start();
    EXPECT_EQ(pullFrames(*effect, 3000, 700)[0], Samples(input.begin(), input.begin() + 3000));
    effect->jumpTo(6000);
    EXPECT_EQ(pullFrames(*effect, 4000, 700)[0], Samples(input.begin() + 6000, input.end()));
    effect->stop();
}

TEST(SimpleAUEffect, VarispeedKeepsPlayingOverALongSound)
{
    const Frame frames = 30 * 44100;
    const Samples tone = sine(frames, 440);
    for (const float speed : {2.0f, 0.5f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        const auto source = sourceOf({tone, tone});
        source->longestPull = 1000;
        ZVVarispeed varispeed(speed, source);
        const Planes output = pullAll(varispeed, ZVSimpleAUEffect::suggestedBufferSize);
        const double expected = double(frames) / speed;
        EXPECT_NEAR(double(output[1].size()), expected, double(ZVSimpleAUEffect::suggestedBufferSize))
            << speed;
        // Level in windows of 0.1 s, short of the ends.
        for (std::size_t start = 4410; start + 8820 <= std::size_t(expected); start += 4410)
            ASSERT_NEAR(rootMeanSquare(std::span(output[1]).subspan(start, 4410)), 0.5 / std::sqrt(2), 0.02)
                << speed << " at " << start;
    }
}

TEST(TimePitchEffect, NoShiftGivesTheInputBackFromTheFirstFrame)
{
    const Samples input = sine(20000, 440);
    for (const int quality : {0, 2}) {
        ZVTimePitchEffect unshifted({{"pitch", 1}, {"speed", 1}, {"quality", quality}}, sourceOf({input}));
        EXPECT_EQ(pullAll(unshifted, 1000)[0], input) << quality;
    }
}

namespace {

/// A mono tone through a rack of one time-and-pitch unit; `readiedFirst` readies it before the pitch is
/// set, as the rack does.
Samples shiftedInRack(const Samples& tone, float cents, float quality, bool readiedFirst)
{
    auto unit = std::make_unique<TimePitchUnit>();
    unit->setParameterValue(TimePitchUnit::quality, quality);
    if (readiedFirst)
        unit->initialise(44100, 1);
    unit->setParameterValue(TimePitchUnit::pitch, cents);
    TestOwner owner;
    const auto track = owner.own(trackOf({tone}));
    const auto rack = std::make_shared<ZVChainEffect>(std::vector<TransformerPtr>{effectOf(std::move(unit))});
    applyToTrack(rack, *track, {0, Frame(tone.size())}, ZVProcessing::none());
    return planesOf(*track)[0];
}

} // namespace

TEST(TimePitchEffect, TheShiftedSoundDiesAwayWhereTheInputEnds)
{
    const struct {
        float cents;
        float quality;
        /// As in the rack, where the unit is readied before its pitch is set.
        bool readiedFirst;
    } cases[] = {{1200, 64, true},   {1200, 64, false}, {1200, 127, true},
                 {-1200, 64, false}, {700, 64, true},   {2400, 127, false}};
    const Samples tone = sine(6 * 44100, 440);
    for (const auto& [cents, quality, readiedFirst] : cases) {
        SCOPED_TRACE(testing::Message()
                     << cents << " cents, quality " << quality << (readiedFirst ? ", readied first" : ""));
        const Samples output = shiftedInRack(tone, cents, quality, readiedFirst);
        ASSERT_EQ(output.size(), tone.size());
        const auto peak = [&](std::size_t from, std::size_t to) {
            return std::ranges::max(std::span(output).subspan(from, to - from), {},
                                    [](float x) { return std::abs(x); });
        };
        const std::size_t end = output.size();
        // The last 50 ms never rise above the tone, and the last 5 ms fade out.
        EXPECT_LT(std::abs(peak(end - 2205, end - 220)), 0.56f) << cents << " " << quality;
        EXPECT_LT(std::abs(peak(end - 220, end)), 0.35f) << cents << " " << quality;
        EXPECT_LT(std::abs(output.back()), 0.01f) << cents << " " << quality;
    }
}

TEST(TimePitchEffect, ASteadyToneKeepsItsLevelAtEitherQuality)
{
    // Readied first, the stretcher has heard silence before the tone.
    const Samples tone = sine(3 * 44100, 440);
    const float qualities[] = {64, 127};
    const float shifts[] = {1200, 700, -700, -1200};
    for (const float quality : qualities) {
        for (const float cents : shifts) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", " << cents << " cents");
            const Samples output = shiftedInRack(tone, cents, quality, true);
            // Every 10 ms from the first second to the last half holds the tone's peak of 0.5.
            for (std::size_t from = 44100; from + 22050 < output.size(); from += 441) {
                const float peak = std::ranges::max(std::span(output).subspan(from, 441), {},
                                                    [](float x) { return std::abs(x); });
                ASSERT_GT(std::abs(peak), 0.4f) << quality << " " << cents << " at " << from;
                ASSERT_LT(std::abs(peak), 0.56f) << quality << " " << cents << " at " << from;
            }
        }
    }
}
