#include "framework/pipeline/CStandardOverlapFilter.h"

#include "framework/pipeline/ZVFadingsEffect.h"

namespace {

/// Continues the first `known` samples by running through them back and forth.
void extendByMirroring(std::span<float> samples, Frame known)
{
    while (known < std::ssize(samples)) {
        const Frame count = std::min(known, std::ssize(samples) - known);
        std::ranges::reverse_copy(samples.subspan(known - count, count), samples.begin() + known);
        known += count;
    }
}

} // namespace

AudioBlock CStandardOverlapFilter::nextBlock(ZVAudioSource& input, bool bypass)
{
    if (!begun_)
        begin(input.format().channelsPerFrame);

    const auto window = window_.block();
    const Frame overlap = std::ssize(fadeIn_);
    const Frame hop = window.frames() - overlap;
    for (;;) {
        filled_ += fillBlock(input, window.from(filled_));
        const Frame leadIn = firstBlock_ ? overlap : 0;
        if (filled_ == leadIn || (filled_ < window.frames() && input.starved()))
            return {};

        mirrorEnds();
        const auto output = processWindow(bypass).first(std::min(filled_, hop)).from(leadIn);
        window.copyFrom(window.from(hop));
        filled_ = std::max<Frame>(filled_ - hop, 0);
        firstBlock_ = false;
        if (output.frames() > 0)
            return output;
    }
}

void CStandardOverlapFilter::begin(int channels)
{
    const Frame size = Frame(1) << FFTLogSize();
    const Frame overlap = std::clamp<Frame>(OverlapSize(), 0, size / 2);
    window_.reshape(channels, size);
    processed_.reshape(channels, size);
    previousTail_.reshape(channels, overlap).clear();

    fadeIn_.resize(overlap);
    for (Frame frame = 0; frame < overlap; ++frame)
        fadeIn_[frame] = float(fadeCurve(FadeType::Smooth, (double(frame) + 0.5) / double(overlap)));

    // The first block starts ahead of the sound, because the edges of a block are its least faithful part.
    filled_ = overlap;
    firstBlock_ = true;
    begun_ = true;
}

void CStandardOverlapFilter::mirrorEnds()
{
    const auto window = window_.block();
    const Frame overlap = std::ssize(fadeIn_);
    for (int channel = 0; channel < window.channels(); ++channel) {
        const auto samples = window.channel(channel);
        if (firstBlock_) {
            extendByMirroring(samples.subspan(overlap), filled_ - overlap);
            std::ranges::reverse_copy(samples.subspan(overlap, overlap), samples.begin());
        } else {
            extendByMirroring(samples, std::max(filled_, overlap));
        }
    }
}

AudioBlock CStandardOverlapFilter::processWindow(bool bypass)
{
    const auto block = processed_.block();
    block.copyFrom(window_.block());
    if (!bypass)
        ProcessOverlapBuffer(block);

    const auto tail = previousTail_.block();
    for (int channel = 0; channel < block.channels(); ++channel) {
        const auto earlier = tail.channel(channel);
        const auto samples = block.channel(channel);
        for (Frame frame = 0; frame < tail.frames(); ++frame)
            samples[frame] = earlier[frame] + (samples[frame] - earlier[frame]) * fadeIn_[frame];
    }
    tail.copyFrom(block.from(block.frames() - tail.frames()));
    return block;
}

void CStandardFFTFilter::ProcessOverlapBuffer(AudioBlock block)
{
    if (!transform_)
        transform_.emplace(FFTLogSize());

    for (int channel = 0; channel < block.channels(); ++channel)
        transform_->fft(block.channel(channel));
    ProcessSpectra(block);
    for (int channel = 0; channel < block.channels(); ++channel)
        transform_->ifft(block.channel(channel));
}
