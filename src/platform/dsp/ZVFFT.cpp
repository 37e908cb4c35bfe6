#include "platform/dsp/ZVFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <mutex>

namespace {

/// FFTW runs plans on any thread, but makes and destroys them on only one at a time.
std::mutex plannerMutex;

} // namespace

struct ZVFFT::Plans {
    explicit Plans(int size)
    {
        const std::scoped_lock lock(plannerMutex);
        samples = fftwf_alloc_real(size);
        bins = fftwf_alloc_real(size + 2);
        forward = fftwf_plan_dft_r2c_1d(size, samples, reinterpret_cast<fftwf_complex*>(bins), FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_c2r_1d(size, reinterpret_cast<fftwf_complex*>(bins), samples, FFTW_ESTIMATE);
    }

    ~Plans()
    {
        const std::scoped_lock lock(plannerMutex);
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(samples);
        fftwf_free(bins);
    }

    float* samples;
    /// Real and imaginary parts, from DC to Nyquist.
    float* bins;
    fftwf_plan forward;
    fftwf_plan inverse;
};

ZVFFT::ZVFFT(int logSize)
    : size_(1 << logSize)
    , plans_(std::make_unique<Plans>(size_))
{
}

ZVFFT::~ZVFFT() = default;

void ZVFFT::fft(std::span<float> samples)
{
    assert(std::ssize(samples) == size_);
    std::ranges::copy(samples, plans_->samples);
    fftwf_execute(plans_->forward);

    float* const bins = plans_->bins;
    bins[1] = bins[size_];
    std::transform(bins, bins + size_, samples.begin(),
                   [scale = 2 / float(size_)](float part) { return part * scale; });
}

void ZVFFT::ifft(std::span<float> spectrum)
{
    assert(std::ssize(spectrum) == size_);
    float* const bins = plans_->bins;
    std::ranges::transform(spectrum, bins, [](float part) { return part / 2; });
    bins[size_] = bins[1];
    bins[1] = bins[size_ + 1] = 0;

    fftwf_execute(plans_->inverse);
    std::copy_n(plans_->samples, size_, spectrum.begin());
}
