#include "app/audiounits/ZVAUWrapper.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "platform/system/Threads.h"
#include "platform/units/UnitCatalog.h"
#include "support/Signals.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QMenu>

namespace {

const QString latencyName = "Exact Latency";
const QString testMaker = "Korvane Tests";

HolderPtr latencyHolder()
{
    const HolderPtr holder = ZVAudioUnitsHolder::holderForIdentifier(latencyName + "-ZV-" + testMaker);
    EXPECT_TRUE(holder);
    return holder;
}

WrapperPtr delayOf(float frames)
{
    const WrapperPtr wrapper = latencyHolder()->instantiateNow();
    wrapper->unit()->setParameterValue("frames", frames);
    return wrapper;
}

} // namespace

TEST(AUWrapper, TrackEffectsStayAlignedBypassedOrNot)
{
    const Samples input = ramp(20000);
    for (const bool bypass : {false, true}) {
        const auto track = trackOf({input});
        const WrapperPtr first = delayOf(100);
        const WrapperPtr second = delayOf(50);
        second->setBypass(bypass);
        track->setEffects({first, second});
        const auto reader = ZVTrackVolumeReader::readTrack(*track);
        reader->setApplyEffects(true);
        EXPECT_EQ(pullAll(*reader, 1000), Planes{input}) << bypass;
    }
}

TEST(AUWrapper, SettingsApplyAtOnceAndSurviveACopy)
{
    const WrapperPtr wrapper = latencyHolder()->instantiateNow();
    wrapper->setSettings(
        {{ZVAUWrapper::paramsKey, QVariantMap{{Unit::portsKey, QVariantMap{{"frames", 321}}}}}});
    EXPECT_EQ(wrapper->unit()->parameterValue("frames"), 321);
    wrapper->setBypass(true);

    const auto copy = std::dynamic_pointer_cast<ZVAUWrapper>(wrapper->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->unit(), wrapper->unit());
    EXPECT_EQ(copy->unit()->parameterValue("frames"), 321);
    EXPECT_TRUE(copy->bypass());
    EXPECT_EQ(copy->identifier(), "AUGeneric");
    EXPECT_EQ(wrapper->identifier(), testMaker + ":" + latencyName + ":v3");

    EXPECT_TRUE(copy->initialiseWithFormat({44100, 1}));
    EXPECT_EQ(copy->latency(), 321);
    const QByteArray format = copy->archive().value(ZVAUWrapper::formatKey).toByteArray();
    ASSERT_EQ(format.size(), 40);
    double rate = 0;
    std::memcpy(&rate, format.constData(), sizeof(rate));
    EXPECT_EQ(rate, 44100);
    quint32 kind = 0;
    std::memcpy(&kind, format.constData() + 8, sizeof(kind));
    EXPECT_EQ(kind, 0x6C70636Du) << "'lpcm'";
    EXPECT_EQ(
        copy->settings().value(ZVAUWrapper::paramsKey).toMap().value(Unit::portsKey).toMap().value("frames"),
        321);
}

TEST(AUWrapper, ArchivesFindTheirUnitOrKeepAPlaceholder)
{
    const WrapperPtr wrapper = delayOf(77);
    wrapper->setBypass(true);
    const QVariantMap archive = wrapper->archive();
    EXPECT_EQ(archive.value(ZVAUWrapper::identifierKey), latencyName + "-" + testMaker);
    EXPECT_EQ(archive.value(ZVAUWrapper::formatKey).toByteArray(), QByteArray(40, '\0'));

    const WrapperPtr restored = ZVAUWrapper::fromArchive(archive);
    EXPECT_EQ(restored->holder()->identifier(), latencyHolder()->identifier());
    EXPECT_TRUE(restored->bypass());
    EXPECT_TRUE(restored->good());
    EXPECT_EQ(restored->justSettings(), wrapper->settings());

    const struct {
        QString identifier, name;
        bool found;
    } cases[] = {
        {latencyName + "-ZV-" + testMaker, {}, true},
        {latencyName + "-ZV-Someone Else", "Other", true},
        {latencyName + "-" + testMaker, latencyName, true},
        {"Missing-Plug-in-Maker", "Missing-Plug-in", false},
    };
    for (const auto& [identifier, name, found] : cases) {
        const WrapperPtr decoded = ZVAUWrapper::fromArchive(
            {{ZVAUWrapper::identifierKey, identifier}, {ZVAUWrapper::nameKey, name}});
        EXPECT_EQ(!decoded->holder()->isFake(), found) << qPrintable(identifier);
    }

    QVariantMap missing = archive;
    missing[ZVAUWrapper::identifierKey] = "Gone-ZV-Nobody";
    missing[ZVAUWrapper::nameKey] = "Gone";
    const WrapperPtr placeholder = ZVAUWrapper::fromArchive(missing);
    EXPECT_TRUE(placeholder->holder()->isFake());
    EXPECT_EQ(placeholder->name(), "Gone");
    EXPECT_EQ(placeholder->identifier(), "AUGenericFake");
    EXPECT_FALSE(placeholder->initialiseWithFormat({44100, 2}));
    EXPECT_THROW(placeholder->initialise({44100, 2}), ZVError);
    const QVariantMap again = placeholder->archive();
    EXPECT_EQ(again.value(ZVAUWrapper::settingsKey), archive.value(ZVAUWrapper::settingsKey));
    EXPECT_TRUE(again.value(ZVAUWrapper::bypassKey).toBool());
    EXPECT_EQ(ZVAUWrapper::fromArchive(again)->name(), "Gone");
}

TEST(AUWrapper, FakeWrappersHaveNoInstance)
{
    const WrapperPtr fake = ZVAUFakeWrapper::fakeWrapperForName("Lost");
    EXPECT_FALSE(fake->good());
    EXPECT_FALSE(fake->initialised());
    EXPECT_EQ(fake->unit(), nullptr);
    EXPECT_TRUE(fake->factorySettings().isEmpty());
    fake->setSettings({{"params", QVariantMap{{"a", 1}}}});
    EXPECT_EQ(fake->settings(), (QVariantMap{{"params", QVariantMap{{"a", 1}}}}));
}

TEST(AudioUnitsHolder, LooksUpByExactIdentifierOrName)
{
    const HolderPtr holder = latencyHolder();
    EXPECT_EQ(holder->identifier(), latencyName + "-ZV-" + testMaker);
    EXPECT_EQ(holder->prefsIdentifier(), "ZVAUSettings-" + testMaker + ":" + latencyName + ":v3");
    EXPECT_EQ(holder->prefsIdentifierForVersion(2), "ZVAudioUnitsSettings-" + latencyName + "-" + testMaker);
    EXPECT_EQ(ZVAudioUnitsHolder::holderForIdentifier(latencyName), nullptr);
    EXPECT_EQ(ZVAudioUnitsHolder::holderForIdentifier(latencyName + "-ZV-" + testMaker + "-ZV-"), nullptr);
    EXPECT_EQ(ZVAudioUnitsHolder::holderForName(latencyName, "Elsewhere"), holder);
    EXPECT_TRUE(ZVAudioUnitsHolder::holderForEffect(UnitCatalog::timePitchUri));
}

TEST(AudioUnitsHolder, MenusGroupByMakerAndCallTheAction)
{
    QMenu menu;
    HolderPtr chosen;
    ZVAudioUnitsHolder::addHoldersToMenu(&menu, [&](const HolderPtr& holder) { chosen = holder; });
    QStringList makers;
    QAction* latencyItem = nullptr;
    for (QAction* action : menu.actions()) {
        ASSERT_TRUE(action->menu()) << action->text().toStdString();
        makers << action->text();
        for (QAction* item : action->menu()->actions())
            if (action->text() == testMaker && item->text() == latencyName)
                latencyItem = item;
    }
    QStringList sorted = makers;
    sorted.sort();
    EXPECT_EQ(makers, sorted);
    ASSERT_TRUE(latencyItem);
    latencyItem->trigger();
    EXPECT_EQ(chosen, latencyHolder());
}

TEST(AudioUnitsHolder, InstantiationArrivesOnTheMainThread)
{
    std::optional<bool> onMain;
    latencyHolder()->instantiateMain([&](const WrapperPtr& wrapper, const std::optional<ZVError>& error) {
        onMain = isMainThread() && wrapper && !error;
    });
    waitUntil([&] { return onMain.has_value(); });
    EXPECT_TRUE(*onMain);
}
