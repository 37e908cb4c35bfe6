#pragma once

#include "framework/model/SoundData.h"
#include "framework/pipeline/ZVFadingsEffect.h"

/// One side of a `mixFade`: where its frames start, and whether they fade or stay at full level.
struct FadeSide {
    SoundData sound;
    Frame position = 0;
    bool fades = true;
};

/// A new sound of that length, in which the left side fades out while the right fades in.
SoundData mixFade(const FadeSide& left, const FadeSide& right, Frame length, const ZVSoundQuality& quality,
                  FadeType type, ZVProcessing& task);

/// `left` up to its cut, then `right` from its cut; both have one quality. They cross linearly over `reach`
/// frames on each side of the seam, which both must have. Where they agree, no sample changes.
SoundData joinWithCrossfade(const SoundData& left, Frame leftCut, const SoundData& right, Frame rightCut,
                            Frame reach);
