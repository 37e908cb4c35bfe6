#include "app/audiounits/ZVAURackController.h"
#include "platform/units/UnitCatalog.h"
#include "support/AlertAnswerer.h"
#include "support/Signals.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QLabel>

namespace {

const bool searchPath = [] { return qputenv("LV2_PATH", TEST_LV2_FOLDER ":/usr/lib/lv2"); }();

/// Two units that differ, one of them a plug-in.
std::pair<HolderPtr, HolderPtr> twoUnits()
{
    return {ZVAudioUnitsHolder::holderForEffect(UnitCatalog::timePitchUri),
            ZVAudioUnitsHolder::holderForEffect("urn:korvane:tests:latency")};
}

QStringList identifiers(const ZVAURackController& rack)
{
    QStringList found;
    for (const RackEntry& entry : rack.effectsController().entries())
        found << entry.identifier;
    return found;
}

} // namespace

TEST(RackWindow, ReopenedRackKeepsTheSavedOrder)
{
    const auto [pitch, varispeed] = twoUnits();
    ASSERT_TRUE(pitch && varispeed);

    QVariantMap saved;
    {
        ZVAURackController rack;
        EXPECT_TRUE(rack.settings().isEmpty());
        rack.addAudioUnit(pitch);
        ASSERT_TRUE(eventually([&] { return rack.effectsController().rowCount() == 1; }));
        rack.addAudioUnit(varispeed);
        ASSERT_TRUE(eventually([&] { return rack.effectsController().rowCount() == 2; }));
        rack.effectsController().selectRows(1);
        rack.effectsController().moveSelection(-1);
        // Entries of the same unit get names of their own.
        rack.addAudioUnit(varispeed);
        ASSERT_TRUE(eventually([&] { return rack.effectsController().rowCount() == 3; }));
        const auto entries = rack.effectsController().entries();
        EXPECT_NE(entries[0].name, entries[2].name);
        saved = rack.settings();
    }
    const QStringList order{varispeed->identifier(), pitch->identifier(), varispeed->identifier()};

    ZVAURackController reopened;
    reopened.doSetSettings(saved);
    ASSERT_TRUE(eventually([&] { return reopened.effectsController().rowCount() == 3; }));
    EXPECT_EQ(identifiers(reopened), order);
}

TEST(RackWindow, UnitsThatAreMissingAreNamedOnceAndTheRestStays)
{
    const HolderPtr pitch = ZVAudioUnitsHolder::holderForEffect(UnitCatalog::timePitchUri);
    const QVariantList saved{
        QVariantMap{{"identifier", "Gone-ZV-Nobody"}, {"settings", QVariantMap()}},
        QVariantMap{{"identifier", pitch->identifier()}, {"settings", QVariantMap()}},
        QVariantMap{{"identifier", "Lost-ZV-Nobody"}, {"settings", QVariantMap()}},
    };
    AlertAnswerer answers({"OK"});
    ZVAURackController rack;
    rack.doSetSettings({{"effects", saved}});
    ASSERT_TRUE(eventually([&] { return answers.alerts().size() == 1; }));
    EXPECT_EQ(identifiers(rack), QStringList{pitch->identifier()});
    EXPECT_TRUE(answers.messages()[0].contains("Gone, Lost could not be applied"));

    // The same without a window hands back what it made, and names what it did not.
    std::optional<std::pair<std::size_t, QStringList>> result;
    ZVAURackController::instantiateList(
        saved, DKStreamDescription{44100, 1},
        [&](std::vector<RackEntry> entries, QStringList failed) { result.emplace(entries.size(), failed); });
    ASSERT_TRUE(eventually([&] { return result.has_value(); }));
    EXPECT_EQ(result->first, 1u);
    EXPECT_EQ(result->second, (QStringList{"Gone", "Lost"}));
}

TEST(RackWindow, ClosesAfterAReorderAndAnUndoWithItsPreview)
{
    const auto [pitch, varispeed] = twoUnits();
    ASSERT_TRUE(pitch && varispeed);
    TestOwner owner;
    const TrackPtr track = owner.own(trackOf({sine(4410, 440)}));

    auto rack = std::make_unique<ZVAURackController>();
    rack->setTrack(track);
    rack->addAudioUnit(pitch);
    ASSERT_TRUE(eventually([&] { return rack->effectsController().rowCount() == 1; }));
    rack->addAudioUnit(varispeed);
    ASSERT_TRUE(eventually([&] { return rack->effectsController().rowCount() == 2; }));
    rack->effectsController().selectRows(1);
    rack->effectsController().moveSelection(-1);
    rack->effectsController().undoStack().undo();
    EXPECT_EQ(identifiers(*rack), (QStringList{pitch->identifier(), varispeed->identifier()}));

    // The undo steps go with the window, and nothing of the window may hear of it.
    int rebuilt = 0;
    QObject::connect(&rack->effectsController(), &ZVAURackArrayController::orderChanged, [&] { ++rebuilt; });
    rack.reset();
    EXPECT_EQ(rebuilt, 0);
}

TEST(RackWindow, CallsItsEffectsPlugIns)
{
    ZVAURackController rack;
    QStringList texts{rack.windowTitle()};
    for (const QWidget* widget : rack.findChildren<QWidget*>())
        texts << widget->toolTip() << widget->accessibleName();
    for (const QLabel* label : rack.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(rack.windowTitle(), "Plug-in Rack");
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains("Audio Unit", Qt::CaseInsensitive)) << text.toStdString();
}
