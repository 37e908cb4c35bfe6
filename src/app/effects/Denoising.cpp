#include "app/effects/Denoising.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

#include <cmath>
#include <numbers>

namespace {

constexpr auto typeKey = "ZVDenoisingType";
constexpr auto algorithmKey = "ZVDenoisingAlgorithm";

constexpr Frame segmentFrames = 4096;

/// Adds the power array of a spectrum of 4096 points, scaled.
void addPowers(std::span<const float> spectrum, PowerArray& powers, float scale = 1)
{
    for (int bin = 1; bin < powerBins; ++bin)
        powers[bin - 1] +=
            scale * (spectrum[2 * bin] * spectrum[2 * bin] + spectrum[2 * bin + 1] * spectrum[2 * bin + 1]);
    powers[powerBins - 1] += scale * spectrum[1] * spectrum[1];
}

void applyWindow(std::span<const float> samples, std::vector<float>& windowed)
{
    const auto& window = analysisWindow();
    windowed.resize(segmentFrames);
    std::ranges::transform(samples.first(segmentFrames), window, windowed.begin(), std::multiplies());
}

} // namespace

void Smearout(PowerArray& powers, int width)
{
    if (width <= 0)
        return;
    std::array<double, powerBins + 1> running{};
    for (int entry = 0; entry < powerBins; ++entry)
        running[entry + 1] = running[entry] + powers[entry];
    for (int entry = 0; entry < powerBins; ++entry) {
        const int first = std::max(0, entry - width);
        const int last = std::min(powerBins - 1, entry + width);
        powers[entry] = float((running[last + 1] - running[first]) / (last - first + 1));
    }
}

const std::array<float, 4096>& analysisWindow()
{
    static const auto window = [] {
        std::array<float, 4096> values;
        for (std::size_t index = 0; index < values.size(); ++index)
            values[index] = float(0.5 - 0.5 * std::cos(6.2831853072 * double(index) / 4096));
        return values;
    }();
    return window;
}

int denoisingWidth()
{
    return defaults().intForKey(typeKey) == 0 ? 5 : 40;
}

NoiseProfile& NoiseProfile::shared()
{
    static NoiseProfile profile;
    return profile;
}

PowerArray NoiseProfile::get() const
{
    const std::scoped_lock lock(mutex_);
    return powers_;
}

void NoiseProfile::set(const PowerArray& powers)
{
    const std::scoped_lock lock(mutex_);
    powers_ = powers;
}

bool NoiseProfile::measured() const
{
    const std::scoped_lock lock(mutex_);
    return measured_;
}

void NoiseProfile::setMeasured(bool measured)
{
    const std::scoped_lock lock(mutex_);
    measured_ = measured;
}

CBasicFilter::CBasicFilter(int logGains, Frame overlap)
    : logGains_(logGains)
    , overlap_(overlap)
    , gains_(std::size_t(1) << logGains, 1.0f)
{
}

void CBasicFilter::SetFilter(std::vector<float> gains, bool zeroDC)
{
    gains.resize(gains_.size(), 1.0f);
    gains_ = std::move(gains);
    zeroDC_ = zeroDC;
}

void CBasicFilter::ProcessSpectra(AudioBlock spectra)
{
    for (int channel = 0; channel < spectra.channels(); ++channel) {
        const auto spectrum = spectra.channel(channel);
        if (zeroDC_)
            spectrum[0] = 0;
        // The Nyquist term belongs to the top of the gains.
        spectrum[1] *= gains_.back();
        for (std::size_t bin = 1; bin < gains_.size(); ++bin) {
            spectrum[2 * bin] *= gains_[bin];
            spectrum[2 * bin + 1] *= gains_[bin];
        }
    }
}

CLowFilter::CLowFilter()
{
    SetName(localized("Suppress DC Offset"));
    SetUndoName(localized("Suppress DC Offset"));
}

void CLowFilter::ProcessOverlapBuffer(AudioBlock block)
{
    for (int channel = 0; channel < block.channels(); ++channel) {
        const auto samples = block.channel(channel);
        double sum = 0;
        for (const float sample : samples)
            sum += sample;
        const auto mean = float(sum / double(samples.size()));
        for (float& sample : samples)
            sample -= mean;
    }
}

CWienerBase::CWienerBase(const PowerArray& profile)
    : profile_(profile)
    , sensitivity_(float(defaults().floatForKey(setting::denoisingSensitivity) / 100 + 1))
    , width_(denoisingWidth())
{
    SetName(localized("Denoising"));
    SetUndoName(localized("Denoising"));
}

void CWienerBase::SetNoiseProfile(const PowerArray& profile)
{
    const std::scoped_lock lock(mutex_);
    profile_ = profile;
}

void CWienerBase::gainsFrom(PowerArray& powers)
{
    Smearout(powers, width_);
    const std::scoped_lock lock(mutex_);
    for (int entry = 0; entry < powerBins; ++entry) {
        const double power = powers[entry];
        powers[entry] =
            power > 1e-16 ? float(std::max(0.0, (power - sensitivity_ * profile_[entry]) / power)) : 1;
    }
}

void CWienerFilter::ProcessOverlapBuffer(AudioBlock block)
{
    powers_.fill(0);
    for (int channel = 0; channel < block.channels(); ++channel) {
        applyWindow(block.channel(channel), windowed_);
        transform_.fft(windowed_);
        addPowers(windowed_, powers_);
    }
    gainsFrom(powers_);
    for (int channel = 0; channel < block.channels(); ++channel) {
        const auto spectrum = block.channel(channel);
        transform_.fft(spectrum);
        spectrum[1] *= powers_[powerBins - 1];
        for (int bin = 1; bin < powerBins; ++bin) {
            spectrum[2 * bin] *= powers_[bin - 1];
            spectrum[2 * bin + 1] *= powers_[bin - 1];
        }
        transform_.ifft(spectrum);
    }
}

void CNewWienerFilter::ProcessOverlapBuffer(AudioBlock block)
{
    // Every channel is filtered on its own, however many there are.
    for (int channel = 0; channel < block.channels(); ++channel) {
        const auto samples = block.channel(channel);
        powers_.fill(0);
        for (const Frame segment : {0, 2048, 4096}) {
            applyWindow(samples.subspan(segment), windowed_);
            segmentTransform_.fft(windowed_);
            addPowers(windowed_, powers_, 1.0f / 3);
        }
        blockTransform_.fft(samples);
        gainsFrom(powers_);
        const PowerArray& gains = powers_;

        const auto scaleBin = [&](int bin, float gain) {
            samples[2 * bin] *= gain;
            samples[2 * bin + 1] *= gain;
        };
        scaleBin(1, (1 + gains[0]) / 2);
        for (int m = 1; m < powerBins; ++m) {
            scaleBin(2 * m, gains[m - 1]);
            scaleBin(2 * m + 1, (gains[m - 1] + gains[m]) / 2);
        }
        samples[1] *= gains[powerBins - 1];
        blockTransform_.ifft(samples);
    }
}

CConstructFilter::CConstructFilter(int width)
    : width_(width)
{
    SetName(localized("Sample Noise"));
    SetUndoName(localized("Sample Noise"));
    SetProcessing(true);
}

CConstructFilter::~CConstructFilter()
{
    SetProcessing(false);
}

void CConstructFilter::SetProcessing(bool on)
{
    if (on == processing_)
        return;
    processing_ = on;
    NoiseProfile& profile = NoiseProfile::shared();
    if (on) {
        blocks_ = 0;
        sums_.assign(powerBins, 0);
        profile.set({});
        return;
    }
    profile.setMeasured(blocks_ > 0);
    if (blocks_ == 0)
        return;
    PowerArray powers;
    std::ranges::transform(sums_, powers.begin(), [](double sum) { return float(sum); });
    Smearout(powers, width_);
    for (float& power : powers)
        power /= float(blocks_);
    profile.set(powers);
}

void CConstructFilter::ProcessBuffer(AudioBlock block)
{
    if (!processing_)
        return;
    ++blocks_;
    for (int channel = 0; channel < block.channels(); ++channel) {
        applyWindow(block.channel(channel), windowed_);
        transform_.fft(windowed_);
        PowerArray powers{};
        addPowers(windowed_, powers);
        for (int entry = 0; entry < powerBins; ++entry)
            sums_[entry] += powers[entry];
    }
}

std::shared_ptr<CBasicFilter> frequencyBandFilter(const QVariantMap& settings, float rate)
{
    const double left = settings.value(bandStartKey, 45.0).toDouble();
    const double right = settings.value(bandEndKey, 65.0).toDouble();
    const double width = settings.value(bandTransitionKey, 5.0).toDouble();
    constexpr double pi = 3.14159265358979;

    auto filter = std::make_shared<CBasicFilter>(12, 2048);
    std::vector<float> gains(4096);
    for (std::size_t index = 0; index < gains.size(); ++index) {
        const double f = (double(index) + 0.5) * double(rate / 2) / 4096;
        double gain = f >= left && f <= right ? 0 : 1;
        if (f > right && f <= right + width)
            gain = 0.5 - 0.5 * std::cos((f - right) * pi / width);
        if (f >= left - width && f < left)
            gain = 0.5 - 0.5 * std::cos((left - f) * pi / width);
        gains[index] = float(gain);
    }
    filter->SetName(localized("Suppress Frequency Band"));
    filter->SetUndoName(localized("Suppress Frequency Band"));
    filter->SetFilter(std::move(gains), false);
    return filter;
}

PowerArray whiteNoiseProfile(const QVariantMap& settings)
{
    const double level = settings.value(noiseLevelKey, -45.0).toDouble();
    PowerArray profile;
    profile.fill(float(std::exp((level + 26.8) * 2.302585092994046 / 10) * 1e-6));
    return profile;
}

std::shared_ptr<CWienerBase> wienerFilter(const PowerArray& profile)
{
    if (defaults().intForKey(algorithmKey) == 1)
        return std::make_shared<CWienerFilter>(profile);
    return std::make_shared<CNewWienerFilter>(profile);
}
