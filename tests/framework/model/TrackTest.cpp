#include "framework/model/ApplyToTrack.h"
#include "framework/model/Crossfades.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSmartEdits.h"
#include "platform/system/Threads.h"
#include "support/Sounds.h"
#include "support/Testing.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// At this rate the crossfades reach ten frames to each side.
constexpr float rate = 2000;

ZVProcessing& none = ZVProcessing::none();

Samples part(const Samples& samples, Frame from, Frame to)
{
    return {samples.begin() + from, samples.begin() + to};
}

Samples operator+(Samples samples, const Samples& more)
{
    samples.insert(samples.end(), more.begin(), more.end());
    return samples;
}

std::vector<Frame> positionsOf(const ZVMarkerList& list)
{
    std::vector<Frame> positions;
    std::ranges::transform(list.markers(), std::back_inserter(positions), &ZVMarker::position);
    return positions;
}

class AddOne final : public ZVAudioTransformer {
    void transformData(AudioBlock block) override
    {
        for (int channel = 0; channel < block.channels(); ++channel)
            std::ranges::for_each(block.channel(channel), [](float& sample) { ++sample; });
    }
};

class Track : public testing::Test {
protected:
    TrackPtr make(const Planes& planes) { return owner.own(trackOf(planes, rate)); }

    TestOwner owner;
    const Samples left = noise(1000, 1);
    const Samples right = noise(1000, 2);
};

} // namespace

TEST_F(Track, ReplacingMaterialByItselfChangesNothing)
{
    const TrackPtr track = make({left, right});
    track->splitAt(500);
    const ZVSoundSelection ranges[] = {{100, 200}, {0, 1000},  {3, 4},     {100, 103},
                                       {480, 500}, {495, 507}, {990, 997}, {100, 200, 0b10}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(testing::Message() << range.start() << " to " << range.end());
        track->paste(range, track->copy(range, none), none);
        EXPECT_TRUE(planesOf(*track) == (Planes{left, right})) << range.start() << " to " << range.end();
        EXPECT_EQ(track->sound().selection(), range);
        EXPECT_EQ(track->volumes().volumes().back().position, 1000);
    }
}

TEST_F(Track, DeletingCrossfadesAsFarAsTheClipAllows)
{
    const Samples step = Samples(500, 0) + Samples(500, 1);
    const struct {
        ZVSoundSelection range;
        Gaps gaps;
        Frame reach;
    } cases[] = {
        {{400, 600}, {}, 10}, {{4, 600}, {}, 4},           {{400, 998}, {}, 2},
        {{0, 600}, {}, 0},    {{400, 600}, {{395, 0}}, 5}, {{400, 600}, {{600, 0}}, 0},
    };
    for (const auto& [range, gaps, reach] : cases) {
        SCOPED_TRACE(testing::Message() << range.start() << "-" << range.end());
        const TrackPtr track = make({step});
        track->setGaps(gaps);
        track->clear(range, none);

        const Samples expected = Samples(std::size_t(range.start() - reach), 0)
                                 + ramp(2 * reach, 0, 0.5f / float(reach))
                                 + Samples(std::size_t(1000 - range.end() - reach), 1);
        EXPECT_LT(largestDifference(planesOf(*track)[0], expected), 1e-6)
            << range.start() << " to " << range.end();
        EXPECT_EQ(track->sound().selection(), ZVSoundSelection::caret(range.start()));
        EXPECT_EQ(owner.undo.undoActionName(), "Delete");
    }
}

TEST_F(Track, SilenceFadesBesideTheSelectionUnlessSmartEditsAreOff)
{
    const TrackPtr track = make({Samples(100, 1)});
    track->silence({30, 70}, none);
    EXPECT_LT(largestDifference(planesOf(*track)[0], Samples(20, 1) + ramp(10, 10 / 11.0f, -1 / 11.0f)
                                                         + Samples(40, 0) + ramp(10, 1 / 11.0f, 1 / 11.0f)
                                                         + Samples(20, 1)),
              1e-6);

    owner.undo.undo();
    const ScopedSetting off(ZVSmartEdits::enabledKey, false);
    track->silence({30, 70}, none);
    EXPECT_EQ(planesOf(*track)[0], Samples(30, 1) + Samples(40, 0) + Samples(30, 1));
}

namespace {

float largestStep(const Samples& samples)
{
    float largest = 0;
    for (std::size_t index = 1; index < samples.size(); ++index)
        largest = std::max(largest, std::abs(samples[index] - samples[index - 1]));
    return largest;
}

} // namespace

// However short the edit, and at either end of the sound: the edited frames are the new material whole,
// only the crossfades' frames beside them change, and the sound runs on without a jump.
TEST_F(Track, SmartEditsOfAnyLengthJoinWithoutAJump)
{
    constexpr Frame reach = 10;
    constexpr Frame length = 3000;
    const Samples wave = sine(length, 10, rate, 1);
    const float waveStep = largestStep(wave);
    const auto unchangedBeside = [&](const Samples& edited, const Samples& original, Frame start, Frame end,
                                     Frame growth) {
        const Frame before = std::max<Frame>(start - reach, 0);
        const Frame after = std::min(end + reach, length);
        return part(edited, 0, before) == part(original, 0, before)
               && part(edited, after + growth, length + growth) == part(original, after, length);
    };
    for (const Frame frames : {1, 10, 100, 1000}) {
        for (const Frame start : {Frame(0), Frame(1000), length - frames}) {
            SCOPED_TRACE(testing::Message() << frames << " frames at " << start);
            const Frame end = start + frames;

            const TrackPtr silenced = make({wave});
            silenced->silence({start, end}, none);
            const Samples silence = planesOf(*silenced)[0];
            ASSERT_EQ(Frame(silence.size()), length);
            EXPECT_EQ(part(silence, start, end), Samples(std::size_t(frames), 0));
            EXPECT_TRUE(unchangedBeside(silence, wave, start, end, 0));
            EXPECT_LE(largestStep(silence), waveStep + 1.0f / (reach + 1) + 1e-6f);

            // A level pasted over the selection and at its start, from the middle of another track.
            const Samples level(length, 1);
            const ClipboardContent copied = make({Samples(length, 0.25f)})->copy({1000, 1000 + frames}, none);
            for (const Frame replaced : {frames, Frame(0)}) {
                const TrackPtr pasted = make({level});
                pasted->paste({start, start + replaced}, copied, none);
                const Samples result = planesOf(*pasted)[0];
                const Frame growth = frames - replaced;
                ASSERT_EQ(Frame(result.size()), length + growth);
                EXPECT_EQ(part(result, start, end), Samples(std::size_t(frames), 0.25f));
                EXPECT_TRUE(unchangedBeside(result, level, start, start + replaced, growth));
                // A fade is no longer than the room beside it; an edge of the sound needs none.
                Frame shortest = reach;
                for (const Frame room : {start, length - start - replaced})
                    shortest = room > 0 ? std::min(shortest, room) : shortest;
                EXPECT_LE(largestStep(result), 0.75f / float(shortest + 1) + 1e-6f);
            }

            // Deleting, and cutting, cross from the sound before to the sound after.
            const TrackPtr deleted = make({wave});
            deleted->clear({start, end}, none);
            const TrackPtr cut = make({wave});
            cut->cut({start, end}, none);
            for (const Samples& result : {planesOf(*deleted)[0], planesOf(*cut)[0]}) {
                ASSERT_EQ(Frame(result.size()), length - frames);
                EXPECT_LE(largestStep(result), waveStep + 1.0f / reach + 1e-6f);
            }
        }
    }
}

TEST_F(Track, MaterialWithoutMarginsLosesNoFrameAndCanBeAClip)
{
    const TrackPtr track = make({left});
    track->safeSwapWith({300, 300}, dataOf({right}, rate), none, "Drop", {.ownClip = true});
    EXPECT_TRUE(planesOf(*track)[0] == part(left, 0, 300) + right + part(left, 300, 1000));
    EXPECT_EQ(track->gaps(), (Gaps{{300, 0}, {1300, 0}}));
}

TEST_F(Track, ACaretOutsideTheSoundIsBridgedWithAGap)
{
    const TrackPtr track = make({{1, 2}});
    track->setOffset(10);
    track->safeSwapWith({4, 4}, dataOf({{8}}, rate), none, {});
    track->safeSwapWith({-3, -3}, dataOf({{9}}, rate), none, {});
    EXPECT_EQ(planesOf(*track)[0], (Samples{9, 0, 0, 0, 1, 2, 0, 0, 8}));
    EXPECT_EQ(track->gaps(), (Gaps{{1, 3}, {6, 2}}));
    EXPECT_EQ(track->offset(), 7);

    owner.undo.undo();
    EXPECT_EQ(track->offset(), 10);
    EXPECT_EQ(track->gaps(), (Gaps{{2, 2}}));
}

TEST_F(Track, ChannelsLeftOutOfAnEditStayBitExact)
{
    const ZVSoundSelection second(100, 200, 0b10);
    const TrackPtr track = make({left, right});
    owner.markers.addMarker({500});

    track->clear(second, none);
    EXPECT_TRUE(planesOf(*track)[0] == left);
    EXPECT_TRUE(part(planesOf(*track)[1], 110, 1000) == part(right, 210, 1000) + Samples(100, 0));
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(500));
    owner.undo.undo();

    track->paste(ZVSoundSelection::caret(600, 0b01), track->copy(second, none), none);
    EXPECT_TRUE(planesOf(*track)[1] == right + Samples(100, 0));
    EXPECT_EQ(part(planesOf(*track)[0], 610, 690), part(right, 110, 190));
    EXPECT_TRUE(part(planesOf(*track)[0], 710, 1100) == part(left, 610, 1000));
    owner.undo.undo();

    for (const bool insistsOnMono : {false, true}) {
        SCOPED_TRACE(insistsOnMono ? "a mono effect" : "an effect of any channels");
        const auto effect = std::make_shared<AddOne>();
        if (insistsOnMono)
            effect->setFormat({rate, 1});
        applyToTrack(effect, *track, second, none);
        EXPECT_TRUE(planesOf(*track)[0] == left);
        EXPECT_EQ(planesOf(*track)[1][150], right[150] + 1);
        owner.undo.undo();
    }
}

TEST_F(Track, NoGapIsLeftOverAChannelThatSlidIntoIt)
{
    const TrackPtr track = make({{1, 0, 0, 2, 3, 0, 4}, {1, 0, 0, 2, 3, 0, 4}});
    track->setGaps({{1, 2}, {5, 1}});
    track->clear({0, 3, 0b01}, none);
    EXPECT_EQ(planesOf(*track)[1], (Samples{1, 0, 0, 2, 3, 0, 4}));
    EXPECT_EQ(planesOf(*track)[0], (Samples{2, 3, 0, 0, 0, 0, 4}));
    EXPECT_EQ(track->gaps(), (Gaps{{5, 1}}));
}

TEST_F(Track, EverythingMovesWithItsAudioAndUndoesAsOneStep)
{
    const TrackPtr track = make({left});
    track->insertGapOfLength(50, 800, none);
    track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {400, 0}, {600, 2}}));
    owner.markers.addMarkers({{50}, {150}, {700}});
    owner.undo.removeAllActions();
    const TrackPtr before = track->snapshot();

    track->clear({100, 300}, none);
    EXPECT_EQ(track->gaps(), (Gaps{{600, 50}}));
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(50, 500));
    for (const Frame frame : {0, 50, 99, 100, 200, 300, 849}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        EXPECT_NEAR(track->volumes().volumeAt(frame),
                    before->volumes().volumeAt(frame < 100 ? frame : frame + 200), 1e-6);
    }
    EXPECT_THAT(track->pannings().volumes(),
                ElementsAre(ZVVolume{0, 0}, ZVVolume{600, 0}, ZVVolume{650, 0}, ZVVolume{850, 0}));
    EXPECT_FALSE(owner.undo.onlyMetadata());
    const TrackPtr after = track->snapshot();

    owner.undo.undo();
    EXPECT_FALSE(owner.undo.canUndo());
    EXPECT_TRUE(planesOf(*track) == planesOf(*before));
    EXPECT_EQ(track->gaps(), before->gaps());
    EXPECT_TRUE(track->envelopes() == before->envelopes());
    EXPECT_EQ(track->sound().selection(), ZVSoundSelection(100, 300));
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(50, 150, 700));

    owner.undo.redo();
    EXPECT_TRUE(planesOf(*track) == planesOf(*after));
    EXPECT_TRUE(track->envelopes() == after->envelopes());
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(50, 500));
}

TEST_F(Track, PastingConvertsAndBringsEnvelopesAndMarkersOnce)
{
    const TrackPtr source = trackOf({left, right}, rate / 2);
    source->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}}));
    ClipboardContent content = source->copy({100, 200}, none);
    content.options.markers = {{20, "Carried"}};

    const TrackPtr track = make({left});
    owner.markers.addMarker({600});
    track->paste({500, 500}, content, none, &owner.markers);
    EXPECT_EQ(track->sound().selection(), ZVSoundSelection(500, 700));
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(540, 800));
    for (const auto& [frame, gain] : {std::pair{499, 1.0f}, {500, 0.5f}, {699, 0.5f}, {700, 1.0f}})
        EXPECT_EQ(track->volumes().volumeAt(frame), gain) << frame;

    owner.undo.undo();
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(600));
}

TEST_F(Track, AnEmptyTrackTakesOnThePastedChannels)
{
    const TrackPtr track = make({{}, {}});
    track->paste({}, trackOf({left}, rate)->copy({100, 200}, none), none);
    EXPECT_EQ(planesOf(*track), Planes{part(left, 100, 200)});
    EXPECT_EQ(track->placementCode(), 2);
    EXPECT_THAT(track->volumes().volumes(), ElementsAre(ZVVolume{0, 1}, ZVVolume{100, 1}));

    owner.undo.undo();
    EXPECT_EQ(track->sound().quality().channels, 2);
    EXPECT_EQ(track->placementCode(), std::nullopt);
}

TEST_F(Track, WhatThePersonDoesDuringATaskStaysOutOfItsUndoStep)
{
    const TrackPtr track = make({left});
    async([&] {
        TrackEdit edit(track, {200, 300}, none);
        edit.clear({300, 1000});
        inMain([&] {
            owner.markers.addMarker({250});
            track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {260, 0.5f}, {1000, 1}}),
                               "Envelope");
            EXPECT_THROW(owner.undo.undo(), ZVError);
            EXPECT_EQ(track->sound().length(), 1000);
        });
        edit.clear({0, 200});
        edit.commit("Crop");
    });
    finishAsyncWork();
    EXPECT_TRUE(planesOf(*track)[0] == part(left, 200, 300));
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(50));
    EXPECT_EQ(track->volumes().volumeAt(60), 0.5f);

    owner.undo.undo();
    EXPECT_EQ(owner.undo.undoActionName(), "Envelope");
    EXPECT_THAT(positionsOf(owner.markers), ElementsAre(250));
    EXPECT_EQ(track->volumes().volumeAt(260), 0.5f);
}

TEST_F(Track, EffectsTakeTheClipAroundACaretAndKeepGapsSilent)
{
    const TrackPtr track = make({Samples(100, 0)});
    track->setGaps({{40, 20}});
    const auto effect = std::make_shared<AddOne>();
    applyToTrack(effect, *track, {70, 70}, none);
    EXPECT_EQ(planesOf(*track)[0], Samples(60, 0) + Samples(40, 1));
    EXPECT_EQ(owner.undo.undoActionName(), "Effect");

    effect->setEffectName("Raise");
    applyToTrack(effect, *track, {0, 100}, none);
    EXPECT_EQ(planesOf(*track)[0], Samples(40, 1) + Samples(20, 0) + Samples(40, 2));
    EXPECT_EQ(track->gaps(), (Gaps{{40, 20}}));
    EXPECT_EQ(owner.undo.undoActionName(), "Raise");
}

TEST_F(Track, AFailedOrCancelledEffectChangesNothing)
{
    struct CancelledHalfway : ZVProcessing {
        bool progressTask(float fraction) override { return fraction > 0.5f; }
    } cancelled;
    const TrackPtr track = make({left});

    EXPECT_THROW(applyToTrack([](auto&&...) { return failingSource(50'000, 1, rate); }, *track, {}, none),
                 ZVError);
    EXPECT_THROW(applyToTrack(std::make_shared<AddOne>(), *track, {}, cancelled), Cancelled);
    EXPECT_TRUE(planesOf(*track)[0] == left);
    EXPECT_FALSE(owner.undo.isEdited());
    EXPECT_FALSE(owner.beingAccessed());
}

TEST_F(Track, DirectWritesUndoAfterRegistering)
{
    const TrackPtr track = make({{1, 2, 3}});
    const float drawn[] = {7};
    track->registerUndo("Draw Sound");
    track->sound().writeData(std::as_bytes(std::span(drawn)), 1);

    owner.undo.undo();
    EXPECT_EQ(planesOf(*track)[0], (Samples{1, 2, 3}));
    owner.undo.redo();
    EXPECT_EQ(planesOf(*track)[0], (Samples{1, 7, 3}));
}

TEST_F(Track, SplittingAndMergingMoveNoFramesAndLeaveNoStrayPoints)
{
    const TrackPtr track = make({left});
    track->splitAt(400);
    EXPECT_FALSE(track->canMoveVolume({400}));
    EXPECT_TRUE(track->canMoveVolume({401}));
    EXPECT_EQ(track->volumes().volumes().size(), 3);
    EXPECT_EQ(pullAll(*track->sourceFor({398, 402}, 398))[0], (Samples{left[398], left[399], 0, 0}));

    track->removeGap({400, 0});
    EXPECT_THAT(track->gaps(), IsEmpty());
    EXPECT_EQ(track->volumes().volumes().size(), 2);
    EXPECT_TRUE(planesOf(*track)[0] == left);
    EXPECT_EQ(owner.undo.undoActionName(), "Merge Clip");
}

TEST_F(Track, ConvertingScalesOffsetGapsAndEnvelopes)
{
    const TrackPtr track = make({left});
    track->setOffset(30);
    track->setGaps({{100, 50, true}});
    track->setEnvelope(ZVVolumeList(EnvelopeType::Panning, {{0, 0}, {500, 0.5f}, {1000, 0}}));
    track->metadata().setValue(trackKey::name, "Voice");

    const TrackPtr converted = track->convertToQuality({2 * rate, 2, 2}, none);
    EXPECT_EQ(converted->endPos(), 2060);
    EXPECT_EQ(converted->gaps(), (Gaps{{200, 100, true}}));
    EXPECT_EQ(converted->pannings().volumeAt(1000), 0.5f);
    EXPECT_EQ(converted->metadataObjects(), track->metadataObjects());
}

TEST(MixFade, FadesOneSideOutAndTheOtherIn)
{
    const SoundData sound = dataOf({{1, 1, 1, 1, 8, 8, 8, 8}});
    const auto mix = [&](bool rightFades) {
        return planesOf(
            mixFade({sound, 0}, {sound, 4, rightFades}, 4, sound.quality(), FadeType::Linear, none))[0];
    };
    EXPECT_EQ(mix(true), (Samples{1, 2.75f, 4.5f, 6.25f}));
    EXPECT_EQ(mix(false), (Samples{9, 8.75f, 8.5f, 8.25f}));
}
