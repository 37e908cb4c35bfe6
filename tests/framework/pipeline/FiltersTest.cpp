#include "framework/pipeline/CStandardOverlapFilter.h"
#include "framework/pipeline/ZVCarbonSoundTransformer.h"
#include "support/Signals.h"
#include "support/Testing.h"

namespace {

/// Removes the bins below a limit.
struct HighPass : CStandardFFTFilter {
    HighPass(int lowestBin, Frame overlap)
        : lowestBin(lowestBin)
        , overlap(overlap)
    {
    }

    int FFTLogSize() const override { return 8; }
    Frame OverlapSize() const override { return overlap; }
    void ProcessSpectra(AudioBlock spectra) override
    {
        for (int channel = 0; channel < spectra.channels(); ++channel)
            std::ranges::fill(spectra.channel(channel).first(2 * lowestBin), 0.0f);
    }

    int lowestBin;
    Frame overlap;
};

struct Eraser : CStandardProcessFilter {
    Frame MinimalBufferSize() const override { return 100; }
    Frame MaximalBufferSize() const override { return 100; }
    bool ProducesOutput() const override { return producesOutput; }
    void ProcessBuffer(AudioBlock block) override
    {
        sizes.push_back(block.frames());
        block.clear();
    }

    bool producesOutput = true;
    std::vector<Frame> sizes;
};

} // namespace

TEST(OverlapFilter, AFlatCurveIsTheIdentityAtEveryLength)
{
    for (const Frame overlap : {0, 16, 128}) {
        for (Frame frames = 0; frames < 700; ++frames) {
            const Planes planes{noise(frames, 1), noise(frames, 2)};
            ZVCarbonSoundTransformer transformer(std::make_shared<HighPass>(0, overlap), sourceOf(planes));
            ASSERT_LT(largestDifference(pullAll(transformer)[1], planes[1]), 1e-6)
                << overlap << " " << frames;
        }
    }
}

TEST(OverlapFilter, FiltersRightUpToTheEnds)
{
    for (const Frame frames : {1, 100, 256, 1001}) {
        ZVCarbonSoundTransformer transformer(std::make_shared<HighPass>(1, 128),
                                             sourceOf({Samples(frames, 0.5f)}));
        EXPECT_LT(largestDifference(pullAll(transformer)[0], Samples(frames)), 1e-6) << frames;
    }
}

TEST(OverlapFilter, IsIndependentOfPullSizesAndCanBeBypassed)
{
    const Planes planes{noise(3000)};
    const auto source = sourceOf(planes);
    ZVCarbonSoundTransformer transformer(std::make_shared<HighPass>(20, 64), source);
    const auto filtered = pullAll(transformer);
    EXPECT_NE(filtered, planes);

    source->longestPull = 13;
    EXPECT_EQ(pullAll(transformer, 7), filtered);
    transformer.setBypass(true);
    EXPECT_EQ(pullAll(transformer), planes);
}

TEST(ProcessFilter, TheLastBlockIsPaddedForOutputAndLeftOutOfAMeasurement)
{
    const Planes planes{noise(250)};
    const auto filter = std::make_shared<Eraser>();
    ZVCarbonSoundTransformer transformer(filter, sourceOf(planes));
    EXPECT_EQ(pullAll(transformer), Planes{Samples(250)});
    EXPECT_THAT(filter->sizes, testing::ElementsAre(100, 100, 100));

    filter->producesOutput = false;
    filter->sizes.clear();
    EXPECT_EQ(pullAll(transformer), planes);
    EXPECT_THAT(filter->sizes, testing::ElementsAre(100, 100));
}
