#pragma once

#include "framework/pipeline/CPreset.h"
#include "framework/pipeline/CStandardOverlapFilter.h"

#include <array>
#include <mutex>

/// The bins of the curves of the filters here: those of blocks of 4096 frames.
inline constexpr int curveBins = 2048;
using Curve = std::array<float, curveBins>;

/// Multiplies each block's spectrum by a gain for each bin. The curve may be replaced while it filters.
class CCurveFilter : public CStandardFFTFilter {
public:
    explicit CCurveFilter(Frame overlap, QString name);

    /// Any thread.
    void SetFilter(const Curve& curve);

    int FFTLogSize() const final { return 12; }
    Frame OverlapSize() const final { return overlap_; }

private:
    void ProcessSpectra(AudioBlock spectra) final;

    const Frame overlap_;
    std::mutex mutex_;
    Curve curve_;
};

/// The band layouts of the graphic equaliser: 3, 5 and 10 bands.
struct EqualizerLayout {
    int bands;
    float lowest;
    float ratio;

    /// The 3-band layout for a count that has none.
    static EqualizerLayout forBands(int bands);
};

/// The levels of a graphic equaliser, in decibels, between which it rises along half a cosine.
class CEquPreset final : public CPreset {
public:
    explicit CEquPreset(const EqualizerLayout& layout);

    void SetGain(float decibels) { gain_ = decibels; }
    /// Ignored for a band that does not exist.
    void SetValue(int band, float decibels);

    float GetFactorDB(float frequency) const;
    /// The linear gain at the centre of each bin, preamp included.
    Curve CreateFilter(float rate) const;

    // The keys of its settings: the preamp and each band's gain, in dB.
    static constexpr auto preampKey = "preamp";
    static QString bandKey(int band);

    /// With the stored settings `preampKey` and `bandKey` 0 onwards.
    static CEquPreset fromSettings(const EqualizerLayout& layout, const QVariantMap& settings);

private:
    EqualizerLayout layout_;
    float gain_ = 0;
    std::vector<float> levels_;
};

/// The graphic equaliser, which overlaps its blocks by 256 frames.
class CEquFilter final : public CCurveFilter {
public:
    CEquFilter();
};

// The gains of the RIAA curve at a frequency in Hz: playback, its inverse, and both with the further
// roll-off below 20 Hz. Playback is 1 at 1 kHz.
float RIAA(float frequency);
float RIAAi(float frequency);
float RIAAE(float frequency);
float RIAAEi(float frequency);

using CurveFunction = float (*)(float);
/// Playback, recording, and the same with the roll-off: the order of the menu.
inline constexpr std::array<CurveFunction, 4> riaaCurves{RIAA, RIAAi, RIAAE, RIAAEi};

/// A fixed curve sampled at the centres of the bins.
class CRIAAFilter final : public CCurveFilter {
public:
    CRIAAFilter(double rate, CurveFunction curve, QString name);
};

/// The playback curve of a record from three corners, less the RIAA curve unless asked not to.
class CLPPreset final : public CPreset {
public:
    CLPPreset(float lowBass, float bass, float high, QString name);

    void SetRIAA(bool undoRIAA) { riaa_ = undoRIAA; }
    float Curve(float frequency) const;
    /// Scaled so that 1 kHz stays as it is.
    ::Curve CreateFilter(float rate) const;

private:
    float lowBass_;
    float bass_;
    float high_;
    bool riaa_ = true;
};

class CLPFilter final : public CCurveFilter {
public:
    CLPFilter();
};
