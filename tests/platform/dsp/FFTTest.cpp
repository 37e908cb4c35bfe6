#include "platform/dsp/ZVFFT.h"
#include "support/Signals.h"
#include "support/Testing.h"

TEST(FFT, SpectrumIsPackedScaledAndInvertible)
{
    auto samples = sine(64, 5, 64, 0.5f);
    for (int index = 0; index < 64; ++index)
        samples[index] += 0.1f + (index % 2 ? -0.2f : 0.2f);

    Samples expected(64);
    expected[0] = 0.2f;
    expected[1] = 0.4f;
    expected[2 * 5 + 1] = -0.5f;

    ZVFFT transform(6);
    auto spectrum = samples;
    transform.fft(spectrum);
    EXPECT_LT(largestDifference(spectrum, expected), 1e-6);
    transform.ifft(spectrum);
    EXPECT_LT(largestDifference(spectrum, samples), 1e-6);
}
