#include "app/audiounits/Shaper.h"
#include "app/audiounits/ZVTrackEffectsView.h"
#include "app/formats/BuiltInFormats.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QListWidget>

namespace {

class TrackEffectsView : public testing::Test {
protected:
    TrackEffectsView()
    {
        waveform.resize(600, 100);
        waveform.show();
        track->setEffects({gain, clip});
    }

    QStringList names() const
    {
        QStringList found;
        for (const auto& effect : track->effects())
            found << effect->name();
        return found;
    }

    TestOwner owner;
    TrackPtr track = owner.own(trackOf({{0.25f, 0.25f}}));
    std::shared_ptr<TrackEffect> gain = std::make_shared<Shaper>(QVariantMap{{"factor", 4}});
    std::shared_ptr<TrackEffect> clip = std::make_shared<Shaper>(QVariantMap{{"ceiling", 0.5}});
    QWidget waveform;
    ZVTrackEffectsView* panel = new ZVTrackEffectsView(track, &waveform);
};

} // namespace

TEST_F(TrackEffectsView, LiesOverTheRightEndAsWideAsTheTrackSays)
{
    EXPECT_FALSE(panel->isVisible());
    track->metadata().setValue(trackKey::effectsViewSize, 220);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(380, 1, 220, 99));
    waveform.resize(800, 120);
    EXPECT_EQ(panel->geometry(), QRect(580, 1, 220, 119));
    track->metadata().setValue(trackKey::effectsViewSize, 0);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(TrackEffectsView, MovingAndRemovingAreUndoSteps)
{
    auto* list = panel->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 2);
    panel->selectRow(0);
    panel->moveSelected(+1);
    EXPECT_EQ(names(), (QStringList{"Clip", "Gain"}));
    EXPECT_EQ(list->item(0)->text(), "Clip");
    EXPECT_EQ(panel->selectedRow(), 1);
    panel->moveSelected(+1);
    EXPECT_EQ(names(), (QStringList{"Clip", "Gain"}));

    owner.undo.undo();
    EXPECT_EQ(names(), (QStringList{"Gain", "Clip"}));
    EXPECT_EQ(list->item(0)->text(), "Gain");

    panel->selectRow(0);
    panel->removeSelected();
    EXPECT_EQ(names(), QStringList{"Clip"});
    owner.undo.undo();
    EXPECT_EQ(track->effects(), (TrackEffects{gain, clip}));
}

TEST_F(TrackEffectsView, NewSettingsOfAnEffectAreAnUndoStepThatChangesTheDocument)
{
    owner.undo.markSaved(owner.undo.checkpoint());
    track->setEffectSettings(gain, {{"factor", 2}}, "Change Effect Settings");
    EXPECT_EQ(gain->settings().value("factor"), 2);
    EXPECT_TRUE(owner.undo.isEdited());
    EXPECT_EQ(owner.undo.undoActionName(), "Change Effect Settings");
    owner.undo.undo();
    EXPECT_EQ(gain->settings().value("factor"), 4);
    owner.undo.redo();
    EXPECT_EQ(gain->settings().value("factor"), 2);
}

TEST_F(TrackEffectsView, BypassingTheOnlyEffectIsAnUndoStepAndLeavesNothingForASaveToLose)
{
    track->setEffects({gain});
    owner.undo.markSaved(owner.undo.checkpoint());
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    const auto reasons = [&] { return wave.losses({track}, {}); };
    EXPECT_EQ(reasons().size(), 1);
    auto* list = panel->findChild<QListWidget*>();
    list->item(0)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(eventually([&] { return gain->bypass(); }));
    EXPECT_TRUE(owner.undo.isEdited());
    EXPECT_EQ(owner.undo.undoActionName(), "Bypass Effect");
    EXPECT_TRUE(reasons().isEmpty());

    owner.undo.undo();
    EXPECT_FALSE(gain->bypass());
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(owner.undo.isEdited());
    EXPECT_EQ(reasons().size(), 1);
}

TEST_F(TrackEffectsView, BoxesBypassAndMissingPlugInsSayso)
{
    auto* list = panel->findChild<QListWidget*>();
    list->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(eventually([&] { return clip->bypass(); }));
    EXPECT_FALSE(gain->bypass());

    panel->isMissing = [&](const TrackEffect& effect) { return &effect == clip.get(); };
    panel->showEffects();
    EXPECT_EQ(list->item(1)->text(), "Clip (not installed)");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);

    std::shared_ptr<TrackEffect> edited;
    panel->onEdit = [&](const std::shared_ptr<TrackEffect>& effect) { edited = effect; };
    panel->selectRow(0);
    panel->editSelected();
    EXPECT_EQ(edited, gain);
}

TEST_F(TrackEffectsView, ANewEffectIsSelected)
{
    panel->selectRow(0);
    const auto third = std::make_shared<Shaper>(QVariantMap{{"factor", 2}});
    track->setEffects({gain, clip, third});
    EXPECT_EQ(panel->selectedRow(), 2);
    EXPECT_EQ(panel->effectAt(2), third);
}
