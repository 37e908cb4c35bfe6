#include "app/widgets/ZVDisplaySlider.h"
#include "app/widgets/ZVSoundLevelIndicator.h"
#include "support/Testing.h"

#include <cmath>

namespace {

TEST(PeakHold, APeakHoldsUntilALevelRisesAboveItsFallingEnvelope)
{
    const struct {
        float later;
        double seconds;
        float held;
    } cases[] = {
        {15, 1, 15},   // the envelope has fallen to about 12.9
        {16, 0.5, 20}, // it stands at about 16.4
        {12, 0, 20},
    };
    for (const auto& [later, seconds, held] : cases) {
        PeakHold peak;
        peak.updateValue(20, 10);
        peak.updateValue(later, 10 + seconds);
        EXPECT_EQ(peak.peakValue(), held) << later << " after " << seconds << " s";
    }

    PeakHold full;
    full.updateValue(25, 10);
    EXPECT_DOUBLE_EQ(full.endSeconds(), 13.5);
}

TEST(PeakHold, IsLabelledInDecibels)
{
    const struct {
        float peak;
        const char* label;
    } cases[] = {{25, "0dB"}, {12.5f, "-12dB"}, {20, "-4dB"}, {2.5f, "-40dB"}};
    for (const auto& [level, label] : cases) {
        PeakHold peak;
        peak.updateValue(level, 0);
        EXPECT_EQ(peak.label(), label) << level;
    }
}

TEST(DisplaySlider, ShowsTheAmountOfALogarithm)
{
    const struct {
        double amount;
        const char* text;
    } cases[] = {{50000, "50k"}, {2500, "2.5k"}, {250, "250"}, {0.2, "0.20"}, {42, "42.0"}, {999.7, "1000"}};
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(ZVDisplaySlider::stringForValue(std::log(amount)), text) << amount;
}

} // namespace
