#include "framework/model/SoundSummary.h"

#include "framework/model/ZVDataFragment.h"
#include "framework/model/ZVSoundSelection.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

/// The points of one level that make a point of the next.
constexpr std::size_t fanOut = 16;

std::size_t pointsFor(Frame frames)
{
    // Without passing the largest length, which a header may claim.
    return std::size_t(frames / SoundSummary::framesPerPoint + (frames % SoundSummary::framesPerPoint != 0));
}

/// Where each level of a summary of `frames` starts among a channel's points, and last where they end.
std::vector<std::size_t> levelStarts(Frame frames)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t size = pointsFor(frames);; size = (size + fanOut - 1) / fanOut) {
        starts.push_back(starts.back() + size);
        if (size <= fanOut)
            return starts;
    }
}

SoundSummary::Peak highest(const SoundSummary::Peak* level, std::size_t first, std::size_t end)
{
    SoundSummary::Peak peak = 0;
    for (std::size_t index = first; index < end; ++index)
        peak = std::max(peak, level[index]);
    return peak;
}

} // namespace

SoundSummary::SoundSummary(int channels, Frame capacity)
    : starts_{0, 0}
    , channels_(channels)
{
    reserve(capacity);
}

SoundSummary::SoundSummary(const SoundSummary& other)
    : points_(other.points_)
    , starts_(other.starts_)
    , channels_(other.channels_)
    , capacity_(other.capacity_)
{
    count();
}

SoundSummary::SoundSummary(SoundSummary&& other) noexcept
    : points_(std::move(other.points_))
    , starts_(std::exchange(other.starts_, {0, 0}))
    , channels_(other.channels_)
    , capacity_(std::exchange(other.capacity_, 0))
    , counted_(std::exchange(other.counted_, 0))
{
}

SoundSummary& SoundSummary::operator=(const SoundSummary& other)
{
    if (this != &other) {
        points_ = other.points_;
        starts_ = other.starts_;
        channels_ = other.channels_;
        capacity_ = other.capacity_;
        count();
    }
    return *this;
}

SoundSummary& SoundSummary::operator=(SoundSummary&& other) noexcept
{
    if (this != &other) {
        ZVDataFragmentManager::countBeside(-std::exchange(counted_, 0));
        points_ = std::move(other.points_);
        starts_ = std::exchange(other.starts_, {0, 0});
        channels_ = other.channels_;
        capacity_ = std::exchange(other.capacity_, 0);
        counted_ = std::exchange(other.counted_, 0);
    }
    return *this;
}

SoundSummary::~SoundSummary()
{
    ZVDataFragmentManager::countBeside(-counted_);
}

qint64 SoundSummary::bytesFor(int channels, Frame frames)
{
    const auto points = qint64(levelStarts(std::max<Frame>(frames, 0)).back());
    const qint64 perPoint = channels * qint64(sizeof(Peak));
    return perPoint > 0 && points > std::numeric_limits<qint64>::max() / perPoint
               ? std::numeric_limits<qint64>::max()
               : points * perPoint;
}

void SoundSummary::count()
{
    const auto bytes = qint64(points_.capacity() * sizeof(Peak));
    ZVDataFragmentManager::countBeside(bytes - std::exchange(counted_, bytes));
}

SoundSummary::Peak SoundSummary::peakOf(std::span<const float> samples)
{
    // Without their signs floats order as their bits do, and the integer loop vectorises.
    std::int32_t magnitude = 0;
    for (const float sample : samples)
        magnitude = std::max(magnitude, std::bit_cast<std::int32_t>(sample) & 0x7FFFFFFF);
    magnitude = std::min(magnitude, std::bit_cast<std::int32_t>(1.0f));
    return Peak(std::ceil(std::bit_cast<float>(magnitude) * fullScale));
}

void SoundSummary::reserve(Frame frames)
{
    // The points so far keep their places in their levels; the levels that are new take theirs from the
    // level below.
    std::vector<std::size_t> starts = levelStarts(frames);
    std::vector<Peak> points(starts.back() * std::size_t(channels_));
    for (std::size_t channel = 0; channel < std::size_t(channels_); ++channel) {
        const Peak* from = points_.data() + channel * starts_.back();
        Peak* to = points.data() + channel * starts.back();
        for (std::size_t level = 0; level + 1 < starts.size(); ++level) {
            if (level + 1 < starts_.size()) {
                std::copy(from + starts_[level], from + starts_[level + 1], to + starts[level]);
                continue;
            }
            for (std::size_t point = starts[level - 1]; point < starts[level]; ++point) {
                Peak& coarse = to[starts[level] + (point - starts[level - 1]) / fanOut];
                coarse = std::max(coarse, to[point]);
            }
        }
    }
    points_ = std::move(points);
    starts_ = std::move(starts);
    capacity_ = frames;
    count();
}

void SoundSummary::writeSummaryAt(Frame position, AudioBlock block)
{
    if (const Frame end = position + block.frames(); end > capacity_)
        reserve(std::max(end, 2 * capacity_));

    while (block.frames() > 0) {
        const AudioBlock part =
            block.first(std::min(block.frames(), framesPerPoint - position % framesPerPoint));
        for (int channel = 0; channel < block.channels(); ++channel)
            raise(channel, position, peakOf(part.channel(channel)));
        position += part.frames();
        block = block.from(part.frames());
    }
}

void SoundSummary::writeSummaryAt(Frame position, std::span<const std::byte> frames)
{
    const int channels = channels_;
    const auto magnitudeAt = [&](Frame index) {
        std::int16_t sample = 0;
        std::memcpy(&sample, frames.data() + 2 * index, 2);
        return std::abs(int(sample));
    };
    Frame count = std::ssize(frames) / 2 / channels;
    if (const Frame end = position + count; end > capacity_)
        reserve(std::max(end, 2 * capacity_));

    // Eight running extremes, each of one channel's samples when the channels divide them, in loops that
    // vectorise; the most negative sample has the largest magnitude, one more than the most positive can.
    // Eight fill a register of every processor, so that they stay in it; more went through memory.
    constexpr int lanes = 8;
    const bool inLanes = lanes % channels == 0;
    for (Frame first = 0; count > 0;) {
        const Frame part = std::min(count, framesPerPoint - position % framesPerPoint);
        const Frame end = (first + part) * channels;
        if (inLanes) {
            std::array<std::int16_t, lanes> highest{};
            std::array<std::int16_t, lanes> lowest{};
            Frame sample = first * channels;
            for (; sample + lanes <= end; sample += lanes) {
                std::array<std::int16_t, lanes> samples;
                std::memcpy(samples.data(), frames.data() + 2 * sample, sizeof samples);
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    highest[lane] = std::max(highest[lane], samples[lane]);
                    lowest[lane] = std::min(lowest[lane], samples[lane]);
                }
            }
            std::array<int, lanes> peaks{};
            for (std::size_t lane = 0; lane < lanes; ++lane)
                peaks[lane] = std::max(int(highest[lane]), -int(lowest[lane]));
            for (; sample < end; ++sample) {
                const auto lane = std::size_t(sample % channels);
                peaks[lane] = std::max(peaks[lane], magnitudeAt(sample));
            }
            for (int channel = 0; channel < channels; ++channel) {
                int peak = 0;
                for (int lane = channel; lane < lanes; lane += channels)
                    peak = std::max(peak, peaks[std::size_t(lane)]);
                raise(channel, position, Peak(peak));
            }
        } else {
            for (int channel = 0; channel < channels; ++channel) {
                int peak = 0;
                for (Frame sample = first * channels + channel; sample < end; sample += channels)
                    peak = std::max(peak, magnitudeAt(sample));
                raise(channel, position, Peak(peak));
            }
        }
        position += part;
        first += part;
        count -= part;
    }
}

void SoundSummary::raise(int channel, Frame position, Peak peak)
{
    auto point = std::size_t(position / framesPerPoint);
    Peak* points = points_.data() + std::size_t(channel) * starts_.back();
    for (std::size_t level = 0; level + 1 < starts_.size(); ++level) {
        Peak& at = points[starts_[level] + point];
        at = std::max(at, peak);
        point /= fanOut;
    }
}

SoundSummary::Peak SoundSummary::peak(int channel, Frame from, Frame to) const
{
    const auto range = ZVSoundSelection(from, std::max(from, to)).clampedTo(capacity_);
    if (range.isEmpty())
        return 0;

    const Peak* points = points_.data() + std::size_t(channel) * starts_.back();
    auto first = std::size_t(range.start() / framesPerPoint);
    std::size_t end = pointsFor(range.end());
    Peak peak = 0;
    for (std::size_t index = 0;; ++index) {
        const Peak* level = points + starts_[index];
        const std::size_t coarseFirst = (first + fanOut - 1) / fanOut;
        const std::size_t coarseEnd = end / fanOut;
        if (coarseFirst >= coarseEnd || index + 2 == starts_.size())
            return std::max(peak, highest(level, first, end));

        peak = std::max(
            {peak, highest(level, first, coarseFirst * fanOut), highest(level, coarseEnd * fanOut, end)});
        first = coarseFirst;
        end = coarseEnd;
    }
}
