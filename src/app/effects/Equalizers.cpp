#include "app/effects/Equalizers.h"

#include "framework/core/Strings.h"

#include <QVariantMap>

#include <cmath>

namespace {

constexpr EqualizerLayout layouts[] = {{3, 120, 10}, {5, 64, 4}, {10, 40, 2}};

constexpr float corner50 = 50.05f;
constexpr float corner500 = 500.5f;
constexpr float corner2122 = 2122.05f;
constexpr float rollOff = 20.02f;
constexpr float atOneKilohertz = 9.897676177086296f;
constexpr float inverseAtOneKilohertz = 0.1010338166361776f;

float square(float value)
{
    return value * value;
}

float binFrequency(float rate, int bin)
{
    return rate * 0.5f * (float(bin) + 0.5f) / float(curveBins);
}

} // namespace

CCurveFilter::CCurveFilter(Frame overlap, QString name)
    : overlap_(overlap)
{
    curve_.fill(1);
    SetUndoName(name);
    SetName(std::move(name));
}

void CCurveFilter::SetFilter(const Curve& curve)
{
    const std::scoped_lock lock(mutex_);
    curve_ = curve;
}

void CCurveFilter::ProcessSpectra(AudioBlock spectra)
{
    const std::scoped_lock lock(mutex_);
    for (int channel = 0; channel < spectra.channels(); ++channel) {
        const auto spectrum = spectra.channel(channel);
        const auto half = std::ssize(spectrum) / 2;
        spectrum[0] *= curve_[0];
        spectrum[1] *= curve_[std::min<std::ptrdiff_t>(half, curveBins) - 1];
        for (std::ptrdiff_t bin = 1; bin < half; ++bin) {
            const float gain = curve_[std::min<std::ptrdiff_t>(bin, curveBins - 1)];
            spectrum[2 * bin] *= gain;
            spectrum[2 * bin + 1] *= gain;
        }
    }
}

EqualizerLayout EqualizerLayout::forBands(int bands)
{
    for (const EqualizerLayout& layout : layouts) {
        if (layout.bands == bands)
            return layout;
    }
    return layouts[0];
}

CEquPreset::CEquPreset(const EqualizerLayout& layout)
    : layout_(layout)
    , levels_(layout.bands, 0.0f)
{
}

void CEquPreset::SetValue(int band, float decibels)
{
    if (band >= 0 && band < std::ssize(levels_))
        levels_[band] = decibels;
}

float CEquPreset::GetFactorDB(float frequency) const
{
    const float position = std::log(frequency / layout_.lowest) / std::log(layout_.ratio);
    if (position <= 0)
        return levels_.front();
    if (position >= float(levels_.size() - 1))
        return levels_.back();
    const auto band = std::size_t(position);
    const float x = position - float(band);
    return levels_[band] + (levels_[band + 1] - levels_[band]) * (1 - std::cos(x * 3.14159265352f)) / 2;
}

Curve CEquPreset::CreateFilter(float rate) const
{
    Curve curve;
    for (int bin = 0; bin < curveBins; ++bin)
        curve[bin] = std::pow(10.0f, (GetFactorDB(binFrequency(rate, bin)) + gain_) / 20);
    return curve;
}

QString CEquPreset::bandKey(int band)
{
    return QString("band%1").arg(band);
}

CEquPreset CEquPreset::fromSettings(const EqualizerLayout& layout, const QVariantMap& settings)
{
    CEquPreset preset(layout);
    preset.SetGain(settings.value(preampKey).toFloat());
    for (int band = 0; band < layout.bands; ++band)
        preset.SetValue(band, settings.value(bandKey(band)).toFloat());
    return preset;
}

CEquFilter::CEquFilter()
    : CCurveFilter(256, localized("Equalizer"))
{
}

float RIAA(float f)
{
    return atOneKilohertz
           * std::sqrt((1 + square(f / corner500))
                       / ((1 + square(f / corner50)) * (1 + square(f / corner2122))));
}

float RIAAi(float f)
{
    return inverseAtOneKilohertz
           * std::sqrt((1 + square(f / corner50)) * (1 + square(f / corner2122))
                       / (1 + square(f / corner500)));
}

float RIAAE(float f)
{
    return atOneKilohertz
           * std::sqrt((1 + square(f / corner500)) * (1 - 1 / (1 + square(f / rollOff)))
                       / ((1 + square(f / corner50)) * (1 + square(f / corner2122))));
}

float RIAAEi(float f)
{
    return inverseAtOneKilohertz
           * std::sqrt((1 + square(f / corner50)) * (1 + square(f / corner2122))
                       / ((1 + square(f / corner500)) * (1 - 1 / (1 + square(f / rollOff)))));
}

CRIAAFilter::CRIAAFilter(double rate, CurveFunction curve, QString name)
    : CCurveFilter(1024, std::move(name))
{
    Curve gains;
    for (int bin = 0; bin < curveBins; ++bin)
        gains[bin] = curve(float((bin + 0.5) * rate / 4096));
    SetFilter(gains);
}

CLPPreset::CLPPreset(float lowBass, float bass, float high, QString name)
    : lowBass_(lowBass)
    , bass_(bass)
    , high_(high)
{
    SetName(std::move(name));
}

float CLPPreset::Curve(float f) const
{
    const float gain =
        std::sqrt((1 + square(bass_ / f)) / ((1 + square(f / lowBass_)) * (1 + square(high_ / f))));
    return riaa_ ? gain / RIAA(f) : gain;
}

::Curve CLPPreset::CreateFilter(float rate) const
{
    ::Curve curve;
    const float reference = Curve(1000);
    for (int bin = 0; bin < curveBins; ++bin)
        curve[bin] = Curve(binFrequency(rate, bin)) / reference;
    return curve;
}

CLPFilter::CLPFilter()
    : CCurveFilter(1024, localized("LP Filter"))
{
}
