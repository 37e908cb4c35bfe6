#include "framework/model/SoundSummary.h"

#include "framework/model/ZVDataFragment.h"
#include "framework/model/ZVSoundSelection.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

/// The points of one level that make a point of the next.
constexpr std::size_t fanOut = 16;

std::size_t pointsFor(Frame frames)
{
    return std::size_t((frames + SoundSummary::framesPerPoint - 1) / SoundSummary::framesPerPoint);
}

SoundSummary::Peak highest(const std::vector<SoundSummary::Peak>& level, std::size_t first, std::size_t end)
{
    SoundSummary::Peak peak = 0;
    for (std::size_t index = first; index < end; ++index)
        peak = std::max(peak, level[index]);
    return peak;
}

} // namespace

SoundSummary::SoundSummary(int channels, Frame capacity)
    : levels_(std::size_t(channels), std::vector<Level>(1))
{
    reserve(capacity);
}

SoundSummary::SoundSummary(const SoundSummary& other)
    : levels_(other.levels_)
    , capacity_(other.capacity_)
{
    count();
}

SoundSummary::SoundSummary(SoundSummary&& other) noexcept
    : levels_(std::move(other.levels_))
    , capacity_(std::exchange(other.capacity_, 0))
    , counted_(std::exchange(other.counted_, 0))
{
}

SoundSummary& SoundSummary::operator=(const SoundSummary& other)
{
    if (this != &other) {
        levels_ = other.levels_;
        capacity_ = other.capacity_;
        count();
    }
    return *this;
}

SoundSummary& SoundSummary::operator=(SoundSummary&& other) noexcept
{
    if (this != &other) {
        ZVDataFragmentManager::countBeside(-std::exchange(counted_, 0));
        levels_ = std::move(other.levels_);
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
    // The levels as `reserve` makes them.
    std::size_t level = pointsFor(frames);
    qint64 points = qint64(level);
    for (; level > fanOut; points += qint64(level))
        level = (level + fanOut - 1) / fanOut;
    return points * channels * qint64(sizeof(Peak));
}

void SoundSummary::count()
{
    qint64 bytes = 0;
    for (const auto& levels : levels_) {
        for (const Level& level : levels)
            bytes += qint64(level.capacity() * sizeof(Peak));
    }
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
    capacity_ = frames;
    for (auto& levels : levels_) {
        levels[0].resize(pointsFor(frames));
        for (std::size_t index = 1; levels[index - 1].size() > fanOut; ++index) {
            const bool isNew = index == levels.size();
            if (isNew)
                levels.emplace_back();
            const Level& finer = levels[index - 1];
            Level& level = levels[index];
            level.resize((finer.size() + fanOut - 1) / fanOut);
            for (std::size_t point = 0; isNew && point < finer.size(); ++point)
                level[point / fanOut] = std::max(level[point / fanOut], finer[point]);
        }
    }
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
    const auto channels = int(levels_.size());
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
    for (Level& level : levels_[std::size_t(channel)]) {
        level[point] = std::max(level[point], peak);
        point /= fanOut;
    }
}

SoundSummary::Peak SoundSummary::peak(int channel, Frame from, Frame to) const
{
    const auto range = ZVSoundSelection(from, std::max(from, to)).clampedTo(capacity_);
    if (range.isEmpty())
        return 0;

    const auto& levels = levels_[std::size_t(channel)];
    auto first = std::size_t(range.start() / framesPerPoint);
    std::size_t end = pointsFor(range.end());
    Peak peak = 0;
    for (auto level = levels.begin();; ++level) {
        const std::size_t coarseFirst = (first + fanOut - 1) / fanOut;
        const std::size_t coarseEnd = end / fanOut;
        if (coarseFirst >= coarseEnd || level + 1 == levels.end())
            return std::max(peak, highest(*level, first, end));

        peak = std::max(
            {peak, highest(*level, first, coarseFirst * fanOut), highest(*level, coarseEnd * fanOut, end)});
        first = coarseFirst;
        end = coarseEnd;
    }
}
