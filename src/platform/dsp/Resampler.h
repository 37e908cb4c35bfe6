#pragma once

#include "platform/devices/AudioBlock.h"

#include <memory>

struct soxr;

/// Changes the sample rate of a stream, without shifting it in time. Allocates as it goes, so it is not
/// for an audio callback. Failures throw `std::runtime_error`.
class Resampler {
public:
    enum class Mode {
        /// For what is kept. n frames become exactly round(n * outputRate / inputRate).
        VeryHighQuality,
        /// The same length, about twice as fast, and good for 20 bits.
        HighQuality,
        /// Allows `setRates`.
        VariableRate,
    };

    /// How many times faster or slower than its input a variable rate can run.
    static constexpr double maximalSpeed = 64;

    Resampler(int channels, double inputRate, double outputRate, Mode mode = Mode::VeryHighQuality);

    Mode mode() const { return mode_; }

    /// Glides to another ratio over some frames of output. Only with `Mode::VariableRate`.
    void setRates(double inputRate, double outputRate, Frame glideFrames = 0);

    /// Takes the whole block.
    void push(AudioBlock input);
    /// Ends the input, so that `pull` gives the tail too.
    void finish() { finished_ = true; }
    bool finished() const { return finished_; }

    /// Returns the frames filled: none when more input is needed, or all has been given.
    Frame pull(AudioBlock output);

    /// How far, in frames of output, what it gives lags behind what it has taken.
    double delayFrames() const;

private:
    Frame process(Frame inputFrames, Frame outputFrames);
    void pointAt(AudioBlock block);

    Mode mode_;
    std::unique_ptr<soxr, void (*)(soxr*)> engine_;
    std::vector<float*> planes_;
    bool finished_ = false;
};
