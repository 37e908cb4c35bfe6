#include "app/audiounits/TrackEffects.h"
#include "app/audiounits/ZVAUController.h"
#include "app/audiounits/ZVAUWrapper.h"
#include "app/audiounits/ZVAudioUnitsAction.h"
#include "app/audiounits/ZVAudioUnitsPlug.h"
#include "platform/system/UserDefaults.h"
#include "platform/units/UnitCatalog.h"
#include "support/Signals.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>

namespace {

HolderPtr timePitch()
{
    return ZVAudioUnitsHolder::holderForEffect(UnitCatalog::timePitchUri);
}

/// Cancels once it is asked for progress.
class CancellingTask final : public ZVProcessing {
public:
    bool progressTask(float) override
    {
        cancelled_ = true;
        return true;
    }
    bool cancelled() const override { return cancelled_; }
    void cancel() override { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

} // namespace

TEST(TrackEffectsCommands, AMissingUnitStaysAsAPlaceholderWithItsSettings)
{
    TestOwner owner;
    const TrackPtr track = owner.own(trackOf({{0.5f, 0.5f}}));
    WrapperPtr added;
    addEffectForHolder(track, ZVAudioUnitsHolder::fakeHolderForName("Gone Delay"),
                       [&](const WrapperPtr& wrapper) { added = wrapper; });
    ASSERT_TRUE(added);
    EXPECT_TRUE(dynamic_cast<const ZVAUFakeWrapper*>(added.get()));
    EXPECT_EQ(track->effects(), TrackEffects{added});
    EXPECT_EQ(track->metadata().value(trackKey::effectsViewSize).toInt(), 220);

    const QVariantMap settings{{"params", QVariantMap{{"ports", QVariantMap{{"time", 0.3}}}}}};
    added->setSettings(settings);
    added->setBypass(true);
    EXPECT_EQ(added->settings(), settings);
    EXPECT_TRUE(added->bypass());
    EXPECT_EQ(added->name(), "Gone Delay");

    owner.undo.undo();
    EXPECT_TRUE(track->effects().empty());
}

TEST(TrackEffectsCommands, AnInstalledUnitIsReadiedForTheTrack)
{
    TestOwner owner;
    const TrackPtr track = owner.own(trackOf({sine(4410, 440)}, 32000));
    WrapperPtr added;
    addEffectForHolder(track, timePitch(), [&](const WrapperPtr& wrapper) { added = wrapper; });
    ASSERT_TRUE(eventually([&] { return bool(added); }));
    EXPECT_TRUE(added->initialised());
    EXPECT_EQ(added->format()->sampleRate, 32000);
    EXPECT_EQ(track->effects(), TrackEffects{added});
}

TEST(UnitsBatchStep, AppliesItsUnitToEveryTrackAndKeepsTheLastFailure)
{
    ZVAudioUnitsAction step;
    EXPECT_EQ(step.name(), "Effect Plug-ins");
    const HolderPtr holder = timePitch();
    step.initWithObject(QVariantMap{{"effect", holder->name()}, {"manufacturer", holder->manufacturer()}}, 0);
    EXPECT_EQ(step.currentHolder(), holder);
    EXPECT_EQ(step.name(), "Plug-in " + holder->name());

    TestOwner owner;
    const Tracks tracks{owner.own(trackOf({sine(8820, 440)})), owner.own(trackOf({sine(8820, 440)}))};
    Metadata metadata;
    // Without "data" it runs with the unit's own defaults, which leave the sound as long as it was.
    EXPECT_EQ(step.performWithTracks(tracks, metadata, ZVProcessing::none()), tracks);
    EXPECT_TRUE(step.lastError().isEmpty());
    EXPECT_EQ(tracks[1]->sound().length(), 8820);
    EXPECT_TRUE(owner.undo.canUndo());

    ZVAudioUnitsAction missing;
    missing.initWithObject(QVariantMap{{"effect", "Gone"}, {"manufacturer", "Nobody"}}, 0);
    EXPECT_FALSE(missing.currentHolder());
    EXPECT_EQ(missing.performWithTracks(tracks, metadata, ZVProcessing::none()), tracks);
    EXPECT_TRUE(missing.lastError().contains("Gone-ZV-Nobody could not be loaded"));
    EXPECT_TRUE(missing.lastError().isEmpty());

    CancellingTask cancelling;
    EXPECT_TRUE(step.performWithTracks(tracks, metadata, cancelling).empty());

    // The archive keeps the unit by name and maker, and its settings.
    ZVAudioUnitsAction restored;
    restored.initWithCoder(step.encodeWithCoder());
    EXPECT_EQ(restored.currentHolder(), holder);
}

TEST(UnitsBatchStep, RunsWithTheSettingsOfItsOpenWindow)
{
    ZVAudioUnitsAction step;
    const HolderPtr holder = timePitch();
    step.initWithObject(QVariantMap{{"effect", holder->name()}, {"manufacturer", holder->manufacturer()}}, 0);
    step.doSettings(nullptr);
    ZVAUController* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<ZVAUController*>(widget); found && found->isVisible())
            window = found;
    }
    ASSERT_TRUE(window);
    QVariantMap params = window->auWrapper()->settings().value("params").toMap();
    QVariantMap ports = params.value("ports").toMap();
    ports["pitch"] = 1200.0;
    params["ports"] = ports;
    window->auWrapper()->setSettings({{"params", params}});

    TestOwner owner;
    const Tracks tracks{owner.own(trackOf({sine(4410, 440)}))};
    Metadata metadata;
    EXPECT_EQ(step.performWithTracks(tracks, metadata, ZVProcessing::none()), tracks);
    const QVariantMap used = step.settings().value("data").toMap();
    EXPECT_EQ(used.value("params").toMap().value("ports").toMap().value("pitch").toDouble(), 1200.0);
    window->cancel();
}

TEST(UnitsBatchStep, MissingUnitIsAnErrorOfItsOwnDomain)
{
    TestOwner owner;
    const TrackPtr track = owner.own(trackOf({{0.5f, 0.5f}}));
    try {
        applyEffectSynchronously("Gone-ZV-Nobody", {}, *track, ZVProcessing::none());
        FAIL() << "no error";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.domain(), ZVError::ownDomain);
    }
}

TEST(UnitPresets, OlderPresetsMoveOverOnce)
{
    const HolderPtr holder = timePitch();
    UserDefaults older("com.Brindlecor.KorvaneVell");
    const QString oldKey = holder->prefsIdentifierForVersion(2);
    older.setValue(oldKey,
                   QVariantList{QVariantMap{{"name", "Old"}, {"value", 1}},
                                QVariantMap{{"name", "Mine"}, {"value", 2}}, QVariantMap{{"value", 3}}});
    ASSERT_TRUE(older.synchronize());
    defaults().setValue(holder->prefsIdentifier(), QVariantList{QVariantMap{{"name", "Mine"}, {"value", 9}}});
    defaults().setValue("ZVLoadedAUSettingsV2", {});

    loadSettingsFromV2();
    const QVariantList presets = defaults().value(holder->prefsIdentifier()).toList();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0].toMap()["value"], 9);
    EXPECT_EQ(presets[1].toMap()["name"], "Old");
    EXPECT_EQ(defaults().intForKey("ZVLoadedAUSettingsV2"), 2);

    // A second start does nothing.
    defaults().setValue(holder->prefsIdentifier(), {});
    loadSettingsFromV2();
    EXPECT_FALSE(defaults().value(holder->prefsIdentifier()).isValid());
    older.setValue(oldKey, {});
    older.synchronize();
}
