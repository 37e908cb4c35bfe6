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

/// A new sound of the frames of `outgoing` turning into those of `incoming`, which are as long and of one
/// quality: the first frame already leans one step towards `incoming` and the last is one step short of
/// it, so that the sound before and the sound after join without a jump. Where they agree, no sample
/// changes.
SoundData crossfaded(const SoundData& outgoing, const SoundData& incoming);

/// `left` up to its cut, then `right` from its cut; both have one quality. They cross linearly over `reach`
/// frames on each side of the seam, which both must have. Where they agree, no sample changes.
SoundData joinWithCrossfade(const SoundData& left, Frame leftCut, const SoundData& right, Frame rightCut,
                            Frame reach);
