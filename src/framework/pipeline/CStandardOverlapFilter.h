#pragma once

#include "framework/pipeline/CGenericFilter.h"
#include "platform/dsp/ZVFFT.h"

#include <optional>

/// A filter that takes the sound in overlapping blocks, which are cross-faded afterwards. Beyond its ends
/// the sound is mirrored, so that the filter meets no step there.
class CStandardOverlapFilter : public CGenericFilter {
public:
    void SyncPos() final { begun_ = false; }
    AudioBlock nextBlock(ZVAudioSource& input, bool bypass) final;

    /// A block has 2 to this power frames.
    virtual int FFTLogSize() const = 0;
    /// At most half a block.
    virtual Frame OverlapSize() const = 0;

private:
    virtual void ProcessOverlapBuffer(AudioBlock block) = 0;

    void begin(int channels);
    void mirrorEnds();
    AudioBlock processWindow(bool bypass);

    /// The input of the next block, of which `filled_` frames lie before the end of the sound.
    AudioBuffer window_;
    Frame filled_ = 0;
    AudioBuffer processed_;
    AudioBuffer previousTail_;
    std::vector<float> fadeIn_;
    bool begun_ = false;
    bool firstBlock_ = true;
};

/// A filter that works on each block's spectra, which are packed as `ZVFFT` tells.
class CStandardFFTFilter : public CStandardOverlapFilter {
private:
    virtual void ProcessSpectra(AudioBlock spectra) = 0;

    void ProcessOverlapBuffer(AudioBlock block) final;

    std::optional<ZVFFT> transform_;
};
