#include "platform/units/TimePitchUnit.h"

#include "platform/units/UnitCatalog.h"
#include "platform/units/UnitError.h"

#include <QObject>

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

using RubberBand::RubberBandStretcher;

namespace {

/// The steps in which the latency is measured: fine, so as to find the largest shortfall of any block.
constexpr Frame measuringFrames = 16;
/// How long the shifted sound takes to die away where the input ends, in seconds.
constexpr double endingSeconds = 0.02;

std::vector<UnitParameter> timePitchParameters()
{
    UnitParameter pitch{.symbol = "pitch",
                        .name = QObject::tr("Pitch"),
                        .minimum = -2400,
                        .maximum = 2400,
                        .defaultValue = 0,
                        .unit = QObject::tr("cents")};
    UnitParameter quality{.symbol = "quality",
                          .name = QObject::tr("Quality"),
                          .minimum = 0,
                          .maximum = 127,
                          .defaultValue = 64,
                          .integer = true};
    return {pitch, quality};
}

} // namespace

UnitDescription TimePitchUnit::describe()
{
    return {.kind = UnitDescription::Kind::TimePitch,
            .uri = UnitCatalog::timePitchUri,
            .name = QObject::tr("Time and Pitch"),
            .manufacturer = QObject::tr("Korvane Vell"),
            .category = QObject::tr("Pitch"),
            .audioInputs = 2,
            .audioOutputs = 2};
}

TimePitchUnit::TimePitchUnit()
    : Unit(describe(), timePitchParameters())
{
}

TimePitchUnit::~TimePitchUnit() = default;

double TimePitchUnit::pitchScale() const
{
    return std::exp2(double(parameterValue(pitch)) / 1200);
}

Frame TimePitchUnit::prepare(double sampleRate, int channels, Frame maximalBlockFrames)
{
    const bool finer = parameterValue(quality) >= 96;
    // The faster engine resets its phases at every onset it detects, over the whole band, and on steady
    // tones those resets cancel out into dips in level; keeping the low band's phases leaves them steady
    // and still keeps onsets sharp.
    RubberBandStretcher::Options options =
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionPitchHighConsistency
        | (finer ? RubberBandStretcher::OptionEngineFiner
                 : RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsMixed);
    scale_ = pitchScale();
    sampleRate_ = sampleRate;
    options_ = options;
    longestBlock_ = maximalBlockFrames;
    pending_.assign(std::size_t(channels), {});
    try {
        createStretcher();
    } catch (const std::exception& error) {
        throw UnitError(error.what());
    }
    input_.reshape(channels, maximalBlockFrames);
    inputPlanes_.resize(std::size_t(channels));
    outputPlanes_.resize(std::size_t(channels));
    dry_.assign(std::size_t(channels), {});

    const Frame latency = measureLatency();
    restart();
    return latency;
}

Frame TimePitchUnit::measureLatency()
{
    // The stretcher hands out its output in steps, so the output waits as long as the largest shortfall
    // that a second of silence shows in fine steps; then every block can be filled. The shortfall
    // depends on the pitch.
    latency_ = 0;
    restart();
    const AudioBlock silence = input_.reshape(int(pending_.size()), std::min(measuringFrames, longestBlock_));
    silence.clear();
    Frame shortfall = 0;
    for (Frame fed = silence.frames(); fed <= Frame(sampleRate_); fed += silence.frames()) {
        feed(silence);
        shortfall = std::max(shortfall, fed - Frame(pending_[0].size()));
    }
    latency_ = shortfall + measuringFrames;
    measuredScale_ = scale_;
    return latency_;
}

void TimePitchUnit::release()
{
    stretcher_.reset();
}

void TimePitchUnit::clearHistory()
{
    // A pitch set since the latency was measured would leave the output early or late.
    scale_ = pitchScale();
    if (scale_ != measuredScale_)
        reportLatency(measureLatency());
    restart();
}

void TimePitchUnit::createStretcher()
{
    stretcher_ = std::make_unique<RubberBandStretcher>(std::size_t(sampleRate_), pending_.size(), options_,
                                                       1.0, scale_);
    stretcher_->setMaxProcessSize(std::size_t(longestBlock_));
}

void TimePitchUnit::restart()
{
    // A new stretcher rather than a reset one: a reset keeps some of what the stretcher had heard, and
    // after a stretch of silence the faster engine then gives a steady tone back at half its level.
    createStretcher();
    for (auto& plane : pending_)
        plane.assign(std::size_t(latency_), 0.0f);
    for (auto& plane : dry_)
        plane.assign(std::size_t(latency_), 0.0f);
    toDiscard_ = Frame(stretcher_->getStartDelay());
    inputFrames_ = 0;
    outputFrames_ = 0;
    ended_ = false;

    const auto pad = Frame(stretcher_->getPreferredStartPad());
    const AudioBlock silence = input_.reshape(int(pending_.size()), maximalBlockFramesForPad());
    silence.clear();
    for (Frame padded = 0; padded < pad; padded += silence.frames())
        feed(silence.first(std::min(silence.frames(), pad - padded)));
}

Frame TimePitchUnit::maximalBlockFramesForPad() const
{
    return std::max<Frame>(std::min<Frame>(Frame(stretcher_->getPreferredStartPad()), 4096), 1);
}

void TimePitchUnit::feed(AudioBlock block)
{
    // No more at once than it asks for: given much, it falls behind, and the output would have gaps.
    for (Frame done = 0; done < block.frames();) {
        const Frame step =
            std::clamp(Frame(stretcher_->getSamplesRequired()), Frame(1), block.frames() - done);
        for (int channel = 0; channel < block.channels(); ++channel)
            inputPlanes_[std::size_t(channel)] = block.channel(channel).data() + done;
        stretcher_->process(inputPlanes_.data(), std::size_t(step), false);
        collect();
        done += step;
    }
}

void TimePitchUnit::collect()
{
    const int channels = int(pending_.size());
    for (int ready = stretcher_->available(); ready > 0; ready = stretcher_->available()) {
        const AudioBlock got = scratch_.reshape(channels, ready);
        for (int channel = 0; channel < channels; ++channel)
            outputPlanes_[std::size_t(channel)] = got.channel(channel).data();
        const auto retrieved = Frame(stretcher_->retrieve(outputPlanes_.data(), std::size_t(ready)));
        const Frame dropped = std::min(toDiscard_, retrieved);
        toDiscard_ -= dropped;
        for (int channel = 0; channel < channels; ++channel) {
            const auto plane = got.channel(channel);
            pending_[std::size_t(channel)].insert(pending_[std::size_t(channel)].end(),
                                                  plane.begin() + dropped, plane.begin() + retrieved);
        }
    }
}

Unit::RenderStatus TimePitchUnit::run(AudioBlock output, PullInput input)
{
    if (const double scale = pitchScale(); scale != scale_) {
        scale_ = scale;
        stretcher_->setPitchScale(scale);
    }
    const AudioBlock in = input_.reshape(output.channels(), output.frames());
    const Frame filled = input(in);
    if (!ended_) {
        inputFrames_ += filled;
        ended_ = filled < in.frames();
    }
    for (int channel = 0; channel < in.channels(); ++channel)
        dry_[std::size_t(channel)].insert(dry_[std::size_t(channel)].end(), in.channel(channel).begin(),
                                          in.channel(channel).end());
    feed(in);

    // Should a new pitch make the stretcher slower than measured, the gap stays silent.
    const bool shifted = scale_ != 1;
    const Frame given = std::min(Frame(pending_[0].size()), output.frames());
    for (int channel = 0; channel < output.channels(); ++channel) {
        auto& plane = pending_[std::size_t(channel)];
        auto& dry = dry_[std::size_t(channel)];
        if (shifted)
            std::copy_n(plane.begin(), given, output.channel(channel).begin());
        else
            std::copy_n(dry.begin(), output.frames(), output.channel(channel).begin());
        plane.erase(plane.begin(), plane.begin() + given);
        dry.erase(dry.begin(), dry.begin() + output.frames());
    }
    if (shifted) {
        output.from(given).clear();
        if (ended_)
            fadeOut(output);
    }
    outputFrames_ += output.frames();
    return RenderStatus::Rendered;
}

void TimePitchUnit::fadeOut(AudioBlock output) const
{
    // Once the input has ended, the frames up to its end, delayed by the latency, are what is left of
    // the sound. The stretcher would leave its last window cut off there, which clicks; so the sound
    // dies away over its last few milliseconds instead, and stays silent after.
    const Frame end = inputFrames_ + latency_;
    const Frame fading = std::max<Frame>(Frame(sampleRate() * endingSeconds), 1);
    for (Frame index = 0; index < output.frames(); ++index) {
        const Frame left = end - (outputFrames_ + index);
        if (left >= fading)
            continue;
        const float gain =
            left <= 0 ? 0.0f : float(0.5 - 0.5 * std::cos(M_PI * double(left) / double(fading)));
        for (int channel = 0; channel < output.channels(); ++channel)
            output.channel(channel)[std::size_t(index)] *= gain;
    }
}
