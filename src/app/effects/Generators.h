#pragma once

#include "framework/pipeline/ZVSoundGenerator.h"

#include <mutex>

/// Fills the samples with independent normal values of mean 0, drawn by the ziggurat method from one
/// state for the whole program, seeded with the time in seconds when first used. Any thread.
void Gauss(std::span<float> samples, float deviation);

// The generators keep the settings they are given under the keys of their dialogs, and a rate set before
// the settings. Settings may change from the main thread while another thread pulls.

// The keys of the generators' settings, and of generating silence.
namespace generatorKey {
inline constexpr auto duration = "duration";
/// As long as the selection instead, where there is one.
inline constexpr auto wholeSelection = "dursel";
inline constexpr auto amplitude = "amplitude";
inline constexpr auto frequency = "frequency";
inline constexpr auto shape = "type";
inline constexpr auto baseFrequency = "basefreq";
inline constexpr auto modulation = "modfreq";
inline constexpr auto decay = "decay";
inline constexpr auto attack = "attack";
inline constexpr auto firstLevel = "amp1";
inline constexpr auto secondLevel = "amp2";
/// The level of harmonic `number`, from 1 to 10, in `spectrum` 1 or 2.
QString harmonic(int spectrum, int number);
} // namespace generatorKey

/// `duration` in seconds and `amplitude` in percent, 100 giving a standard deviation of 0.25.
class ZVNoiseGenerator : public ZVSoundGenerator {
public:
    void setSettings(const QVariantMap& settings) override;

protected:
    float amplitude() const { return amplitude_; }

private:
    std::atomic<float> amplitude_ = 1;
};

class ZVWhiteGenerator final : public ZVNoiseGenerator {
private:
    void generate(AudioBlock block) override;
};

/// Its filters carry on from one run to the next.
class ZVPinkGenerator final : public ZVNoiseGenerator {
private:
    void generate(AudioBlock block) override;

    std::vector<std::array<float, 7>> memories_;
};

class ZVBrownGenerator final : public ZVNoiseGenerator {
public:
    void start() override;

private:
    void generate(AudioBlock block) override;

    float delta_ = 0;
    float sigma_ = 0;
    std::vector<float> memories_;
};

/// A sine, square, triangle or sawtooth: `duration` (s), `frequency` (Hz), `amplitude` (%) and `shape`.
class ZVWaveGenerator final : public ZVSoundGenerator {
public:
    enum Shape { Sine, Square, Triangle, Sawtooth };

    void setSettings(const QVariantMap& settings) override;
    void start() override;

private:
    void generate(AudioBlock block) override;

    std::mutex mutex_;
    double frequency_ = 440;
    double amplitude_ = 1;
    int shape_ = Sine;
    double phase_ = 0;
};

/// Ten harmonics that decay, rise at the start, and move slowly between two spectra: `duration` (s),
/// `baseFrequency` (Hz), `modulation` (s per cycle), `decay` and `attack` (s), `firstLevel` and
/// `secondLevel`, and each `harmonic`, levels where 12 is a factor of 1 and every 10 less divides by 10.
class ZVComplexWaveGenerator final : public ZVSoundGenerator {
public:
    ZVComplexWaveGenerator();

    void setSettings(const QVariantMap& settings) override;
    void start() override;

private:
    void generate(AudioBlock block) override;

    std::mutex mutex_;
    float waves_[2][10] = {};
    float gains_[2] = {1, 1};
    float modulation_ = 0;
    float decay_ = 1;
    float attack_ = 0.1f;
    float angularFrequency_ = 0;
    double time_ = 0;
};
