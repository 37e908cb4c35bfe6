#include "framework/pipeline/ZVAmplifyEffect.h"

#include "framework/core/Strings.h"
#include "framework/pipeline/Gain.h"
#include "framework/pipeline/ZVFadingsEffect.h"

#include <limits>

ZVAmplifyEffect::Settings ZVAmplifyEffect::Settings::from(const QVariantMap& stored)
{
    return {stored.value(levelKey, 1).toFloat(), stored.value(fadingKey).toBool(),
            stored.value(durationKey).toDouble(), stored.value(smoothKey).toInt() != 0};
}

ZVAmplifyEffect::ZVAmplifyEffect(Settings settings, Frame size)
    : settings_(settings)
    , size_(size > 0 ? size : std::numeric_limits<Frame>::max() / 2)
{
    setEffectName(localized("Amplify"));
}

std::shared_ptr<ZVAmplifyEffect> ZVAmplifyEffect::amplify(SourcePtr source, float by)
{
    auto effect = std::make_shared<ZVAmplifyEffect>(Settings{.level = by});
    effect->setSource(std::move(source));
    return effect;
}

void ZVAmplifyEffect::transformData(AudioBlock block)
{
    const auto settings = settings_.get();
    const Frame first = framesIntoRun();
    const Frame ramp = std::max<Frame>(Frame(settings.durationSeconds * format().sampleRate), 1);
    if (!settings.fading || (first >= ramp && first + block.frames() <= size_ - ramp))
        return applyGain(block, settings.level);

    const auto type = settings.smooth ? FadeType::Smooth : FadeType::Linear;
    applyGainCurve(block, [&](Frame index) {
        const Frame fromEdge = std::min(first + index, size_ - first - index);
        return 1 + (settings.level - 1.0) * fadeCurve(type, double(fromEdge) / double(ramp));
    });
}
