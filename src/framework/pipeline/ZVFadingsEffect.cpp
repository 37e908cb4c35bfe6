#include "framework/pipeline/ZVFadingsEffect.h"

#include "framework/core/SettingKeys.h"
#include "framework/pipeline/Gain.h"
#include "platform/system/UserDefaults.h"

#include <cmath>
#include <numbers>

FadeType fadeTypeFrom(int number, FadeType fallback)
{
    return number >= int(FadeType::Exponential) && number <= int(FadeType::Smooth) ? FadeType(number)
                                                                                   : fallback;
}

double fadeCurve(FadeType type, double x)
{
    if (x <= 0 || x >= 1)
        return x <= 0 ? 0 : 1;

    using std::numbers::pi, std::numbers::ln10;
    switch (type) {
    case FadeType::Exponential: return (std::exp(3 * ln10 * x) - 1) / 999;
    case FadeType::Linear: return x;
    case FadeType::QuarterSine: return std::sin(x * pi / 2);
    case FadeType::Smooth: return (1 - std::cos(x * pi)) / 2;
    }
    return x;
}

ZVFadingsEffect::ZVFadingsEffect(SourcePtr source)
    : ZVFadingsEffect(std::move(source),
                      fadeTypeFrom(defaults().intForKey(setting::fadingType, int(FadeType::Linear))))
{
}

ZVFadingsEffect::ZVFadingsEffect(SourcePtr source, FadeType type)
    : ZVAudioTransformer(std::move(source))
    , type_(type)
{
}

void ZVFadingsEffect::transformData(AudioBlock block)
{
    const Frame first = framesIntoRun();
    const bool fadesIn = inLength_ > 0 && first < inLength_;
    const bool fadesOut =
        totalLength_ > 0 && outLength_ > 0 && first + block.frames() > totalLength_ - outLength_;
    if (!fadesIn && !fadesOut)
        return applyGain(block, inAmplitude_);

    applyGainCurve(block, [&](Frame index) {
        const Frame position = first + index;
        double height = 1;
        if (fadesIn)
            height *= fadeCurve(type_, double(position) / double(inLength_));
        if (fadesOut)
            height *= fadeCurve(type_, double(totalLength_ - position) / double(outLength_));
        return height * inAmplitude_ + (1 - height) * outAmplitude_;
    });
}
