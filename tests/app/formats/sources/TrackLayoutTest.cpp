#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/wave/WaveChunks.h"
#include "support/Testing.h"

namespace {

/// Delivers silence, and fails after a while, as a damaged file would.
class FailingSource final : public ZVAudioSource {
public:
    explicit FailingSource(int channels)
        : channels_(channels)
    {
    }

    DKStreamDescription format() const override { return {44100, channels_}; }
    Frame retrieveData(AudioBlock block) override
    {
        if (++pulls_ > 40)
            throw ZVError("damaged");
        block.clear();
        return block.frames();
    }

private:
    int channels_;
    int pulls_ = 0;
};

} // namespace

TEST(TrackLayout, WaveChannelsBecomeTracksBySpeakerPositions)
{
    using Layouts = std::vector<TrackLayout>;
    const struct {
        std::uint32_t mask;
        int channels;
        Layouts layouts;
    } cases[] = {
        {0, 1, {{1, 2, 0, 1}}},
        {0, 2, {{2, 0, 0, 1}}},
        {0, 5, {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 3, 2, 2}, {1, 4, 3, 3}, {1, 6, 4, 4}}},
        {0x3F, 6, {{2, 0, 0, 1}, {2, 1, 4, 5}, {1, 2, 2, 2}, {1, 6, 3, 3}}},
        {0x60F, 6, {{2, 0, 0, 1}, {2, 1, 4, 5}, {1, 2, 2, 2}, {1, 6, 3, 3}}},
        {0x11, 2, {{1, 0, 0, 0}, {1, 3, 1, 1}}},
        // Bits beyond the channels, and beyond the speakers, are ignored.
        {0x3F, 2, {{2, 0, 0, 1}}},
        {0xFFFC0003, 2, {{2, 0, 0, 1}}},
        // Three channels without a usable mask: the third is in the middle, not on the left.
        {0x3, 3, {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 2, 2}}},
        {0, 4, {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 3, 2, 2}, {1, 4, 3, 3}}},
    };
    for (const auto& [mask, channels, layouts] : cases)
        EXPECT_EQ(wave::prepareTracks(mask, channels), layouts) << std::hex << mask << " " << channels;
}

TEST(TrackLayout, AIFFChannelsPairUp)
{
    using Layouts = std::vector<TrackLayout>;
    EXPECT_EQ(aiff::prepareTracks(1), (Layouts{{1, 2, 0, 0}}));
    EXPECT_EQ(aiff::prepareTracks(3), (Layouts{{2, 0, 0, 1}, {1, 6, 2, 2}}));
    EXPECT_EQ(aiff::prepareTracks(5), (Layouts{{2, 0, 0, 1}, {2, 1, 2, 3}, {1, 6, 4, 4}}));
    EXPECT_EQ(aiff::prepareTracks(6), (Layouts{{2, 0, 0, 1}, {2, 1, 2, 3}, {1, 6, 4, 4}, {1, 7, 5, 5}}));
}

TEST(TrackLayout, AFailureStopsEveryTrack)
{
    FailingSource source(6);
    EXPECT_THROW(readIntoTracks(source, wave::prepareTracks(0x3F, 6), 2, ZVProcessing::none()), ZVError);

    struct Cancelled final : ZVProcessing {
        bool cancelled() const override { return true; }
    } cancelled;
    FailingSource other(2);
    EXPECT_THROW(readIntoTracks(other, wave::prepareTracks(0, 2), 2, cancelled), ::Cancelled);
}
