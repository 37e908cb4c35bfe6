#include "support/Typing.h"
#include "app/effects/EffectDialogs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <memory>

TEST(EffectDialogs, EveryNumberFieldTakesWhatIsTyped)
{
    const std::function<std::unique_ptr<ZVEffectController>()> dialogs[] = {
        [] { return std::make_unique<ZVAmplifyController>(); },
        [] { return std::make_unique<ZVNormalizeController>(); },
        [] { return std::make_unique<ZVEchoController>(); },
        [] { return std::make_unique<ZVEqualizerController>(10); },
        [] { return std::make_unique<ZVFrequencyBandController>(); },
        [] { return std::make_unique<ZVWhiteNoiseController>(); },
        [] { return std::make_unique<ZVSimpleWaveController>(); },
        [] { return std::make_unique<ZVComplexController>(); },
        [] { return fadingTimeController("Crossfade", "TestFadingTime"); },
        [] { return rampController(); },
        [] { return silenceController(); },
        [] { return noiseController("White Noise", "TestNoise"); },
        [] { return trimSilenceController(); },
    };
    for (const auto& make : dialogs) {
        const auto dialog = make();
        dialog->setTrack(trackOf({Samples(4410, 0.1f), Samples(4410, 0.1f)}));
        dialog->runNonmodal();
        ASSERT_TRUE(eventually([&] { return dialog->isActiveWindow(); }))
            << dialog->objectName().toStdString();
        EXPECT_THAT(numberFieldsThatMistype(dialog.get(),
                                            [&](const QString& key) { return dialog->values().value(key); }),
                    testing::IsEmpty())
            << dialog->windowTitle().toStdString();
        dialog->cancel();
    }
}
