#include "platform/dsp/Resampler.h"

#include <soxr.h>

#include <stdexcept>

namespace {

void check(soxr_error_t error)
{
    if (error)
        throw std::runtime_error(std::string("The sample rate could not be converted: ") + error);
}

} // namespace

Resampler::Resampler(int channels, double inputRate, double outputRate, Mode mode)
    : mode_(mode)
    , engine_(nullptr, soxr_delete)
    , planes_(channels)
{
    if (!(inputRate > 0 && outputRate > 0))
        check("a rate is not positive");

    const bool variable = mode == Mode::VariableRate;
    const auto layout = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality =
        soxr_quality_spec(mode == Mode::VeryHighQuality ? SOXR_VHQ : SOXR_HQ, variable ? SOXR_VR : 0);

    // A variable engine is made with the greatest ratio that it will meet.
    soxr_error_t error = nullptr;
    engine_.reset(soxr_create(variable ? maximalSpeed : inputRate, variable ? 1 : outputRate, channels,
                              &error, &layout, &quality, nullptr));
    check(error);
    if (variable)
        setRates(inputRate, outputRate);
}

void Resampler::setRates(double inputRate, double outputRate, Frame glideFrames)
{
    const double ratio = std::clamp(inputRate / outputRate, 1 / maximalSpeed, maximalSpeed);
    check(soxr_set_io_ratio(engine_.get(), ratio, glideFrames));
}

void Resampler::push(AudioBlock input)
{
    assert(!finished_);
    pointAt(input);
    process(input.frames(), 0);
}

Frame Resampler::pull(AudioBlock output)
{
    pointAt(output);
    return process(0, output.frames());
}

double Resampler::delayFrames() const
{
    return soxr_delay(engine_.get());
}

Frame Resampler::process(Frame inputFrames, Frame outputFrames)
{
    std::size_t produced = 0;
    check(soxr_process(engine_.get(), finished_ ? nullptr : planes_.data(), inputFrames, nullptr,
                       planes_.data(), outputFrames, &produced));
    return Frame(produced);
}

void Resampler::pointAt(AudioBlock block)
{
    for (int channel = 0; channel < std::ssize(planes_); ++channel)
        planes_[channel] = block.channel(channel).data();
}
