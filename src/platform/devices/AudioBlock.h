#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

/// A position in a sound, or a count of frames.
using Frame = std::int64_t;

/// A view of float samples, one plane to a channel; full scale is -1 to 1. Cheap to copy; owns nothing.
class AudioBlock {
public:
    AudioBlock() = default;
    /// `stride` is the distance in samples from one plane's start to the next.
    AudioBlock(float* samples, int channels, Frame frames, Frame stride)
        : samples_(samples)
        , channels_(channels)
        , frames_(frames)
        , stride_(stride)
    {
    }

    int channels() const { return channels_; }
    Frame frames() const { return frames_; }

    std::span<float> channel(int index) const
    {
        assert(index >= 0 && index < channels_);
        return {samples_ + index * stride_, std::size_t(frames_)};
    }

    AudioBlock slice(Frame start, Frame frames) const
    {
        assert(start >= 0 && frames >= 0 && start + frames <= frames_);
        return {samples_ + start, channels_, frames, stride_};
    }
    AudioBlock first(Frame frames) const { return slice(0, frames); }
    AudioBlock from(Frame start) const { return slice(start, frames_ - start); }

    AudioBlock channelRange(int firstChannel, int count) const
    {
        assert(firstChannel >= 0 && firstChannel + count <= channels_);
        return {samples_ + firstChannel * stride_, count, frames_, stride_};
    }

    void clear() const
    {
        for (int index = 0; index < channels_; ++index)
            std::ranges::fill(channel(index), 0.0f);
    }

    /// Overwrites the start of this block with the whole of another that has as many channels.
    void copyFrom(AudioBlock other) const
    {
        assert(other.channels_ == channels_ && other.frames_ <= frames_);
        for (int index = 0; index < channels_; ++index)
            std::ranges::copy(other.channel(index), channel(index).begin());
    }

private:
    float* samples_ = nullptr;
    int channels_ = 0;
    Frame frames_ = 0;
    Frame stride_ = 0;
};

/// The storage behind an `AudioBlock`. Silent when made.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(int channels, Frame frames) { reshape(channels, frames); }

    /// For scratch space: allocates only to grow, and the contents are then meaningless.
    AudioBlock reshape(int channels, Frame frames)
    {
        samples_.resize(std::max(samples_.size(), std::size_t(channels * frames)));
        channels_ = channels;
        frames_ = frames;
        return block();
    }

    AudioBlock block() { return {samples_.data(), channels_, frames_, frames_}; }

private:
    std::vector<float> samples_;
    int channels_ = 0;
    Frame frames_ = 0;
};
