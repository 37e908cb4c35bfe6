#include "app/audiounits/ZVTimePitchEffect.h"
#include "app/effects/PitchSpeed.h"
#include "framework/model/ApplyToTrack.h"
#include "support/Signals.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <cmath>

namespace {

/// From the rising zero crossings of the middle half, away from the ends.
double frequencyOf(const Samples& samples)
{
    const std::size_t first = samples.size() / 4;
    const std::size_t last = samples.size() * 3 / 4;
    std::vector<double> crossings;
    for (std::size_t index = first; index + 1 < last; ++index) {
        if (samples[index] <= 0 && samples[index + 1] > 0)
            crossings.push_back(double(index) + samples[index] / (samples[index] - samples[index + 1]));
    }
    if (crossings.size() < 2)
        return 0;
    return 44100 * double(crossings.size() - 1) / (crossings.back() - crossings.front());
}

} // namespace

TEST(PitchAndSpeed, DialogSettingsChangeTheTrack)
{
    const struct {
        const char* key;
        double value;
        double frequency;
        Frame frames;
    } cases[] = {
        {pitchSpeed::pitchKey, 12, 880, 44100},
        {pitchSpeed::speedKey, 200, 440, 22050},
    };
    for (const auto& [key, value, frequency, frames] : cases) {
        SCOPED_TRACE(testing::Message() << key << " " << value);
        TestOwner owner;
        const TrackPtr track = owner.own(trackOf({sine(44100, 440)}));
        QVariantMap settings = pitchSpeed::defaultSettings();
        settings[key] = value;
        pitchSpeed::follow(settings, key);

        auto effect = std::make_shared<ZVTimePitchEffect>(pitchSpeed::effectSettings(settings));
        effect->setMaster(true);
        applyToTrack(effect, *track, ZVSoundSelection(0, track->sound().length()), ZVProcessing::none());
        const Planes planes = planesOf(*track);
        EXPECT_EQ(std::ssize(planes[0]), frames) << key;
        EXPECT_NEAR(frequencyOf(planes[0]), frequency, frequency * 0.01) << key;

        owner.undo.undo();
        EXPECT_EQ(track->sound().length(), 44100) << key;
    }
}
