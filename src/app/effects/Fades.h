#pragma once

#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVFadingsEffect.h"

#include <QVariantMap>

/// Changes the gain in a straight line from one level at the start of its run to another after `total`
/// frames, and goes on along that line.
class ZVCrossFadeEffect final : public ZVAudioTransformer {
public:
    // The keys of its settings, in percent.
    static constexpr auto startLevelKey = "startLevel";
    static constexpr auto endLevelKey = "endLevel";

    /// With the stored settings `startLevelKey` and `endLevelKey`.
    explicit ZVCrossFadeEffect(const QVariantMap& settings, SourcePtr source = {});

    /// 0 is endless.
    void setTotalLength(Frame frames);

private:
    void transformData(AudioBlock block) override;

    const float startGain_;
    const double endGain_;
    Frame total_;
};

// Each of these changes the track as one undo step with smart edits off, on a worker, and throws as
// `applyToTrack` does, or `ZVError` with a sentence for the person when the selection does not allow it.

enum class FadeDirection { In, Out, Both };

/// Over the effect range of the selection: fading in or out over all of it, or both over `frames` at each
/// end.
void fadeTrack(ZVTrack& track, const ZVSoundSelection& selection, FadeDirection direction, ZVProcessing& task,
               std::optional<FadeType> type = {}, Frame frames = 0);
/// A ramp with the settings of `ZVCrossFadeEffect` over the effect range of the selection.
void rampTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
               ZVProcessing& task);

/// Crossfades the selection with as much sound before it (to the left) or after it, which makes the track
/// shorter by the selection's length.
void transitionTrack(ZVTrack& track, const ZVSoundSelection& selection, bool toTheLeft, ZVProcessing& task);

/// Crossfades the end of the effect range of the selection into its start over that many seconds, and drops
/// the end, so that the selection, which it then holds, loops without a click.
void loopCrossfadeTrack(ZVTrack& track, const ZVSoundSelection& selection, double seconds,
                        ZVProcessing& task);

/// The caret with room to each side for a crossfade of that many seconds, as far as its clip allows.
ZVSoundSelection crossfadeSelection(const ZVTrack& track, double seconds);
