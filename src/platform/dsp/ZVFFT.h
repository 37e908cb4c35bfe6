#pragma once

#include <memory>
#include <span>

/// The Fourier transform of N real samples, in place. Any thread may make one; one at a time uses it.
///
/// A spectrum is packed: the DC term, the Nyquist term, then the real and imaginary parts of the bins
/// 1 to N/2 - 1. It is 2/N times the plain transform, so a sine's bin holds its amplitude.
class ZVFFT {
public:
    /// N is 2 to this power.
    explicit ZVFFT(int logSize);
    ~ZVFFT();

    int size() const { return size_; }

    void fft(std::span<float> samples);
    /// Undoes `fft`.
    void ifft(std::span<float> spectrum);

private:
    struct Plans;

    int size_;
    std::unique_ptr<Plans> plans_;
};
