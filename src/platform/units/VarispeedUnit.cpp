#include "platform/units/VarispeedUnit.h"

#include "platform/dsp/Resampler.h"
#include "platform/units/UnitCatalog.h"
#include "platform/units/UnitError.h"

#include <QObject>

#include <cmath>

namespace {

/// How long a change of speed takes to glide in.
constexpr Frame glideFrames = 256;

} // namespace

UnitDescription VarispeedUnit::describe()
{
    return {.kind = UnitDescription::Kind::Varispeed,
            .uri = UnitCatalog::varispeedUri,
            .name = QObject::tr("Varispeed"),
            .manufacturer = QObject::tr("Korvane Vell"),
            .category = QObject::tr("Pitch"),
            .audioInputs = 2,
            .audioOutputs = 2};
}

VarispeedUnit::VarispeedUnit()
    : Unit(describe(), {UnitParameter{.symbol = "rate",
                                      .name = QObject::tr("Playback Rate"),
                                      .minimum = minimalRate,
                                      .maximum = maximalRate,
                                      .defaultValue = 1,
                                      .logarithmic = true}})
{
}

VarispeedUnit::~VarispeedUnit() = default;

Frame VarispeedUnit::prepare(double sampleRate, int channels, Frame maximalBlockFrames)
{
    try {
        resampler_ =
            std::make_unique<Resampler>(channels, sampleRate, sampleRate, Resampler::Mode::VariableRate);
    } catch (const std::exception& error) {
        throw UnitError(error.what());
    }
    input_.reshape(channels, std::max<Frame>(maximalBlockFrames, 16));
    rate_ = 1;
    return 0;
}

void VarispeedUnit::release()
{
    resampler_.reset();
}

void VarispeedUnit::clearHistory()
{
    prepare(sampleRate(), channels(), maximalBlockFrames());
}

Unit::RenderStatus VarispeedUnit::run(AudioBlock output, PullInput input)
{
    if (const float rate = parameterValue(VarispeedUnit::rate); rate != rate_) {
        rate_ = rate;
        resampler_->setRates(rate, 1, glideFrames);
    }

    Frame filled = 0;
    while (filled < output.frames()) {
        const Frame got = resampler_->pull(output.from(filled));
        filled += got;
        if (got > 0)
            continue;
        if (resampler_->finished())
            break;
        // About what the rest needs, and a little more, so that few pulls are wasted.
        const auto wanted = std::clamp<Frame>(Frame(std::ceil(double(output.frames() - filled) * rate_)) + 16,
                                              16, std::max<Frame>(maximalBlockFrames(), 16));
        const AudioBlock block = input_.reshape(output.channels(), wanted);
        const Frame taken = input(block);
        if (taken > 0)
            resampler_->push(block.first(taken));
        if (taken < wanted)
            resampler_->finish();
    }
    output.from(filled).clear();
    return RenderStatus::Rendered;
}
