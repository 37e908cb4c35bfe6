#include "app/effects/Levels.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVTaskSplitter.h"
#include "framework/model/ApplyToTrack.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVAmplifyEffect.h"

#include <bit>
#include <cmath>

namespace {

constexpr float silentLevel = 1.0e-10f;
constexpr Frame measuringFrames = 10'000;

/// Root mean squares over windows of two steps, one starting at every step.
class WindowedPower {
public:
    explicit WindowedPower(Frame step)
        : step_(std::max<Frame>(step, 1))
    {
    }

    void add(float sample)
    {
        const double square = double(sample) * sample;
        sums_[0] += square;
        sums_[1] += square;
        whole_ += square;
        ++seen_;
        if (++count_ < step_)
            return;
        loudest_ = std::max(loudest_, std::sqrt(sums_[turn_] / double(2 * step_)));
        sums_[turn_] = 0;
        turn_ ^= 1;
        count_ = 0;
        evaluated_ = true;
    }

    float level() const
    {
        // A stretch shorter than a step has no window: then the frames that are there are its measure.
        if (!evaluated_)
            return seen_ > 0 ? float(std::sqrt(whole_ / double(seen_))) : 0;
        return float(loudest_);
    }

private:
    Frame step_;
    double sums_[2] = {0, 0};
    double whole_ = 0;
    double loudest_ = 0;
    Frame count_ = 0;
    Frame seen_ = 0;
    int turn_ = 0;
    bool evaluated_ = false;
};

/// The largest magnitude, leaving out what is not a number, as comparing each sample would. Without
/// their signs floats order as their bits do, and the integer loop vectorises.
float peakOf(std::span<const float> samples)
{
    constexpr std::uint32_t infinity = 0x7F800000;
    std::uint32_t peak = 0;
    for (const float sample : samples) {
        const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(sample) & 0x7FFFFFFF;
        peak = std::max(peak, magnitude > infinity ? 0 : magnitude);
    }
    return std::bit_cast<float>(peak);
}

bool refused(const ZVTrack& track)
{
    return track.sound().quality().channels > 2;
}

} // namespace

ZVAmplifyTransformer::ZVAmplifyTransformer(std::vector<float> factors, SourcePtr source)
    : ZVAudioTransformer(std::move(source))
    , factors_(std::move(factors))
{
    setEffectName(localized("Amplify"));
}

void ZVAmplifyTransformer::transformData(AudioBlock block)
{
    for (int channel = 0; channel < block.channels(); ++channel) {
        const float factor = channel < std::ssize(factors_) ? factors_[channel] : 1;
        for (float& sample : block.channel(channel))
            sample *= factor;
    }
}

std::vector<float> measureLevels(const SoundData& sound, const ZVSoundSelection& range, LevelMeasure measure,
                                 ZVProcessing& task)
{
    const int channels = sound.quality().channels;
    std::vector<float> levels(channels);
    const auto finish = [&](const auto& level) {
        for (int channel = 0; channel < channels; ++channel)
            levels[channel] = std::max(level(channel), silentLevel);
        return levels;
    };
    // The summaries answer for whole fragments; only the ends of the range need their samples read.
    if (measure == LevelMeasure::Peak) {
        if (const auto peaks = sound.exactPeaks(range.start(), range.end())) {
            task.progress(1);
            return finish([&](int channel) { return float((*peaks)[channel]) / SoundSummary::fullScale; });
        }
    }

    ZVSoundReader reader(sound, range.start(), range.end());
    const RunningSource running(reader);
    std::vector<float> peaks(channels, 0);
    std::vector<WindowedPower> powers(channels, WindowedPower(Frame(sound.quality().rate / 1000 * 100)));

    AudioBuffer buffer(channels, measuringFrames);
    while (const Frame frames = reader.retrieveData(buffer.block())) {
        task.progress(reader.approximatePos());
        for (int channel = 0; channel < channels; ++channel) {
            const auto samples = buffer.block().first(frames).channel(channel);
            if (measure == LevelMeasure::Peak) {
                peaks[channel] = std::max(peaks[channel], peakOf(samples));
            } else {
                for (const float sample : samples)
                    powers[channel].add(sample);
            }
        }
    }
    return finish([&](int channel) {
        return measure == LevelMeasure::Peak ? peaks[channel] : powers[channel].level();
    });
}

std::vector<float> normalizingFactors(const std::vector<float>& levels, float target, bool independently)
{
    std::vector<float> factors;
    factors.reserve(levels.size());
    const float loudest = levels.empty() ? silentLevel : *std::ranges::max_element(levels);
    for (const float level : levels)
        factors.push_back(target / (independently ? level : loudest));
    return factors;
}

bool amplifyTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
                  ZVProcessing& task)
{
    if (refused(track))
        return false;
    const auto effect = std::make_shared<ZVAmplifyEffect>(ZVAmplifyEffect::Settings::from(settings),
                                                          effectRange(track, selection).length());
    effect->setEffectName(localized("Amplify"));
    task.startNextTask();
    applyToTrack(effect, track, selection, task);
    return true;
}

bool normalizeTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
                    ZVProcessing& task)
{
    if (refused(track))
        return false;
    const AccessGuard access = track.startExclusiveAccess(task);
    ZVTaskSplitter phases(task, 2);
    const auto measure =
        settings.value(measureKey).toInt() != 0 ? LevelMeasure::RootMeanSquare : LevelMeasure::Peak;
    const auto levels = measureLevels(track.sound().data(), effectRange(track, selection), measure, phases);

    const auto transformer = std::make_shared<ZVAmplifyTransformer>(
        normalizingFactors(levels, settings.value(ZVAmplifyEffect::Settings::levelKey, 1).toFloat(),
                           settings.value(independentKey).toBool()));
    transformer->setEffectName(localized("Normalize"));
    phases.startNextTask();
    applyToTrack(transformer, track, selection, phases);
    return true;
}

double levelShown(float level, int unit)
{
    return unit == 0 ? 20 * std::log10(double(level)) : double(level) * 100;
}

float levelStored(double shown, int unit)
{
    return float(unit == 0 ? std::pow(10.0, shown / 20) : shown / 100);
}

QString levelText(float level, int unit)
{
    return QString::asprintf(unit == 0 ? "%0.1f dB" : "%0.1f %%", levelShown(level, unit));
}
