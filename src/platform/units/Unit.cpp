#include "platform/units/Unit.h"

#include "platform/units/UnitError.h"

#include <QObject>

#include <cmath>

Unit::Unit(UnitDescription description, std::vector<UnitParameter> parameters)
    : description_(std::move(description))
    , parameters_(std::move(parameters))
    , values_(new std::atomic<float>[parameters_.size()])
{
    for (std::size_t index = 0; index < parameters_.size(); ++index)
        values_[index] = parameters_[index].defaultValue;
}

Unit::~Unit() = default;

int Unit::parameterIndex(const QString& symbol) const
{
    for (std::size_t index = 0; index < parameters_.size(); ++index)
        if (parameters_[index].symbol == symbol)
            return int(index);
    return -1;
}

float Unit::parameterValue(int index) const
{
    return index >= 0 && std::size_t(index) < parameters_.size() ? values_[index].load() : 0.0f;
}

void Unit::setParameterValue(int index, float value)
{
    if (index < 0 || std::size_t(index) >= parameters_.size() || parameters_[index].output
        || std::isnan(value))
        return;
    const UnitParameter& parameter = parameters_[index];
    value = std::clamp(value, std::min(parameter.minimum, parameter.maximum),
                       std::max(parameter.minimum, parameter.maximum));
    if (parameter.toggled)
        value = value > (parameter.minimum + parameter.maximum) / 2 ? parameter.maximum : parameter.minimum;
    else if (parameter.enumeration && !parameter.scalePoints.empty())
        value = std::ranges::min(parameter.scalePoints, {}, [value](const UnitScalePoint& point) {
                    return std::abs(point.value - value);
                }).value;
    else if (parameter.integer)
        value = std::round(value);
    values_[index] = value;
}

float Unit::parameterValue(const QString& symbol) const
{
    return parameterValue(parameterIndex(symbol));
}

void Unit::setParameterValue(const QString& symbol, float value)
{
    setParameterValue(parameterIndex(symbol), value);
}

void Unit::reportParameter(int index, float value)
{
    values_[index] = value;
}

void Unit::reportLatency(Frame frames)
{
    latency_ = std::max<Frame>(frames, 0);
}

bool Unit::canProcessChannels(int channels) const
{
    const int inputs = description_.audioInputs;
    const int outputs = description_.audioOutputs;
    return channels > 0 && ((inputs == 1 && outputs == 1) || (inputs == channels && outputs == channels));
}

void Unit::initialise(double sampleRate, int channels, Frame maximalBlockFrames)
{
    const std::scoped_lock lock(rendering_);
    maximalBlockFrames = std::max<Frame>(maximalBlockFrames, 1);
    if (initialised_ && sampleRate == sampleRate_ && channels == channels_
        && maximalBlockFrames <= maximalBlockFrames_)
        return;
    if (initialised_)
        release();
    initialised_ = false;

    if (!canProcessChannels(channels)) {
        const QString refusal = channels == 1
                                    ? QObject::tr("“%1” cannot work on 1 channel.").arg(description_.name)
                                    : QObject::tr("“%1” cannot work on %2 channels.")
                                          .arg(description_.name, QString::number(channels));
        throw UnitError(refusal.toStdString());
    }
    if (!(sampleRate > 0))
        throw UnitError(QObject::tr("“%1” needs a sample rate.").arg(description_.name).toStdString());

    latency_ = prepare(sampleRate, channels, maximalBlockFrames);
    sampleRate_ = sampleRate;
    channels_ = channels;
    maximalBlockFrames_ = maximalBlockFrames;
    bypassLine_.reshape(channels, latency_).clear();
    bypassPosition_ = 0;
    initialised_ = true;
}

void Unit::reset()
{
    const std::scoped_lock lock(rendering_);
    if (!initialised_)
        return;
    clearHistory();
    bypassLine_.reshape(channels_, latency_).clear();
    bypassPosition_ = 0;
}

namespace {

/// Swaps the block with the line's oldest frames, so that the line delays what passes through it.
void delayThrough(AudioBlock line, Frame& position, AudioBlock block, bool replace)
{
    const Frame length = line.frames();
    if (length == 0)
        return;
    for (int channel = 0; channel < block.channels(); ++channel) {
        const auto stored = line.channel(channel);
        const auto samples = block.channel(channel);
        Frame at = position;
        for (float& sample : samples) {
            const float oldest = stored[std::size_t(at)];
            stored[std::size_t(at)] = sample;
            if (replace)
                sample = oldest;
            at = at + 1 == length ? 0 : at + 1;
        }
    }
    position = (position + block.frames()) % length;
}

} // namespace

Unit::RenderStatus Unit::render(AudioBlock output, PullInput input)
{
    const std::scoped_lock lock(rendering_);
    if (!initialised_)
        throw UnitError(
            QObject::tr("“%1” was not readied for rendering.").arg(description_.name).toStdString());
    if (output.frames() > maximalBlockFrames_)
        return RenderStatus::TooManyFrames;
    if (output.channels() != channels_)
        throw UnitError(
            QObject::tr("“%1” was readied for other channels.").arg(description_.name).toStdString());
    if (output.frames() == 0)
        return RenderStatus::Rendered;

    if (bypassLine_.block().frames() != latency_) {
        bypassLine_.reshape(channels_, latency_).clear();
        bypassPosition_ = 0;
    }

    // The line follows the input while the plug-in runs too, so that bypass can begin at any block.
    auto pull = [&](AudioBlock block) {
        const Frame filled = std::clamp<Frame>(input(block), 0, block.frames());
        block.from(filled).clear();
        delayThrough(bypassLine_.block(), bypassPosition_, block, bypass_);
        return filled;
    };
    if (bypass_) {
        pull(output);
        return RenderStatus::Rendered;
    }
    return run(output, PullInput(pull));
}

void Unit::process(AudioBlock block)
{
    // Bounded, so that a plug-in that is never ready cannot hang the pull.
    constexpr int attempts = 1000;
    Frame done = 0;
    Frame slice = std::max<Frame>(maximalBlockFrames_, 1);
    int tries = 0;
    while (done < block.frames()) {
        const AudioBlock part = block.slice(done, std::min(slice, block.frames() - done));
        Frame taken = 0;
        auto pull = [&](AudioBlock input) {
            const Frame frames = std::min(input.frames(), part.frames() - taken);
            input.copyFrom(part.slice(taken, frames));
            taken += frames;
            return frames;
        };
        const RenderStatus status = render(part, PullInput(pull));
        if (status == RenderStatus::Rendered) {
            done += part.frames();
            tries = 0;
            continue;
        }
        if (++tries == attempts || (status == RenderStatus::TooManyFrames && slice == 1))
            throw UnitError(QObject::tr("“%1” does not render.").arg(description_.name).toStdString());
        if (status == RenderStatus::TooManyFrames)
            slice /= 2;
    }
}

QVariantMap Unit::state() const
{
    const std::scoped_lock lock(rendering_);
    QVariantMap ports;
    for (std::size_t index = 0; index < parameters_.size(); ++index)
        if (!parameters_[index].output)
            ports.insert(parameters_[index].symbol, double(values_[index].load()));
    QVariantMap state{{portsKey, ports}};
    if (const QVariantMap internal = saveInternalState(); !internal.isEmpty())
        state.insert(internalStateKey, internal);
    return state;
}

void Unit::setState(const QVariantMap& state)
{
    const std::scoped_lock lock(rendering_);
    const QVariantMap ports = state.value(portsKey).toMap();
    for (auto entry = ports.begin(); entry != ports.end(); ++entry) {
        bool number = false;
        const double value = entry.value().toDouble(&number);
        if (number)
            setParameterValue(entry.key(), float(value));
    }
    if (const QVariantMap internal = state.value(internalStateKey).toMap(); !internal.isEmpty())
        restoreInternalState(internal);
}
