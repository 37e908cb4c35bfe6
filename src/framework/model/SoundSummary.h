#pragma once

#include "platform/devices/AudioBlock.h"

/// The overview of a run of samples: each channel's peak for every 512 frames, with ever coarser
/// levels above, so that the peak of any range costs a few steps.
///
/// Its memory counts in the budget for sound in memory, beside the fragments'.
///
/// It does not lock. Within the capacity it was made with, points that are complete may be read while
/// later frames are written.
class SoundSummary {
public:
    using Peak = std::uint16_t;
    static constexpr Peak fullScale = 32768;
    static constexpr Frame framesPerPoint = 512;

    explicit SoundSummary(int channels, Frame capacity = 0);
    SoundSummary(const SoundSummary& other);
    SoundSummary(SoundSummary&& other) noexcept;
    SoundSummary& operator=(const SoundSummary& other);
    SoundSummary& operator=(SoundSummary&& other) noexcept;
    ~SoundSummary();

    /// The memory that the points of a summary of `frames` take.
    static qint64 bytesFor(int channels, Frame frames);

    /// Rounded up, and no more than full scale.
    static Peak peakOf(std::span<const float> samples);

    /// Raises the points that the block touches, growing if need be.
    void writeSummaryAt(Frame position, AudioBlock block);
    /// The same for interleaved 16-bit samples in the machine's order, whose magnitudes are their peaks.
    void writeSummaryAt(Frame position, std::span<const std::byte> frames);

    /// The peak of all points that the frames [from, to) touch; 0 beyond what was written.
    Peak peak(int channel, Frame from, Frame to) const;

private:
    void reserve(Frame frames);
    /// Counts the memory that its levels now take.
    void count();
    /// Raises the point of `position` and those above it.
    void raise(int channel, Frame position, Peak peak);

    /// The points of each channel in turn, each channel's levels from fine to coarse, one after the other:
    /// one block of memory for all, since a long sound has thousands of summaries.
    std::vector<Peak> points_;
    /// Where each level starts among a channel's points, and last where they end.
    std::vector<std::size_t> starts_;
    int channels_;
    Frame capacity_ = 0;
    /// What it has counted of its memory.
    qint64 counted_ = 0;
};
