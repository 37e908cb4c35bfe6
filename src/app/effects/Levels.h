#pragma once

#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVAmplifyEffect.h"
#include "framework/pipeline/ZVAudioTransformer.h"

#include <QVariantMap>

/// Scales each channel by a gain of its own.
class ZVAmplifyTransformer final : public ZVAudioTransformer {
public:
    explicit ZVAmplifyTransformer(std::vector<float> factors, SourcePtr source = {});

private:
    void transformData(AudioBlock block) override;

    const std::vector<float> factors_;
};

/// How loud a stretch of sound is, channel by channel.
enum class LevelMeasure { Peak, RootMeanSquare };

/// The peak, or the loudest root mean square over windows of 200 ms that start every 100 ms. A stretch
/// too short for one window is measured whole. Silence measures 1e-10. Throws `Cancelled`.
std::vector<float> measureLevels(const SoundData& sound, const ZVSoundSelection& range, LevelMeasure measure,
                                 ZVProcessing& task);

/// The gains that bring the levels to `target`: each its own, or the loudest to it and the rest alike.
std::vector<float> normalizingFactors(const std::vector<float>& levels, float target, bool independently);

/// What an effect works on: the selection that was made when it was asked for, or the clip around that caret.
inline ZVSoundSelection effectRange(const ZVTrack& track, const ZVSoundSelection& selection)
{
    return selection.isEmpty() ? track.clips().extendedSelection(selection) : selection;
}

// These change the effect range of the selection as one undo step, on a worker, and return false for sounds
// of more than two channels, which they leave alone. They throw as `applyToTrack` does.

// The keys of the unit that a level is shown in, and of Normalize's own settings. Normalize and Echo keep
// their level under `ZVAmplifyEffect::Settings::levelKey`, as Amplify does.
inline constexpr auto levelUnitKey = "unit";
inline constexpr auto measureKey = "ref";
inline constexpr auto independentKey = "indep";

/// With the stored settings of `ZVAmplifyEffect::Settings`.
bool amplifyTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
                  ZVProcessing& task);
/// With the stored settings `measureKey`, `independentKey` and the level.
bool normalizeTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
                    ZVProcessing& task);

/// A level in the unit that the settings' `levelUnitKey` names: decibels for 0, else percent.
double levelShown(float level, int unit);
float levelStored(double shown, int unit);
/// Such as "-6.0 dB" or "50.0 %".
QString levelText(float level, int unit);
