#include "support/Sounds.h"
#include "support/Testing.h"

namespace {

const ClipLayout clips({{600, 0}, {200, 100}}, 1000);

} // namespace

TEST(ClipLayout, AnswersForFramesAtTheEdgesOfGaps)
{
    const struct {
        Frame frame;
        bool inGap;
        Frame clipStart, clipEnd, boundaryBefore, boundaryAfter;
    } cases[] = {
        {-1, true, 0, 200, 0, 0},
        {199, false, 0, 200, 0, 200},
        {200, true, 0, 600, 0, 300},
        {300, false, 300, 600, 200, 600},
        {600, false, 600, 1000, 300, 1000},
        {1000, false, 600, 1000, 600, 1000},
        {1001, true, 600, 1000, 1000, 1000},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.frame);
        EXPECT_EQ(clips.posInGap(expected.frame), expected.inGap);
        EXPECT_EQ(clips.gapEndBefore(expected.frame), expected.clipStart);
        EXPECT_EQ(clips.gapStartAfter(expected.frame), expected.clipEnd);
        EXPECT_EQ(clips.gapBoundaryBefore(expected.frame), expected.boundaryBefore);
        EXPECT_EQ(clips.gapBoundaryAfter(expected.frame), expected.boundaryAfter);
    }
}

TEST(ClipLayout, SelectionsWidenWithinClipsOrOverGaps)
{
    const struct {
        ZVSoundSelection selection, byFifty, extended;
    } cases[] = {
        {{400, 450, 1}, {350, 500, 1}, {400, 450, 1}}, {{10, 200}, {0, 200}, {10, 300}},
        {{300, 600}, {300, 600}, {200, 600}},          {{250, 250}, {250, 250}, {200, 300}},
        {{600, 600}, {600, 650}, {600, 1000}},         {{1000, 1000}, {950, 1000}, {600, 1000}},
    };
    for (const auto& [selection, byFifty, extended] : cases) {
        SCOPED_TRACE(testing::Message() << selection.start() << "-" << selection.end());
        EXPECT_EQ(clips.extendSelection(selection, 50), byFifty);
        EXPECT_EQ(clips.extendedSelection(selection), extended);
    }
}

TEST(ClipLayout, GapsFollowEdits)
{
    const struct {
        ZVSoundSelection range;
        Frame newLength;
        Gaps gaps;
    } cases[] = {
        {{0, 100}, 0, {{100, 100}, {500, 0}}},
        {{220, 250}, 0, {{200, 70}, {570, 0}}},
        {{250, 250}, 10, {{200, 50}, {260, 50}, {610, 0}}},
        {{250, 700}, 50, {{200, 50}}},
        {{300, 600}, 0, {{200, 100}}},
        {{600, 1000}, 0, {{200, 100}}},
    };
    for (const auto& [range, newLength, gaps] : cases) {
        SCOPED_TRACE(testing::Message() << range.start() << "-" << range.end());
        EXPECT_EQ(clips.replaced(range, newLength).gaps(), gaps);
    }
    EXPECT_EQ(clips.slice(250, 900).gaps(), (Gaps{{0, 50}, {350, 0}}));
}

TEST(Envelope, InterpolatesAndRendersAlike)
{
    const ZVVolumeList envelope(EnvelopeType::Volume, {{30, 5}, {10, 0}, {31, 1}});
    for (const auto& [frame, value] : {std::pair{-5, 0.0f}, {15, 0.5f}, {30, 2.0f}, {31, 1.0f}, {99, 1.0f}})
        EXPECT_EQ(envelope.volumeAt(frame), value) << frame;

    for (const Frame start : {-3, 10, 17, 40}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        Samples values(30);
        envelope.render(start, values);
        for (Frame index = 0; index < 30; ++index)
            EXPECT_NEAR(values[std::size_t(index)], envelope.volumeAt(start + index), 1e-6);
    }
}

TEST(Envelope, StretchesWithARangeThatChangesLength)
{
    ZVVolumeList envelope(EnvelopeType::Volume, {{100, 1}, {150, 0}, {200, 1}, {300, 2}});
    envelope.replace({100, 200}, 200);
    for (const auto& [frame, value] : {std::pair{100, 1.0f}, {200, 0.0f}, {300, 1.0f}, {400, 2.0f}})
        EXPECT_NEAR(envelope.volumeAt(frame), value, 1e-6) << frame;
}
