#include "app/effects/Generators.h"

#include <cmath>
#include <ctime>

namespace {

constexpr double twoPi = 6.28318530718;

/// The ziggurat of Marsaglia and Tsang.
class Ziggurat {
public:
    Ziggurat()
        : state_(std::uint32_t(std::time(nullptr)))
    {
        constexpr double r = 3.442619855899;
        constexpr double v = 9.91256303526217e-3;
        constexpr double m = 2147483648.0;
        const double q = v / std::exp(-0.5 * r * r);
        kn_[0] = std::uint32_t(r / q * m);
        kn_[1] = 0;
        wn_[0] = float(q / m);
        wn_[127] = float(r / m);
        fn_[0] = 1;
        fn_[127] = float(std::exp(-0.5 * r * r));
        double d = r;
        for (int i = 126; i >= 1; --i) {
            const double next = std::sqrt(-2 * std::log(v / d + std::exp(-0.5 * d * d)));
            kn_[i + 1] = std::uint32_t(next / d * m);
            d = next;
            fn_[i] = float(std::exp(-0.5 * d * d));
            wn_[i] = float(d / m);
        }
    }

    void fill(std::span<float> samples, float scale)
    {
        const std::scoped_lock lock(mutex_);
        for (float& sample : samples)
            sample = draw() * scale;
    }

private:
    std::int32_t shr3()
    {
        const std::uint32_t before = state_;
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return std::int32_t(before + state_);
    }

    float uniform() { return float(0.5 + double(shr3()) * 2.32830644e-10); }

    float draw()
    {
        const std::int32_t hz = shr3();
        const std::uint32_t iz = std::uint32_t(hz) & 127;
        if (std::uint32_t(std::abs(std::int64_t(hz))) < kn_[iz])
            return float(hz) * wn_[iz];
        return slowDraw(hz, iz);
    }

    float slowDraw(std::int32_t hz, std::uint32_t iz)
    {
        constexpr float r = 3.442619855899f;
        for (;;) {
            if (iz == 0) {
                float x, y;
                do {
                    x = -std::log(uniform()) * 0.2904764f;
                    y = -std::log(uniform());
                } while (y + y < x * x);
                return hz > 0 ? r + x : -r - x;
            }
            const float x = float(hz) * wn_[iz];
            if (fn_[iz] + uniform() * (fn_[iz - 1] - fn_[iz]) < std::exp(-0.5f * x * x))
                return x;
            hz = shr3();
            iz = std::uint32_t(hz) & 127;
            if (std::uint32_t(std::abs(std::int64_t(hz))) < kn_[iz])
                return float(hz) * wn_[iz];
        }
    }

    std::mutex mutex_;
    std::uint32_t state_;
    std::uint32_t kn_[128] = {};
    float wn_[128] = {};
    float fn_[128] = {};
};

double rateOf(const ZVSoundGenerator& generator)
{
    return generator.format().sampleRate;
}

float levelFactor(const QVariantMap& settings, const QString& key, float fallback)
{
    return float(std::pow(10.0, (settings.value(key, fallback).toDouble() - 12) / 10));
}

/// The channels' memories, which last from one run to the next as long as the channels stay.
template <typename Memory>
void fitMemories(std::vector<Memory>& memories, int channels)
{
    if (std::ssize(memories) != channels)
        memories.assign(channels, Memory{});
}

} // namespace

void Gauss(std::span<float> samples, float deviation)
{
    static Ziggurat ziggurat;
    ziggurat.fill(samples, deviation);
}

QString generatorKey::harmonic(int spectrum, int number)
{
    return QString("%1wave%2").arg(spectrum).arg(number);
}

void ZVNoiseGenerator::setSettings(const QVariantMap& settings)
{
    amplitude_ = settings.value(generatorKey::amplitude, 100).toFloat() * 0.0025f;
    setLength(Frame(rateOf(*this) * settings.value(generatorKey::duration, 1).toDouble()));
}

void ZVWhiteGenerator::generate(AudioBlock block)
{
    for (int channel = 0; channel < block.channels(); ++channel)
        Gauss(block.channel(channel), amplitude());
}

void ZVPinkGenerator::generate(AudioBlock block)
{
    fitMemories(memories_, block.channels());
    for (int channel = 0; channel < block.channels(); ++channel) {
        auto& b = memories_[channel];
        const auto samples = block.channel(channel);
        Gauss(samples, 1);
        for (float& sample : samples) {
            const double w = amplitude() * (sample * 0.5);
            b[0] = float(0.99886 * b[0] + 0.0555179 * w);
            b[1] = float(0.99332 * b[1] + 0.0750759 * w);
            b[2] = float(0.969 * b[2] + 0.153852 * w);
            b[3] = float(0.8665 * b[3] + 0.3104856 * w);
            b[4] = float(0.55 * b[4] + 0.5329522 * w);
            b[5] = float(-0.7616 * b[5] - 0.016898 * w);
            sample = float(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w);
            b[6] = float(0.115926 * w);
        }
    }
}

void ZVBrownGenerator::start()
{
    delta_ = float(std::exp(-1 / (rateOf(*this) * 0.05)));
    sigma_ = std::sqrt(1 - delta_ * delta_) * amplitude();
    ZVNoiseGenerator::start();
}

void ZVBrownGenerator::generate(AudioBlock block)
{
    fitMemories(memories_, block.channels());
    for (int channel = 0; channel < block.channels(); ++channel) {
        const auto samples = block.channel(channel);
        Gauss(samples, 1);
        float& memory = memories_[channel];
        for (float& sample : samples)
            sample = memory = delta_ * memory + sigma_ * sample;
    }
}

void ZVWaveGenerator::setSettings(const QVariantMap& settings)
{
    const std::scoped_lock lock(mutex_);
    frequency_ = settings.value(generatorKey::frequency, 440).toDouble();
    amplitude_ = settings.value(generatorKey::amplitude, 100).toDouble() * 0.01;
    shape_ = settings.value(generatorKey::shape).toInt();
    setLength(Frame(std::llround(settings.value(generatorKey::duration, 1).toDouble() * rateOf(*this))));
}

void ZVWaveGenerator::start()
{
    const std::scoped_lock lock(mutex_);
    phase_ = 0;
    ZVSoundGenerator::start();
}

void ZVWaveGenerator::generate(AudioBlock block)
{
    const std::scoped_lock lock(mutex_);
    const double step = frequency_ / rateOf(*this);
    const Frame first = currentPos() - leadIn();
    for (Frame frame = 0; frame < block.frames(); ++frame) {
        // The lead-in runs the wave backwards from its start, so that it flows into it.
        const double back = double(first + frame) * step;
        const bool leading = first + frame < 0;
        const double phase = leading ? back - std::floor(back) : phase_;
        double value = 0;
        switch (shape_) {
        case Sine: value = amplitude_ * std::sin(phase * twoPi); break;
        case Square: value = phase < 0.5 ? amplitude_ : -amplitude_; break;
        case Triangle:
            value = phase < 0.5 ? amplitude_ * (4 * phase - 1) : amplitude_ * (3 - 4 * phase);
            break;
        case Sawtooth: value = amplitude_ * (2 * phase - 1); break;
        default: break;
        }
        // A phase of exactly 1 is heard as such, and wraps on the next step.
        if (!leading) {
            phase_ += step;
            if (phase_ > 1)
                phase_ -= std::floor(phase_);
        }
        for (int channel = 0; channel < block.channels(); ++channel)
            block.channel(channel)[frame] = float(value);
    }
}

ZVComplexWaveGenerator::ZVComplexWaveGenerator()
{
    waves_[0][0] = waves_[1][0] = 1;
}

void ZVComplexWaveGenerator::setSettings(const QVariantMap& settings)
{
    const std::scoped_lock lock(mutex_);
    angularFrequency_ = float(twoPi * settings.value(generatorKey::baseFrequency, 440).toDouble());
    modulation_ = settings.value(generatorKey::modulation, 0).toFloat();
    decay_ = settings.value(generatorKey::decay, 1).toFloat();
    attack_ = std::max(settings.value(generatorKey::attack, 0.1).toFloat(), 0.001f);
    gains_[0] = levelFactor(settings, generatorKey::firstLevel, 12);
    gains_[1] = levelFactor(settings, generatorKey::secondLevel, 12);
    for (int spectrum = 0; spectrum < 2; ++spectrum) {
        for (int harmonic = 0; harmonic < 10; ++harmonic)
            waves_[spectrum][harmonic] = levelFactor(
                settings, generatorKey::harmonic(spectrum + 1, harmonic + 1), harmonic == 0 ? 12 : -12);
    }
    setLength(Frame(std::llround(settings.value(generatorKey::duration, 1).toDouble() * rateOf(*this))));
}

void ZVComplexWaveGenerator::start()
{
    const std::scoped_lock lock(mutex_);
    time_ = 0;
    ZVSoundGenerator::start();
}

void ZVComplexWaveGenerator::generate(AudioBlock block)
{
    const std::scoped_lock lock(mutex_);
    const double step = 1 / rateOf(*this);
    const auto spectrumAt = [&](int spectrum, double t) {
        double sum = 0;
        for (int k = 1; k <= 10; ++k) {
            const double partial =
                waves_[spectrum][k - 1] * std::sin(double(float(k) * angularFrequency_) * t);
            sum += decay_ > 0 ? partial * std::exp(-k * t / decay_) : partial;
        }
        return sum;
    };
    // The tone rises from silence in its attack, so silence leads into it.
    const Frame leading = std::clamp<Frame>(leadIn() - currentPos(), 0, block.frames());
    for (Frame frame = 0; frame < leading; ++frame)
        for (int channel = 0; channel < block.channels(); ++channel)
            block.channel(channel)[frame] = 0;
    for (Frame frame = leading; frame < block.frames(); ++frame) {
        double value = spectrumAt(0, time_) * gains_[0];
        if (modulation_ > 0) {
            const double h = std::cos(time_ * twoPi / modulation_);
            value = value * (1 + h) / 2 + spectrumAt(1, time_) * gains_[1] * (1 - h) / 2;
        }
        if (time_ < attack_)
            value *= time_ / attack_;
        time_ += step;
        for (int channel = 0; channel < block.channels(); ++channel)
            block.channel(channel)[frame] = float(value);
    }
}
