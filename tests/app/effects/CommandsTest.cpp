#include "EffectFixture.h"
#include "app/effects/Denoising.h"
#include "app/effects/EffectDialogs.h"
#include "app/effects/EffectPlugs.h"
#include "framework/ui/ZVActionController.h"
#include "framework/ui/ZVKorvaneController.h"

#include <QMenu>

#include <optional>

namespace {

/// A document of one window, which grants access at once.
class WindowedOwner final : public TrackOwner, public ExclusiveAccess {
public:
    ZVUndoManager& undoManager() override { return undo; }
    ExclusiveAccess& accessController() override { return *this; }
    QWidget* window() const override { return &frame; }
    AccessGuard accessWithTask(ZVProcessing& task) override
    {
        busy.wait(true);
        task.throwIfCancelled();
        return AccessGuard([] {});
    }
    void release()
    {
        busy = false;
        busy.notify_all();
    }
    bool beingAccessed() const override { return false; }

    ZVUndoManager undo{this};
    mutable QWidget frame;
    /// Another task holds access while this is set.
    std::atomic<bool> busy = false;
};

class Host final : public ApplicationHost {
public:
    std::shared_ptr<ZVTrack> frontTrack() const override { return front; }
    ZVPlaying* frontPlayer() const override { return nullptr; }
    void createMenuItem(MenuPlace place, const Command& command) override { places[command.id] = place; }
    QMenu* createSubmenu(MenuPlace place, const QString& title) override
    {
        places[title] = place;
        return &submenus.emplace_back(title);
    }

    TrackPtr front;
    std::map<QString, MenuPlace> places;
    std::list<QMenu> submenus;
};

class Commands : public testing::Test {
protected:
    Commands()
    {
        ZVKorvaneController::sharedInstance().setHost(&host());
        host().front = nullptr;
    }
    ~Commands() override { ZVKorvaneController::sharedInstance().setHost(nullptr); }

    static Host& host()
    {
        static Host host;
        static const bool loaded = [] {
            ZVKorvaneController::sharedInstance().setHost(&host);
            for (const auto load : {loadNormalizePlug, loadFadingsPlug, loadReversePlug, loadEqualizerPlug,
                                    loadRepairPlug, loadDenoisingPlug, loadGeneratorPlug, loadEffectActions})
                load();
            return true;
        }();
        Q_UNUSED(loaded)
        return host;
    }

    TrackPtr front(const Planes& planes, const ZVSoundSelection& selection = {})
    {
        const TrackPtr track = trackOf(planes);
        track->setOwner(&owner);
        track->sound().setSelection(selection);
        host().front = track;
        return track;
    }

    static bool perform(const char* id) { return performCommand(Command{id, ""}); }

    template <typename Dialog>
    Dialog& dialog()
    {
        auto* shown = owner.frame.findChild<Dialog*>();
        EXPECT_TRUE(shown);
        return *shown;
    }

    std::optional<ZVSmartEdits::Deactivation> hardEdges{std::in_place};
    ScopedSetting noSmartEdits{ZVSmartEdits::enabledKey, false};
    WindowedOwner owner;
};

} // namespace

TEST_F(Commands, ItemsGoWhereAPersonLooks)
{
    host();
    EXPECT_EQ(host().places["normalize"], MenuPlace::Effects);
    EXPECT_EQ(host().places["reverse"], MenuPlace::Effects);
    EXPECT_EQ(host().places["Fading"], MenuPlace::Effects);
    EXPECT_EQ(host().places["Equalizers"], MenuPlace::Effects);
    EXPECT_EQ(host().places["interpolate"], MenuPlace::Repair);
    EXPECT_EQ(host().places["Denoising"], MenuPlace::Repair);
    EXPECT_EQ(host().places["Generators"], MenuPlace::Generators);
    EXPECT_EQ(host().places["generateSilence"], MenuPlace::Generators);

    const auto submenus = host().submenus.size();
    loadFadingsPlug();
    loadGeneratorPlug();
    EXPECT_EQ(host().submenus.size(), submenus);
    EXPECT_THAT(host().submenus.front().actions(), testing::SizeIs(10));
}

TEST_F(Commands, DoNothingWithoutAFrontTrackAndAskForWhatTheyNeed)
{
    for (const char* id : {"reverse", "fadeIn", "interpolate", "suppressDCOffset", "amplify"})
        EXPECT_FALSE(validateCommand(Command{id, ""}).enabled) << id;

    const TrackPtr track = front({noise(1000)});
    EXPECT_TRUE(validateCommand(Command{"reverse", ""}).enabled);
    EXPECT_FALSE(validateCommand(Command{"fadeIn", ""}).enabled);
    EXPECT_TRUE(validateCommand(Command{"crossfade", ""}).enabled);
    EXPECT_FALSE(validateCommand(Command{"interpolate", ""}).enabled);
    track->sound().setSelection({100, 200});
    EXPECT_TRUE(validateCommand(Command{"fadeIn", ""}).enabled);
    EXPECT_FALSE(validateCommand(Command{"crossfade", ""}).enabled);
    EXPECT_TRUE(validateCommand(Command{"interpolate", ""}).enabled);
    EXPECT_TRUE(validateCommand(Command{"trimSilence", ""}).enabled);
    track->setGaps({{500, 0}});
    EXPECT_FALSE(validateCommand(Command{"trimSilence", ""}).enabled);
}

TEST_F(Commands, RepeatActsOnTheTrackInFrontThen)
{
    const Planes planes{ramp(2000)};
    const TrackPtr first = front(planes, {0, 2000});
    ASSERT_TRUE(perform("reverse"));
    ASSERT_TRUE(eventually([&] { return !(planesOf(*first) == planes); }));
    owner.undo.undo();
    EXPECT_TRUE(planesOf(*first) == planes);

    const TrackPtr second = front(planes, {0, 2000});
    ZVActionController::sharedInstance().lastAction();
    ASSERT_TRUE(eventually([&] { return !(planesOf(*second) == planes); }));
    EXPECT_TRUE(planesOf(*first) == planes);
}

TEST_F(Commands, WorkOnWhatWasSelectedWhenAskedWhileTheyWaitTheirTurn)
{
    const Planes planes{ramp(2000)};
    const TrackPtr track = front(planes, {0, 1000});
    owner.busy = true;
    ASSERT_TRUE(perform("reverse"));
    track->sound().setSelection({1000, 2000});
    owner.release();
    ASSERT_TRUE(eventually([&] { return !(planesOf(*track) == planes); }));
    const Samples after = planesOf(*track)[0];
    EXPECT_FLOAT_EQ(after[0], planes[0][999]);
    EXPECT_FLOAT_EQ(after[1999], planes[0][1999]);
}

TEST_F(Commands, ADialogAppliesWhatItWasConfirmedWith)
{
    const TrackPtr track = front({Samples(1000, 0.5f)}, {0, 1000});
    ASSERT_TRUE(perform("amplify"));
    auto& amplify = dialog<ZVAmplifyController>();
    amplify.doSetSettings({{"level", 0.5}, {"unit", 1}});
    amplify.ok();
    ASSERT_TRUE(eventually([&] { return planesOf(*track)[0][500] == 0.25f; }));
    EXPECT_EQ(owner.undo.undoActionName(), "Amplify");

    const TrackPtr other = front({Samples(1000, 0.5f)}, {0, 1000});
    ZVActionController::sharedInstance().lastAction();
    ASSERT_TRUE(eventually([&] { return planesOf(*other)[0][500] == 0.25f; }));
}

TEST_F(Commands, TheEqualizerPreviewsTheSelection)
{
    front({sine(44100, 1000)}, {0, 44100});
    ASSERT_TRUE(perform("equalizer10"));
    auto& equalizer = dialog<ZVEqualizerController>();
    EXPECT_TRUE(equalizer.player());
    equalizer.values().setValue("band3", 6.0);
    equalizer.makeFlat();
    EXPECT_EQ(equalizer.settings()["band3"].toDouble(), 0);
    equalizer.cancel();
}

TEST_F(Commands, SampledNoiseCanBeSuppressedOnceMeasured)
{
    NoiseProfile::shared().setMeasured(false);
    front({gaussian(50000, 0.01)}, {0, 50000});
    EXPECT_FALSE(validateCommand(Command{"suppressNoise", ""}).enabled);
    ASSERT_TRUE(perform("sampleNoise"));
    ASSERT_TRUE(eventually([] { return validateCommand(Command{"suppressNoise", ""}).enabled; }));
}

TEST_F(Commands, InterpolationRefusesWhatItCannotRepair)
{
    const Planes three{noise(50000, 1), noise(50000, 2), noise(50000, 3)};
    const TrackPtr wide = front(three, {20000, 20100});
    interpolateFront();
    const Planes mono{noise(50000, 1)};
    const TrackPtr empty = front(mono, ZVSoundSelection::caret(20000));
    interpolateFront();
    const TrackPtr tooLong = front(mono, {0, 44100 / 4});
    interpolateFront();

    const TrackPtr repaired = front({sine(50000, 441)}, {20000, 20100});
    interpolateFront(1);
    ASSERT_TRUE(eventually([&] { return owner.undo.undoActionName() == "Interpolate"; }));
    EXPECT_TRUE(planesOf(*wide) == three);
    EXPECT_TRUE(planesOf(*empty) == mono);
    EXPECT_TRUE(planesOf(*tooLong) == mono);
}

TEST_F(Commands, GeneratorsFillTheSelectionOfAMonoTrack)
{
    const TrackPtr track = front({Samples(1000, 0.5f)}, {100, 200});
    ASSERT_TRUE(perform("whiteNoise"));
    auto& noise = dialog<ZVEffectController>();
    noise.doSetSettings({{"duration", 0.5}, {"amplitude", 100.0}});
    noise.ok();
    ASSERT_TRUE(eventually([&] { return track->sound().length() == 900 + 22050; }));
    EXPECT_EQ(owner.undo.undoActionName(), "Generator");
    EXPECT_NEAR(rootMeanSquare(std::span(planesOf(*track)[0]).subspan(100, 22050)), 0.25, 0.01);

    track->sound().setSelection({0, 100});
    ASSERT_TRUE(perform("generateSilence"));
    auto& silence = dialog<ZVEffectController>();
    silence.doSetSettings({{"duration", 1.0}, {"dursel", true}});
    silence.ok();
    ASSERT_TRUE(eventually([&] { return owner.undo.undoActionName() == "Generate Silence"; }));
    EXPECT_EQ(planesOf(*track)[0][50], 0);
    EXPECT_EQ(track->sound().length(), 900 + 22050);

    // A caret has no length to take: the duration given holds.
    track->sound().setSelection(ZVSoundSelection::caret(10));
    ASSERT_TRUE(perform("generateSilence"));
    auto& atCaret = dialog<ZVEffectController>();
    atCaret.doSetSettings({{"duration", 0.5}, {"dursel", true}});
    atCaret.ok();
    ASSERT_TRUE(eventually([&] { return track->sound().length() == 900 + 2 * 22050; }));
}

TEST_F(Commands, GeneratedSoundKeepsItsDurationThroughTheSoftenedEdges)
{
    hardEdges.reset();
    const ScopedSetting smartEdits{ZVSmartEdits::enabledKey, true};
    const ScopedSetting reach{ZVSmartEdits::durationKey, 10.0};
    const TrackPtr track = front({Samples(1000, 0.5f)}, ZVSoundSelection::caret(500));
    ASSERT_GT(track->smartEditLength(), 0);
    for (const char* id : {"waveform", "generateSilence"}) {
        SCOPED_TRACE(id);
        const Frame before = track->sound().length();
        track->sound().setSelection(ZVSoundSelection::caret(500));
        ASSERT_TRUE(perform(id));
        auto& generator = dialog<ZVEffectController>();
        generator.doSetSettings({{"duration", 0.5}});
        generator.ok();
        EXPECT_TRUE(eventually([&] { return track->sound().length() != before; })) << id;
        EXPECT_EQ(track->sound().length(), before + 22050) << id;
    }
}

// The crossfades into a generated wave take frames before its start, which lead into it: the wave itself
// starts at phase 0 wherever it goes.
TEST_F(Commands, AGeneratedWaveStartsAtItsStartPhase)
{
    hardEdges.reset();
    const ScopedSetting smartEdits{ZVSmartEdits::enabledKey, true};
    const ScopedSetting reach{ZVSmartEdits::durationKey, 10.0};
    for (const Frame caret : {Frame(0), Frame(500)}) {
        SCOPED_TRACE(caret);
        const TrackPtr track = front({Samples(1000, 0.5f)}, ZVSoundSelection::caret(caret));
        ASSERT_GT(track->smartEditLength(), 0);
        ASSERT_TRUE(perform("waveform"));
        auto& generator = dialog<ZVEffectController>();
        generator.doSetSettings(
            {{"duration", 0.01}, {"frequency", 1000.0}, {"amplitude", 50.0}, {"type", 3}});
        generator.ok();
        ASSERT_TRUE(eventually([&] { return track->sound().length() == 1000 + 441; }));
        const Samples all = planesOf(*track)[0];
        const Samples wave(all.begin() + caret, all.begin() + caret + 441);
        double phase = 0;
        for (std::size_t frame = 0; frame < wave.size(); ++frame) {
            EXPECT_NEAR(wave[frame], 0.5 * (2 * phase - 1), 1e-6) << frame;
            phase += 1000.0 / 44100;
            if (phase > 1)
                phase -= std::floor(phase);
        }
    }
}

TEST_F(Commands, TheWindowsRepairKeysMendTheChannelTheyName)
{
    Planes planes{sine(50000, 441), sine(50000, 441)};
    for (Planes::value_type& plane : planes)
        std::fill_n(plane.begin() + 20000, 100, 0.0f);
    const TrackPtr track = front(planes, {20000, 20100});
    EXPECT_TRUE(validateCommand(Command{"repairSecondChannel", ""}).enabled);
    ASSERT_TRUE(perform("repairSecondChannel"));
    ASSERT_TRUE(eventually([&] { return owner.undo.undoActionName() == "Interpolate"; }));
    const Planes mended = planesOf(*track);
    EXPECT_EQ(mended[0], planes[0]);
    EXPECT_NEAR(mended[1][20050], sine(50000, 441)[20050], 0.001);

    // A key reaches a selection too long to repair, which the repair then refuses with a message.
    track->sound().setSelection({0, 44100 / 4});
    EXPECT_TRUE(validateCommand(Command{"repairSelection", ""}).enabled);
    EXPECT_FALSE(validateCommand(Command{"interpolate", ""}).enabled);
    track->sound().setSelection(ZVSoundSelection::caret(100));
    EXPECT_FALSE(validateCommand(Command{"repairFirstChannel", ""}).enabled);
}
