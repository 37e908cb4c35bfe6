#pragma once

#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVAudioTransformer.h"

// Each of these waits for access, renders an effect over a range of the track and swaps the result in, as
// one undo step under the effect's name. An empty range means the clip around it. Call them on a worker;
// when they throw, the track is as it was.

/// Builds the source whose output replaces `range` of `sound`. That is the range that was asked for,
/// widened by the smart-edit margins.
using EffectFactory = std::function<SourcePtr(const SoundData& sound, const ZVSoundSelection& range)>;

void applyToTrack(const EffectFactory& makeEffect, ZVTrack& track, const ZVSoundSelection& range,
                  ZVProcessing& task);

/// Makes the range the transformer's source. One that insists on as many channels as are selected gets only
/// those.
void applyToTrack(const std::shared_ptr<ZVBasicAudioTransformer>& transformer, ZVTrack& track,
                  const ZVSoundSelection& range, ZVProcessing& task);
