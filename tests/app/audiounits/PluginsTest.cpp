#include "app/audiounits/ZVChainEffect.h"
#include "app/audiounits/ZVGenericAUEffect.h"
#include "platform/units/UnitCatalog.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <cmath>

namespace {

// Before the first scan: our own bundle, then the installed plug-ins.
const bool searchPath = [] { return qputenv("LV2_PATH", TEST_LV2_FOLDER ":/usr/lib/lv2"); }();

WrapperPtr wrapperFor(const QString& uri)
{
    const auto description = UnitCatalog::find(uri);
    if (!description)
        throw ZVError(uri + " is not installed");
    return ZVAudioUnitsHolder::holderFor(*description)->instantiateNow();
}

} // namespace

TEST(Plugins, EveryInstalledEffectRendersOrIsRefused)
{
    ASSERT_TRUE(searchPath);
    int rendered = 0;
    int mono = 0;
    const Samples input = noise(44100);
    for (const UnitDescription& effect : UnitCatalog::effects()) {
        if (!effect.uri.startsWith("http://drobilla.net/plugins/mda/")
            && !effect.uri.startsWith("http://gareus.org/"))
            continue;
#ifdef __SANITIZE_THREAD__
        // The tuner reads two values past the end of a buffer of 4096, which the thread sanitizer's
        // allocator may place at the very end of its mapping.
        if (effect.uri.startsWith("http://gareus.org/oss/lv2/tuna#"))
            continue;
#endif
        // On its own channels, and on a mono track, which every plug-in with audio in and out takes.
        for (const int channels : {effect.audioInputs == 1 ? 2 : effect.audioInputs, 1}) {
            SCOPED_TRACE(testing::Message() << effect.uri.toStdString() << ", " << channels << " channels");
            try {
                const auto wrapper = ZVAudioUnitsHolder::holderFor(effect)->instantiateNow();
                ZVGenericAUEffect unit(wrapper, sourceOf(Planes(std::size_t(channels), input)));
                const Planes output = pullAll(unit, 4096);
                ASSERT_EQ(output.size(), std::size_t(channels)) << qPrintable(effect.uri);
                EXPECT_EQ(output[0].size(), input.size()) << qPrintable(effect.uri);
                for (const Samples& plane : output) {
                    const auto broken =
                        std::ranges::find_if(plane, [](float sample) { return !std::isfinite(sample); });
                    EXPECT_EQ(broken, plane.end())
                        << qPrintable(effect.uri) << " at frame " << broken - plane.begin();
                }
                rendered += channels == 1 ? 0 : 1;
                mono += channels == 1 ? 1 : 0;
            } catch (const ZVError& error) {
                EXPECT_FALSE(error.message().isEmpty()) << qPrintable(effect.uri);
            }
        }
    }
    EXPECT_GE(mono, rendered);
    EXPECT_GT(rendered, 40);
}

TEST(Plugins, DelaysOfAPluginInAChainAreMadeUpBitForBit)
{
    const Samples input = ramp(30000);
    std::vector<TransformerPtr> effects;
    for (const float frames : {100.0f, 50.0f}) {
        const WrapperPtr wrapper = wrapperFor("urn:korvane:tests:latency");
        wrapper->unit()->setParameterValue("frames", frames);
        effects.push_back(std::make_shared<ZVGenericAUEffect>(wrapper));
    }
    ZVChainEffect chain(effects);
    const auto source = sourceOf({input, input});
    source->longestPull = 1000;
    chain.setSource(source);
    EXPECT_EQ(pullAll(chain), (Planes{input, input}));
    EXPECT_EQ(std::static_pointer_cast<ZVGenericAUEffect>(effects[0])->auWrapper()->latency(), 100);
}
