#include "framework/ui/ZVEffectController.h"

#include "framework/model/ZVTrack.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "support/AlertAnswerer.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <QCheckBox>

namespace {

class Gain final : public ZVAudioTransformer {
public:
    std::atomic<float> gain = 1;

private:
    void transformData(AudioBlock block) override
    {
        for (int channel = 0; channel < block.channels(); ++channel) {
            for (float& sample : block.channel(channel))
                sample *= gain;
        }
    }
};

class GainDialog final : public ZVEffectController {
public:
    GainDialog()
        : ZVEffectController("Gain", "GainSettings", {{"gain", 0.5}})
    {
        form().addNumber("gain", "Gain",
                         {.maximum = 1, .decimals = 2, .slider = NumberStyle::Slider::Linear});
    }

private:
    void preparePreview() override { setPlayerWithTransformer(effect_); }
    void updateSettings() override { effect_->gain = settings()["gain"].toFloat(); }

    std::shared_ptr<Gain> effect_ = std::make_shared<Gain>();
};

class Preview : public testing::Test {
protected:
    void SetUp() override
    {
        const auto steady = sourceOf({Samples(60 * 44100, 0.5f)});
        dialog.setTrack(ZVTrack::trackForSound(SoundData::fromSource(steady, {44100, 4, 1})));
        dialog.runNonmodal();
        dialog.findChild<QPushButton*>("preview")->click();
    }

    bool hears(float level)
    {
        return eventually([&] { return std::abs(dialog.player()->leftLevel() - level) < 1e-4; });
    }

    GainDialog dialog;
};

} // namespace

TEST_F(Preview, FollowsTheControlsAndTheBypassAndEndsWithTheWindow)
{
    EXPECT_TRUE(hears(0.25));
    dialog.values().setValue("gain", 0.2);
    EXPECT_TRUE(hears(0.1f));
    dialog.findChild<QCheckBox*>("bypass")->click();
    EXPECT_TRUE(hears(0.5));

    dialog.close();
    EXPECT_FALSE(dialog.player()->isPlaying());
    EXPECT_FALSE(dialog.wasOK());
}

TEST_F(Preview, OKAsksBeforeApplyingABypassedEffect)
{
    const AlertAnswerer person({"Don't apply", "Apply anyway"});
    dialog.findChild<QCheckBox*>("bypass")->click();

    dialog.ok();
    EXPECT_TRUE(dialog.player()->isPlaying());
    dialog.ok();
    EXPECT_TRUE(dialog.wasOK());
    EXPECT_FALSE(dialog.player()->isPlaying());
    EXPECT_FALSE(dialog.player()->bypass());
}
