#pragma once

#include "framework/model/ZVSmartEdits.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <cmath>
#include <random>

inline double decibels(double ratio)
{
    return 20 * std::log10(ratio);
}

inline Samples joined(Samples first, const Samples& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline Samples gaussian(Frame frames, double deviation, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> distribution(0, float(deviation));
    Samples samples(frames);
    for (float& sample : samples)
        sample = distribution(generator);
    return samples;
}

/// Tracks at 44,100 Hz with undo and hard edges, whose edits are undone at the end of each check.
class EffectTest : public testing::Test {
protected:
    TrackPtr make(const Planes& planes, const ZVSoundSelection& selection = {})
    {
        const TrackPtr track = owner.own(trackOf(planes, 44100));
        track->sound().setSelection(selection);
        return track;
    }

    /// The samples after the edit, having checked that undo brings back every one of the samples before.
    template <typename Edit>
    Planes edited(const TrackPtr& track, Edit edit)
    {
        const Planes before = planesOf(*track);
        edit(*track);
        const Planes after = planesOf(*track);
        if (after != before) {
            owner.undo.undo();
            EXPECT_TRUE(planesOf(*track) == before) << "undo";
            owner.undo.redo();
        }
        return after;
    }

    const ZVSmartEdits::Deactivation hardEdges;
    ScopedSetting noSmartEdits{ZVSmartEdits::enabledKey, false};
    TestOwner owner;
    ZVProcessing& none = ZVProcessing::none();
};
