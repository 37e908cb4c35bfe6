#include "platform/system/PropertyList.h"
#include "platform/units/UnitCatalog.h"
#include "platform/units/UnitError.h"
#include "support/Signals.h"
#include "support/Testing.h"

namespace {

// Before the first scan: our own bundle, then the installed plug-ins.
const bool searchPath = [] { return qputenv("LV2_PATH", TEST_LV2_FOLDER ":/usr/lib/lv2"); }();

constexpr auto latencyUri = "urn:korvane:tests:latency";

std::unique_ptr<Unit> create(const QString& uri)
{
    const auto description = UnitCatalog::find(uri);
    EXPECT_TRUE(description) << qPrintable(uri);
    return description ? UnitCatalog::create(*description) : nullptr;
}

std::unique_ptr<Unit> delayOf(float frames, int channels = 2)
{
    auto unit = create(latencyUri);
    unit->setParameterValue("frames", frames);
    unit->initialise(44100, channels);
    return unit;
}

/// A unit of our own with two fixed channels.
class StereoOnly final : public Unit {
public:
    StereoOnly()
        : Unit({.name = "Stereo", .audioInputs = 2, .audioOutputs = 2}, {})
    {
    }

private:
    Frame prepare(double, int, Frame) override { return 0; }
    void clearHistory() override {}
    RenderStatus run(AudioBlock output, PullInput input) override
    {
        input(output);
        return RenderStatus::Rendered;
    }
};

} // namespace

TEST(Units, ScanFindsEffectsButNoInstruments)
{
    ASSERT_TRUE(searchPath);
    const auto& effects = UnitCatalog::effects();
    const auto named = [&](const QString& uri) {
        return std::ranges::find(effects, uri, &UnitDescription::uri) != effects.end();
    };
    EXPECT_TRUE(named(latencyUri));
    EXPECT_TRUE(named(UnitCatalog::timePitchUri));
    EXPECT_TRUE(named("http://drobilla.net/plugins/mda/Delay"));
    EXPECT_FALSE(named("http://drobilla.net/plugins/mda/DX10"));
    EXPECT_TRUE(std::ranges::all_of(effects, [](const UnitDescription& effect) {
        return effect.audioInputs > 0 && effect.audioOutputs > 0 && !effect.manufacturer.isEmpty();
    }));
    EXPECT_TRUE(UnitCatalog::folders().contains(TEST_LV2_FOLDER));
    EXPECT_EQ(UnitCatalog::find(latencyUri)->manufacturer, "Korvane Tests");
    EXPECT_EQ(UnitCatalog::find(latencyUri)->name, "Exact Latency");
}

TEST(Units, ParametersAreDescribedAndHeldToTheirRange)
{
    const auto unit = create(latencyUri);
    ASSERT_EQ(unit->parameters().size(), 1u) << "the latency port is no parameter";
    const UnitParameter& frames = unit->parameters()[0];
    EXPECT_EQ(frames.symbol, "frames");
    EXPECT_EQ(frames.unit, "frames");
    EXPECT_TRUE(frames.integer);
    EXPECT_EQ(frames.defaultValue, 100);
    EXPECT_EQ(unit->parameterValue("frames"), 100);
    unit->setParameterValue("frames", 5000);
    EXPECT_EQ(unit->parameterValue("frames"), 1000);
    unit->setParameterValue("frames", 12.4f);
    EXPECT_EQ(unit->parameterValue("frames"), 12);
}

TEST(Units, LatencyIsExactAndBypassKeepsIt)
{
    for (const int channels : {1, 2}) {
        for (const bool bypass : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels" << (bypass ? ", bypassed" : ""));
            const auto unit = delayOf(37, channels);
            EXPECT_EQ(unit->latency(), 37);
            unit->setBypass(bypass);
            AudioBuffer buffer(channels, 5000);
            buffer.block().channel(channels - 1)[10] = 1;
            unit->process(buffer.block());
            const auto plane = buffer.block().channel(channels - 1);
            EXPECT_EQ(std::ranges::max_element(plane) - plane.begin(), 47) << channels << bypass;
        }
    }
}

TEST(Units, AOneChannelPluginRunsOncePerChannel)
{
    const auto unit = delayOf(5);
    AudioBuffer buffer(2, 100);
    buffer.block().channel(0)[0] = 1;
    buffer.block().channel(1)[1] = 0.5f;
    unit->process(buffer.block());
    EXPECT_EQ(buffer.block().channel(0)[5], 1);
    EXPECT_EQ(buffer.block().channel(1)[6], 0.5f);
    EXPECT_EQ(buffer.block().channel(1)[5], 0);
}

TEST(Units, AOneToTwoPluginHearsTheChannelsMixed)
{
    const auto unit = create("urn:korvane:tests:spread");
    EXPECT_TRUE(unit->canProcessChannels(2));
    EXPECT_FALSE(unit->canProcessChannels(3));
    unit->initialise(44100, 2);
    AudioBuffer buffer(2, 10);
    std::ranges::fill(buffer.block().channel(0), 0.5f);
    std::ranges::fill(buffer.block().channel(1), 0.1f);
    unit->process(buffer.block());
    EXPECT_FLOAT_EQ(buffer.block().channel(0)[9], 0.3f);
    EXPECT_FLOAT_EQ(buffer.block().channel(1)[9], 0.3f);
}

TEST(Units, AStereoPluginOnOneChannelHearsItTwiceAndIsMixedBack)
{
    const auto overdrive = "http://drobilla.net/plugins/mda/Overdrive";
    const Samples tone = sine(4096, 440, 44100, 0.8f);
    for (const float drive : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "drive " << drive);
        const auto mono = create(overdrive);
        const auto stereo = create(overdrive);
        ASSERT_TRUE(mono->canProcessChannels(1));
        for (const auto& unit : {&mono, &stereo})
            (*unit)->setParameterValue("drive", drive);
        mono->initialise(44100, 1);
        stereo->initialise(44100, 2);
        AudioBuffer one(1, 4096);
        AudioBuffer two(2, 4096);
        std::ranges::copy(tone, one.block().channel(0).begin());
        for (int channel = 0; channel < 2; ++channel)
            std::ranges::copy(tone, two.block().channel(channel).begin());
        mono->process(one.block());
        stereo->process(two.block());
        for (std::size_t frame = 0; frame < 4096; frame += 97)
            ASSERT_FLOAT_EQ(one.block().channel(0)[frame],
                            (two.block().channel(0)[frame] + two.block().channel(1)[frame]) / 2)
                << drive << " at " << frame;
        EXPECT_GT(rootMeanSquare(one.block().channel(0)), 0.1) << drive;
    }

    // What has no match is refused, in words that fit the count.
    const std::pair<std::unique_ptr<Unit>, int> refused[] = {{create(overdrive), 3},
                                                             {std::make_unique<StereoOnly>(), 1}};
    const char* const reasons[] = {"“MDA Overdrive” cannot work on 3 channels.",
                                   "“Stereo” cannot work on 1 channel."};
    for (std::size_t index = 0; index < std::size(refused); ++index) {
        const auto& [unit, channels] = refused[index];
        EXPECT_FALSE(unit->canProcessChannels(channels));
        try {
            unit->initialise(44100, channels);
            ADD_FAILURE() << channels;
        } catch (const UnitError& error) {
            EXPECT_STREQ(error.what(), reasons[index]);
        }
    }
}

TEST(Units, StateCarriesValuesBySymbol)
{
    const auto unit = create(latencyUri);
    unit->setParameterValue("frames", 250);
    const QVariantMap state = unit->state();
    EXPECT_EQ(state.value(Unit::portsKey).toMap().value("frames").toDouble(), 250);

    const auto other = create(latencyUri);
    other->setState(state);
    EXPECT_EQ(other->parameterValue("frames"), 250);
    other->setState({{Unit::portsKey, QVariantMap{{"unknown", 3}}}});
    EXPECT_EQ(other->parameterValue("frames"), 250);
}

TEST(Units, FactoryPresetsComeFromThePlugin)
{
    const auto unit = create("http://drobilla.net/plugins/mda/Leslie");
    const auto presets = unit->factoryPresets();
    ASSERT_FALSE(presets.empty());
    const QVariantMap ports = presets[0].state.value(Unit::portsKey).toMap();
    ASSERT_FALSE(ports.isEmpty());
    unit->setState(presets[0].state);
    for (auto entry = ports.begin(); entry != ports.end(); ++entry)
        EXPECT_FLOAT_EQ(unit->parameterValue(entry.key()), entry.value().toFloat())
            << qPrintable(entry.key());
}

TEST(Units, RefusalsSayWhy)
{
    const auto unit = delayOf(0);
    EXPECT_FALSE(unit->canProcessChannels(0));
    EXPECT_THROW(unit->initialise(44100, 0), UnitError);
    EXPECT_FALSE(unit->initialised());

    UnitDescription gone = *UnitCatalog::find(latencyUri);
    gone.uri = "urn:korvane:tests:gone";
    try {
        UnitCatalog::create(gone);
        ADD_FAILURE();
    } catch (const UnitError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr(TEST_LV2_FOLDER));
    }
}

TEST(Units, ListsTakeOnlyTheirValues)
{
    const auto unit = create("http://drobilla.net/plugins/mda/Leslie");
    const int mode = unit->parameterIndex("mode");
    ASSERT_GE(mode, 0);
    EXPECT_TRUE(unit->parameters()[std::size_t(mode)].enumeration);
    ASSERT_EQ(unit->parameters()[std::size_t(mode)].scalePoints.size(), 3u);
    unit->setParameterValue(mode, 0.6f);
    EXPECT_EQ(unit->parameterValue(mode), 0.5f);
}

TEST(Units, APluginsOwnStateTravelsAsAPropertyList)
{
    const auto unit = create("http://gareus.org/oss/lv2/fil4#mono");
    unit->initialise(48000, 1);
    const QVariantMap state = unit->state();
    ASSERT_TRUE(state.contains(Unit::internalStateKey));
    const QVariantMap internal = state.value(Unit::internalStateKey).toMap();
    ASSERT_FALSE(internal.isEmpty());
    const auto stored = parsePropertyList(serializePropertyList(state));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(equalPropertyLists(*stored, state));

    // Given before and after the plug-in runs.
    for (const bool first : {true, false}) {
        const auto other = create("http://gareus.org/oss/lv2/fil4#mono");
        if (first)
            other->setState(stored->toMap());
        other->initialise(48000, 1);
        if (!first)
            other->setState(stored->toMap());
        EXPECT_EQ(other->state().value(Unit::internalStateKey), internal) << first;
    }
}

TEST(Units, TimePitchOutputFollowsItsLatencyWithoutGaps)
{
    for (const float quality : {64.0f, 127.0f}) {
        for (const float cents : {0.0f, 700.0f, -1200.0f}) {
            for (const Frame block : {Frame(64), Frame(1000), Frame(4096)}) {
                SCOPED_TRACE(testing::Message()
                             << "quality " << quality << ", " << cents << " cents, blocks of " << block);
                const auto unit = create(UnitCatalog::timePitchUri);
                unit->setParameterValue("pitch", cents);
                unit->setParameterValue("quality", quality);
                unit->initialise(44100, 1);
                Samples samples = sine(44100, 440);
                for (Frame at = 0; at < 44100; at += block)
                    unit->process(AudioBlock(samples.data() + at, 1, std::min(block, 44100 - at), 44100));

                const auto loud = [&](std::size_t index) { return std::abs(samples[index]) > 1e-4f; };
                const auto first =
                    Frame(std::ranges::find_if(samples, [](float sample) { return sample != 0; })
                          - samples.begin());
                EXPECT_NEAR(double(first), double(unit->latency()), 64)
                    << quality << " " << cents << " " << block;
                Frame quiet = 0;
                Frame longestQuiet = 0;
                for (auto index = std::size_t(unit->latency()) + 256; index < samples.size(); ++index) {
                    quiet = loud(index) ? 0 : quiet + 1;
                    longestQuiet = std::max(longestQuiet, quiet);
                }
                EXPECT_LT(longestQuiet, 8) << quality << " " << cents << " " << block;
            }
        }
    }
}

TEST(Units, ValuesAndStateMayChangeWhileAnotherThreadRenders)
{
    const auto unit = delayOf(10);
    std::atomic<bool> rendering = true;
    std::thread renderer([&] {
        AudioBuffer buffer(2, 512);
        for (int block = 0; block < 300; ++block)
            unit->process(buffer.block());
        rendering = false;
    });
    for (int round = 0; rendering; ++round) {
        unit->setParameterValue("frames", float(round % 100));
        unit->setBypass(round % 2 == 0);
        unit->setState(unit->state());
    }
    renderer.join();
    unit->setParameterValue("frames", 42);
    EXPECT_EQ(unit->state().value(Unit::portsKey).toMap().value("frames").toDouble(), 42);
}
