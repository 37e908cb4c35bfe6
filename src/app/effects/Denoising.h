#pragma once

#include "framework/pipeline/CStandardOverlapFilter.h"

#include <QVariantMap>

#include <array>
#include <mutex>

/// A power array: the power of bins 1 to 2047 of a spectrum of 4096 points, then that of its Nyquist bin.
inline constexpr int powerBins = 2048;
using PowerArray = std::array<float, powerBins>;

/// Each entry becomes the mean of those within `width` of it, as far as they exist.
void Smearout(PowerArray& powers, int width);

/// The window over which powers are measured.
const std::array<float, 4096>& analysisWindow();

/// The smoothing width that the setting `typeKey` asks for.
int denoisingWidth();

/// Noise, measured from a selection and then suppressed: one profile for the whole program. Any thread.
class NoiseProfile {
public:
    static NoiseProfile& shared();

    PowerArray get() const;
    void set(const PowerArray& powers);
    /// Whether the last measurement measured anything.
    bool measured() const;
    void setMeasured(bool measured);

private:
    mutable std::mutex mutex_;
    PowerArray powers_{};
    bool measured_ = false;
};

/// A fixed gain for each bin of blocks of 2 × `gains` frames. The gains are set before it filters.
class CBasicFilter final : public CStandardFFTFilter {
public:
    CBasicFilter(int logGains, Frame overlap);

    int FFTLogSize() const override { return logGains_ + 1; }
    Frame OverlapSize() const override { return overlap_; }
    void SetFilter(std::vector<float> gains, bool zeroDC);

private:
    void ProcessSpectra(AudioBlock spectra) override;

    const int logGains_;
    const Frame overlap_;
    std::vector<float> gains_;
    bool zeroDC_ = false;
};

/// Takes each block's mean away.
class CLowFilter final : public CStandardOverlapFilter {
public:
    CLowFilter();

    int FFTLogSize() const override { return 12; }
    Frame OverlapSize() const override { return 2048; }

private:
    void ProcessOverlapBuffer(AudioBlock block) override;
};

/// The base of the spectral subtraction filters, whose profile may change while they run. The sensitivity
/// and the smoothing come from the settings.
class CWienerBase : public CStandardOverlapFilter {
public:
    explicit CWienerBase(const PowerArray& profile);

    /// Any thread.
    void SetNoiseProfile(const PowerArray& profile);

protected:
    /// Smooths the powers and turns them into the gains that leave the sound above the profile.
    void gainsFrom(PowerArray& powers);

private:
    std::mutex mutex_;
    PowerArray profile_;
    float sensitivity_;
    int width_;
};

/// One set of gains for all channels, from their summed power, on blocks of 4096 frames.
class CWienerFilter final : public CWienerBase {
public:
    using CWienerBase::CWienerBase;

    int FFTLogSize() const override { return 12; }
    Frame OverlapSize() const override { return 1024; }

private:
    void ProcessOverlapBuffer(AudioBlock block) override;

    ZVFFT transform_{12};
    std::vector<float> windowed_;
    PowerArray powers_;
};

/// Gains for each channel from the mean power of three segments, on blocks of 8192 frames.
class CNewWienerFilter final : public CWienerBase {
public:
    using CWienerBase::CWienerBase;

    int FFTLogSize() const override { return 13; }
    Frame OverlapSize() const override { return 2048; }

private:
    void ProcessOverlapBuffer(AudioBlock block) override;

    ZVFFT segmentTransform_{12};
    ZVFFT blockTransform_{13};
    std::vector<float> windowed_;
    PowerArray powers_;
};

/// Measures the power of the noise in blocks of 4096 frames into the shared profile, which it clears when
/// it is made, and leaves the sound alone.
class CConstructFilter final : public CStandardProcessFilter {
public:
    explicit CConstructFilter(int width);
    ~CConstructFilter() override;

    Frame MaximalBufferSize() const override { return 4096; }
    Frame MinimalBufferSize() const override { return 4096; }
    bool ProducesOutput() const override { return false; }
    /// Finishes the measurement when switched off.
    void SetProcessing(bool on);

private:
    void ProcessBuffer(AudioBlock block) override;

    const int width_;
    std::int64_t blocks_ = 0;
    bool processing_ = false;
    std::vector<double> sums_;
    ZVFFT transform_{12};
    std::vector<float> windowed_;
};

// The keys of the frequency band's settings, all in Hz, and of the white noise's level in dB.
inline constexpr auto bandStartKey = "leftfreq";
inline constexpr auto bandEndKey = "rightfreq";
inline constexpr auto bandTransitionKey = "width";
inline constexpr auto noiseLevelKey = "value";

/// The stop band from `bandStartKey` to `bandEndKey` with half-cosine sides `bandTransitionKey` wide.
std::shared_ptr<CBasicFilter> frequencyBandFilter(const QVariantMap& settings, float rate);
/// White noise at the level `noiseLevelKey`, as a profile.
PowerArray whiteNoiseProfile(const QVariantMap& settings);
/// The filter that the setting `algorithmKey` asks for, over a profile.
std::shared_ptr<CWienerBase> wienerFilter(const PowerArray& profile);
