#pragma once

#include "framework/pipeline/ZVAudioTransformer.h"

/// The numbers are stored in settings.
enum class FadeType { Exponential = 0, Linear = 1, QuarterSine = 2, Smooth = 3 };

/// The fade type that a stored number names, or `fallback`.
FadeType fadeTypeFrom(int number, FadeType fallback = FadeType::Linear);

/// Rises from 0 to 1 as x does, and is level outside that range.
double fadeCurve(FadeType type, double x);

/// Fades in at the start of its run and out before its total length. Set it up while stopped.
class ZVFadingsEffect final : public ZVAudioTransformer {
public:
    /// With the curve of `setting::fadingType`, and no fade until it is given a length.
    explicit ZVFadingsEffect(SourcePtr source = {});
    ZVFadingsEffect(SourcePtr source, FadeType type);

    FadeType fadingType() const { return type_; }

    /// 0 is endless.
    void setTotalLength(Frame frames) { totalLength_ = frames; }
    void setInLength(Frame frames) { inLength_ = frames; }
    void setOutLength(Frame frames) { outLength_ = frames; }

    /// The gain between the fades, at first 1.
    void setInAmpl(float gain) { inAmplitude_ = gain; }
    /// The gain at the outer ends of the fades, at first 0.
    void setOutAmpl(float gain) { outAmplitude_ = gain; }

private:
    void transformData(AudioBlock block) override;

    FadeType type_;
    Frame totalLength_ = 0;
    Frame inLength_ = 0;
    Frame outLength_ = 0;
    float inAmplitude_ = 1;
    float outAmplitude_ = 0;
};
