#include "framework/playback/PlayThroughGraph.h"
#include "framework/playback/ZVPlaybackRecorderDelegate.h"
#include "support/SoundServer.h"
#include "support/Testing.h"

#include <mutex>
#include <random>

namespace {

/// Keeps what the graph records, and why it stopped.
class Taker final : public PlayThroughGraphDelegate {
public:
    void pushData(AudioBlock block) override
    {
        const std::scoped_lock lock(mutex_);
        taken_.resize(std::size_t(block.channels()));
        for (int channel = 0; channel < block.channels(); ++channel)
            std::ranges::copy(block.channel(channel), std::back_inserter(taken_[std::size_t(channel)]));
    }
    void graphDidFail(DKStream::Failure failure, const QString& reason) override
    {
        this->failure = failure;
        this->reason = reason;
    }

    Planes taken() const
    {
        const std::scoped_lock lock(mutex_);
        return taken_;
    }
    Frame frames() const
    {
        const std::scoped_lock lock(mutex_);
        return taken_.empty() ? 0 : std::ssize(taken_[0]);
    }

    DKStream::Failure failure = DKStream::Failure::None;
    QString reason;

private:
    mutable std::mutex mutex_;
    Planes taken_;
};

/// Where the run starts in the samples from a frame on, or -1.
Frame find(const Samples& samples, Frame from, const Samples& run)
{
    const auto found = std::search(samples.begin() + from, samples.end(), run.begin(), run.end());
    return found == samples.end() ? -1 : Frame(found - samples.begin());
}

/// Keeps when each block reached the input.
class Timer final : public ZVPlaybackRecorderDelegate {
public:
    void didReceiveSamples(AudioBlock block, std::int64_t time) override
    {
        const std::scoped_lock lock(mutex_);
        starts_.emplace_back(std::ssize(left_), time);
        std::ranges::copy(block.channel(0), std::back_inserter(left_));
    }

    /// When the first frame louder than the threshold reached the input, or nothing.
    std::optional<std::int64_t> timeOfSound(double rate, float threshold = 0.5f) const
    {
        const std::scoped_lock lock(mutex_);
        const auto loud =
            std::ranges::find_if(left_, [&](float sample) { return std::abs(sample) > threshold; });
        if (loud == left_.end())
            return std::nullopt;
        const Frame frame = loud - left_.begin();
        const auto block = std::ranges::prev(
            std::ranges::upper_bound(starts_, frame, {}, &std::pair<Frame, std::int64_t>::first));
        return block->second + std::llround(double(frame - block->first) * 1e6 / rate);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Frame, std::int64_t>> starts_;
    Samples left_;
};

/// From the median period, so that a short break in the sound does not count.
double frequencyOf(std::span<const float> samples, double rate)
{
    std::vector<double> rises;
    for (std::size_t index = 1; index < samples.size(); ++index)
        if (samples[index - 1] < 0 && samples[index] >= 0)
            rises.push_back(double(index - 1) + samples[index - 1] / (samples[index - 1] - samples[index]));
    if (rises.size() < 3)
        return 0;
    std::vector<double> periods;
    for (std::size_t index = 1; index < rises.size(); ++index)
        periods.push_back(rises[index] - rises[index - 1]);
    std::ranges::nth_element(periods, periods.begin() + std::ssize(periods) / 2);
    return rate / periods[periods.size() / 2];
}

class PlayThrough : public testing::Test {
protected:
    PlayThrough()
        : graph(awaitDevice("out.monitor").deviceID, awaitDevice("thru").deviceID)
    {
        graph.SetDelegate(&taker);
    }

    PluggedSink thru{"thru", 48000, 2};
    Taker taker;
    PlayThroughGraph graph;
};

} // namespace

TEST_F(PlayThrough, RecordsFloatNoiseBitForBitWhetherItPlaysThroughOrNot)
{
    const Frame frames = 10 * 44100;
    const Planes noise{floatNoise(frames, 1), floatNoise(frames, 2)};
    graph.SetInterRate(44100);
    for (const bool playThrough : {true, false}) {
        SCOPED_TRACE(playThrough ? "playing through" : "not playing through");
        SinkMonitor heard("thru");
        graph.SetSilence(!playThrough);
        graph.Start();
        const Frame before = taker.frames();
        {
            const Playing playing("out", noise);
            EXPECT_TRUE(eventually([&] { return playing.done(); }));
            // The stream still holds the end, which it would drop if closed now.
            const Frame afterPlaying = taker.frames();
            EXPECT_TRUE(eventually([&] { return taker.frames() > afterPlaying + 22050; }));
        }
        graph.Stop();
        EXPECT_EQ(taker.failure, DKStream::Failure::None);

        const Planes taken = taker.taken();
        const Frame start = find(taken[0], before, {noise[0].begin(), noise[0].begin() + 64});
        ASSERT_GE(start, before);
        const auto same = [](float one, float other) {
            return std::bit_cast<std::uint32_t>(one) == std::bit_cast<std::uint32_t>(other);
        };
        for (const int channel : {0, 1})
            EXPECT_TRUE(
                std::ranges::equal(noise[channel], std::span(taken[channel]).subspan(start, frames), same))
                << channel;

        // What was played through was heard on the other sink at its rate, or nothing was.
        expectPlayedThrough(heard, playThrough, frames);
    }
}

TEST_F(PlayThrough, ConvertsToTheInterRateForTheTakeAndToTheOutputsRateForPlaying)
{
    const Frame frames = 3 * 44100;
    const Samples tone = sine(frames, 1000, 44100, 0.5f);
    graph.SetInterRate(32000);
    SinkMonitor heard("thru");
    graph.Start();
    {
        const Playing playing("out", {tone, tone});
        // Taking up the stored maps again must not break the stream.
        while (!playing.done()) {
            graph.MapChannels();
            QTest::qWait(50);
        }
        const Frame afterPlaying = taker.frames();
        EXPECT_TRUE(eventually([&] { return taker.frames() > afterPlaying + 16000; }));
    }
    graph.Stop();

    const Planes taken = taker.taken();
    const auto loudStart =
        std::ranges::find_if(taken[1], [](float sample) { return std::abs(sample) > 0.1f; });
    ASSERT_GT(taken[1].end() - loudStart, 2 * 32000);
    const std::span<const float> middle(loudStart + 8000, 64000);
    EXPECT_NEAR(frequencyOf(middle, 32000), 1000, 1);
    // Nor does the take break off: two seconds hold 2000 periods.
    std::size_t rises = 0;
    for (std::size_t index = 1; index < middle.size(); ++index)
        rises += middle[index - 1] < 0 && middle[index] >= 0;
    EXPECT_NEAR(double(rises), 2000, 1);
    EXPECT_NEAR(*std::ranges::max_element(middle), 0.5, 0.01);

    const Planes played = heard.captured();
    const auto heardStart =
        std::ranges::find_if(played[0], [](float sample) { return std::abs(sample) > 0.1f; });
    ASSERT_GT(played[0].end() - heardStart, 2 * 48000);
    EXPECT_NEAR(frequencyOf(std::span<const float>(heardStart + 8000, 96000), 48000), 1000, 1);
}

TEST_F(PlayThrough, TellsWhenEachBlockReachedTheInput)
{
    Timer timer;
    graph.SetNotificationDelegate(&timer);
    graph.Start();
    EXPECT_TRUE(eventually([&] { return taker.frames() > 0; }));

    const Frame clickFrame = 22050;
    Samples click(44100);
    click[clickFrame] = 0.9f;
    const Playing playing("out", {click, click});
    EXPECT_TRUE(eventually([&] { return timer.timeOfSound(44100).has_value(); }));
    const std::int64_t heard = *timer.timeOfSound(44100);
    const std::int64_t played = playing.stream().timeOfFrame(clickFrame);
    EXPECT_LT(std::abs(heard - played), 10'000) << heard - played << " µs";
    graph.Stop();
    graph.SetNotificationDelegate(nullptr);
}

TEST_F(PlayThrough, StopsAndSaysWhyWhenTheInputVanishes)
{
    PluggedSink gone("gone");
    graph.SetInputDevice(awaitDevice("gone.monitor").deviceID);
    graph.Start();
    EXPECT_TRUE(eventually([&] { return taker.frames() > 0; }));
    gone.unplug();
    EXPECT_TRUE(eventually([&] { return !graph.IsRunning(); }));
    EXPECT_EQ(taker.failure, DKStream::Failure::DeviceGone);
    EXPECT_EQ(taker.reason, "The input device is no longer available.");
}

TEST_F(PlayThrough, AVanishedOutputEndsThePlayThroughAlone)
{
    graph.SetSilence(false);
    graph.Start();
    EXPECT_TRUE(eventually([&] { return taker.frames() > 0; }));
    thru.unplug();
    const Frame taken = taker.frames();
    EXPECT_TRUE(eventually([&] { return taker.frames() > taken + 44100; }));
    EXPECT_TRUE(graph.IsRunning());
    graph.Stop();
    EXPECT_EQ(taker.failure, DKStream::Failure::None);
}

TEST_F(PlayThrough, AnOutputThatFallsBehindSpeedsUpItsSideAlone)
{
    graph.SetInterRate(44100);
    graph.SetSilence(false);
    graph.Start();
    EXPECT_TRUE(eventually([&] { return taker.frames() > 44100 / 4; }));
    EXPECT_FALSE(graph.isDrifting());

    // A suspended sink takes nothing, so the ring fills.
    pactl({"suspend-sink", "thru", "1"});
    EXPECT_TRUE(eventually([&] { return graph.isDrifting(); }));
    const Frame taken = taker.frames();
    EXPECT_TRUE(eventually([&] { return taker.frames() > taken + 44100; }));
    pactl({"suspend-sink", "thru", "0"});
    graph.Stop();
    EXPECT_EQ(taker.failure, DKStream::Failure::None);
}

TEST_F(PlayThrough, StopsAndSaysWhyWhenTheServerGoes)
{
    graph.Start();
    EXPECT_TRUE(eventually([&] { return taker.frames() > 0; }));
    pactl({"exit"});
    EXPECT_TRUE(eventually([&] { return !graph.IsRunning(); }));
    EXPECT_EQ(taker.failure, DKStream::Failure::NoServer);
    EXPECT_EQ(taker.reason, "The sound server has stopped.");
}
