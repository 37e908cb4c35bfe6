#include "EffectFixture.h"
#include "app/effects/Denoising.h"
#include "app/effects/Equalizers.h"
#include "framework/core/SettingKeys.h"
#include "framework/pipeline/ZVCarbonSoundTransformer.h"

#include <numeric>

namespace {

/// How much the filter changes a sine of that frequency, in the middle of a second of it.
double gainAt(const std::shared_ptr<CGenericFilter>& filter, double frequency)
{
    const Samples tone = sine(44100, frequency, 44100, 0.25f);
    ZVCarbonSoundTransformer transformer(filter, sourceOf({tone}));
    const Samples out = pullAll(transformer)[0];
    const auto middle = [](const Samples& samples) { return std::span(samples).subspan(11025, 22050); };
    return decibels(rootMeanSquare(middle(out)) / rootMeanSquare(middle(tone)));
}

double loudnessChange(const std::shared_ptr<CGenericFilter>& filter, const Samples& samples)
{
    ZVCarbonSoundTransformer transformer(filter, sourceOf({samples}));
    const Samples out = pullAll(transformer)[0];
    return decibels(rootMeanSquare(std::span(out).subspan(16384, 65536))
                    / rootMeanSquare(std::span(samples).subspan(16384, 65536)));
}

} // namespace

TEST(Equalizer, TenBandsChangeOnlyTheBandThatIsRaised)
{
    CEquPreset preset(EqualizerLayout::forBands(10));
    preset.SetValue(5, 12);
    const auto filter = std::make_shared<CEquFilter>();
    filter->SetFilter(preset.CreateFilter(44100));
    EXPECT_NEAR(gainAt(filter, 320), 0, 0.1);
    EXPECT_NEAR(gainAt(filter, 1280), 12, 0.1);
    EXPECT_NEAR(gainAt(filter, 5120), 0, 0.1);
}

TEST(Equalizer, LevelsRiseAlongHalfACosineAndHoldBeyondTheEnds)
{
    CEquPreset preset(EqualizerLayout::forBands(3));
    preset.SetValue(0, -6);
    preset.SetValue(1, 6);
    preset.SetValue(2, 3);
    preset.SetValue(3, 40);
    EXPECT_FLOAT_EQ(preset.GetFactorDB(50), -6);
    EXPECT_NEAR(preset.GetFactorDB(120 * std::sqrt(10.0f)), 0, 1e-4);
    // A quarter of the way up, the half cosine has risen by (1 - cos(pi / 4)) / 2 of the step.
    EXPECT_NEAR(preset.GetFactorDB(120 * std::pow(10.0f, 0.25f)), -4.2426, 1e-3);
    EXPECT_FLOAT_EQ(preset.GetFactorDB(18000), 3);
    EXPECT_EQ(EqualizerLayout::forBands(7).bands, 3);

    CEquPreset flat(EqualizerLayout::forBands(5));
    EXPECT_THAT(flat.CreateFilter(44100), testing::Each(1.0f));
    flat.SetGain(6);
    EXPECT_THAT(flat.CreateFilter(44100), testing::Each(testing::FloatNear(1.9953f, 1e-4)));
}

TEST(RIAA, FollowsThePlaybackCurve)
{
    const auto filter = std::make_shared<CRIAAFilter>(44100, RIAA, "RIAA");
    EXPECT_NEAR(gainAt(filter, 100), 12.75, 0.2);
    EXPECT_NEAR(gainAt(filter, 1000), 0, 0.2);
    EXPECT_NEAR(gainAt(filter, 10000), -13.74, 0.2);

    EXPECT_NEAR(RIAA(1000), 1, 1e-4);
    for (const float frequency : {5.383f, 100.0f, 1000.0f, 15000.0f}) {
        SCOPED_TRACE(testing::Message() << frequency << " Hz");
        EXPECT_NEAR(RIAA(frequency) * RIAAi(frequency), 1, 1e-5) << frequency;
        EXPECT_NEAR(RIAAE(frequency) * RIAAEi(frequency), 1, 1e-5) << frequency;
    }
    EXPECT_NEAR(RIAAE(5.383f) / RIAA(5.383f), 0.2597, 1e-3);
}

TEST(LPFilter, UndoesTheRIAACurveWithItsOwnCornersAndKeepsOneKilohertz)
{
    CLPPreset same(2122.05f, 500.5f, 50.05f, "test");
    EXPECT_THAT(same.CreateFilter(44100), testing::Each(testing::FloatNear(1, 1e-3)));
    CLPPreset plain(3000, 300, 50, "test");
    plain.SetRIAA(false);
    const auto curve = plain.CreateFilter(44100);
    EXPECT_NEAR(curve[46], plain.Curve(44100 * 0.5f * 46.5f / 2048) / plain.Curve(1000), 1e-5);
    const auto filter = std::make_shared<CLPFilter>();
    filter->SetFilter(curve);
    EXPECT_NEAR(gainAt(filter, 1000), 0, 0.2);
}

TEST(Denoising, WhiteNoiseAtTheSuppressedLevelLosesSixDecibels)
{
    const QVariantMap settings{{"value", -45.0}};
    const ScopedSetting sensitivity(setting::denoisingSensitivity, 0), type("ZVDenoisingType", 0),
        algorithm("ZVDenoisingAlgorithm", 0);
    const auto quiet = gaussian(100'000, std::pow(10, -40.8 / 20));
    EXPECT_NEAR(loudnessChange(wienerFilter(whiteNoiseProfile(settings)), quiet), -6, 0.5);
    const auto loud = gaussian(100'000, std::pow(10, -20.0 / 20));
    const double change = loudnessChange(wienerFilter(whiteNoiseProfile(settings)), loud);
    EXPECT_LT(std::abs(change), 0.1);

    EXPECT_NEAR(whiteNoiseProfile(settings)[0], std::pow(10, -1.82) * 1e-6, 1e-12);
}

TEST(Denoising, EveryChannelIsFilteredAndAZeroProfileChangesNothing)
{
    const Planes planes{noise(30000, 1, 0.01f), noise(30000, 2, 0.01f), noise(30000, 3, 0.01f)};
    ZVCarbonSoundTransformer transformer(wienerFilter(whiteNoiseProfile({{"value", -20.0}})),
                                         sourceOf(planes));
    const Planes out = pullAll(transformer);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(rootMeanSquare(out[channel]), rootMeanSquare(planes[channel]) / 2) << channel;

    for (const auto& [name, filter] :
         {std::pair{"wienerFilter", wienerFilter({})},
          std::pair{"CWienerFilter",
                    std::shared_ptr<CWienerBase>(std::make_shared<CWienerFilter>(PowerArray{}))}}) {
        SCOPED_TRACE(name);
        ZVCarbonSoundTransformer same(filter, sourceOf(planes));
        EXPECT_LT(largestDifference(pullAll(same)[2], planes[2]), 1e-5);
    }
}

TEST(Denoising, SamplingMeasuresAProfileThatSuppressesItsNoise)
{
    const Samples hiss = gaussian(60000, 0.01);
    {
        ZVCarbonSoundTransformer measuring(std::make_shared<CConstructFilter>(5), sourceOf({hiss}));
        EXPECT_TRUE(pullAll(measuring)[0] == hiss);
    }
    EXPECT_TRUE(NoiseProfile::shared().measured());
    // Each block's windowed power is the deviation squared times the window's energy, 3/8 of 4096, times the
    // square of the transform's 2/N; the profile is the blocks' mean.
    const PowerArray profile = NoiseProfile::shared().get();
    const double mean =
        std::accumulate(profile.begin() + 100, profile.end() - 100, 0.0) / double(profile.size() - 200);
    const double expected = 0.01 * 0.01 * 1536 / (2048.0 * 2048.0);
    EXPECT_NEAR(mean, expected, expected / 10);
    EXPECT_LT(loudnessChange(wienerFilter(NoiseProfile::shared().get()), gaussian(100'000, 0.01, 3)), -10);
    {
        ZVCarbonSoundTransformer tooShort(std::make_shared<CConstructFilter>(5), sourceOf({Samples(100)}));
        pullAll(tooShort);
    }
    EXPECT_FALSE(NoiseProfile::shared().measured());
    EXPECT_THAT(NoiseProfile::shared().get(), testing::Each(0.0f));
}

TEST(Denoising, TheFrequencyBandIsStoppedWithCosineSides)
{
    const auto filter = frequencyBandFilter({}, 44100);
    EXPECT_LT(gainAt(filter, 55), -10);
    EXPECT_NEAR(gainAt(filter, 1000), 0, 0.1);

    // Stopping the lowest band leaves the top of the spectrum alone, up to half the rate.
    Samples alternating(100000);
    for (std::size_t index = 0; index < alternating.size(); ++index)
        alternating[index] = index % 2 ? -0.25f : 0.25f;
    EXPECT_NEAR(
        loudnessChange(frequencyBandFilter({{"leftfreq", 0.0}, {"rightfreq", 30.0}}, 44100), alternating), 0,
        0.1);

    PowerArray powers{};
    for (int index = 0; index < 6; ++index)
        powers[index] = float(index);
    Smearout(powers, 0);
    EXPECT_FLOAT_EQ(powers[5], 5);
    Smearout(powers, 5);
    EXPECT_FLOAT_EQ(powers[0], 2.5f);
}

TEST(Denoising, TheDCOffsetGoes)
{
    Samples shifted = sine(20000, 441, 44100, 0.2f);
    for (float& sample : shifted)
        sample += 0.3f;
    ZVCarbonSoundTransformer transformer(std::make_shared<CLowFilter>(), sourceOf({shifted}));
    const Samples out = pullAll(transformer)[0];
    double sum = 0;
    for (const float sample : std::span(out).subspan(4096, 8192))
        sum += sample;
    EXPECT_NEAR(sum / 8192, 0, 1e-3);
}
