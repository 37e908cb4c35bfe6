#include "app/effects/Generators.h"
#include "EffectFixture.h"

namespace {

double mean(const Samples& samples)
{
    double sum = 0;
    for (const float sample : samples)
        sum += sample;
    return sum / double(samples.size());
}

} // namespace

TEST(Generators, NoisesHaveTheirDeviationAndLength)
{
    ZVWhiteGenerator white;
    white.setSettings({{"duration", 2.0}, {"amplitude", 100.0}});
    const Planes noise = pullAll(white);
    ASSERT_EQ(noise.size(), 2);
    ASSERT_EQ(noise[0].size(), 88200);
    EXPECT_NEAR(rootMeanSquare(noise[0]), 0.25, 0.005);
    EXPECT_NEAR(mean(noise[1]), 0, 0.005);
    EXPECT_NE(noise[0], noise[1]);

    ZVBrownGenerator brown;
    brown.setSettings({{"duration", 20.0}, {"amplitude", 40.0}});
    EXPECT_NEAR(rootMeanSquare(pullAll(brown)[0]), 0.1, 0.02);

    ZVPinkGenerator pink;
    pink.setSettings({{"duration", 0.0}});
    EXPECT_TRUE(pullAll(pink)[0].empty());
}

TEST(Generators, PinkNoiseFallsWithFrequency)
{
    ZVPinkGenerator pink;
    pink.setSettings({{"duration", 4.0}});
    const Samples samples = pullAll(pink)[0];
    // Differences stress the highs: for pink noise they carry far less than the signal.
    Samples differences(samples.size() - 1);
    for (std::size_t index = 0; index + 1 < samples.size(); ++index)
        differences[index] = samples[index + 1] - samples[index];
    EXPECT_LT(rootMeanSquare(differences), rootMeanSquare(samples));
}

TEST(Generators, WaveformsHaveTheirShapes)
{
    const struct {
        int type;
        Frame at;
        float value;
    } cases[] = {{0, 25, 0.5f}, {1, 10, 0.5f}, {1, 60, -0.5f}, {2, 0, -0.5f},
                 {2, 50, 0.5f}, {3, 0, -0.5f}, {3, 75, 0.25f}};
    for (const auto& [type, at, value] : cases) {
        SCOPED_TRACE(testing::Message() << "waveform " << type << " at " << at);
        ZVWaveGenerator wave;
        wave.setSettings({{"duration", 0.01}, {"frequency", 441.0}, {"amplitude", 50.0}, {"type", type}});
        const Planes out = pullAll(wave);
        ASSERT_EQ(out[0].size(), 441);
        EXPECT_NEAR(out[0][at], value, 1e-4) << type << " at " << at;
        EXPECT_EQ(out[0], out[1]);
    }

    ZVWaveGenerator half;
    half.setSettings({{"duration", 0.001}, {"frequency", 22050.0}, {"amplitude", 100.0}, {"type", 3}});
    const Samples phases = pullAll(half)[0];
    EXPECT_FLOAT_EQ(phases[0], -1);
    EXPECT_FLOAT_EQ(phases[1], 0);
    EXPECT_FLOAT_EQ(phases[2], 1);
    EXPECT_FLOAT_EQ(phases[3], 0);
}

TEST(Generators, AComplexWaveRisesAndDecaysByHarmonic)
{
    ZVComplexWaveGenerator tone;
    tone.setRate(44100);
    tone.setSettings({{"duration", 1.0},
                      {"basefreq", 441.0},
                      {"attack", 0.0},
                      {"decay", 0.0},
                      {"amp1", 12.0},
                      {"1wave1", 12.0}});
    const Samples plain = pullAll(tone)[0];
    ASSERT_EQ(plain.size(), 44100);
    // Harmonics 2 to 10 at -12 weigh 0.00398 each.
    EXPECT_NEAR(rootMeanSquare(plain), std::sqrt((1 + 9 * 0.00398 * 0.00398) / 2), 1e-3);

    tone.setSettings({{"duration", 1.0}, {"basefreq", 441.0}, {"attack", 0.5}, {"decay", 0.25}});
    const Samples shaped = pullAll(tone)[0];
    EXPECT_LT(rootMeanSquare(std::span(shaped).first(2205)), 0.05);
    EXPECT_LT(rootMeanSquare(std::span(shaped).last(2205)), 0.05);
}
