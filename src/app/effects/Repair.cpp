#include "app/effects/Repair.h"

#include <cmath>
#include <limits>

namespace {

constexpr Frame blockFrames = 64;
constexpr Frame searchMargin = 512;

/// One channel of a stretch; silence beyond the sound.
std::vector<float> channelOf(const SoundData& sound, Frame start, Frame frames, int channel)
{
    AudioBuffer buffer(sound.quality().channels, frames);
    sound.read(buffer.block(), start);
    const auto samples = buffer.block().channel(channel);
    return {samples.begin(), samples.end()};
}

} // namespace

Match bestMatch(std::span<const float> block, std::span<const float> search, bool anchoredLeft)
{
    Match best;
    const auto m = std::ssize(block);
    float sumBlock = 0;
    for (const float value : block)
        sumBlock += value;
    float lowestCost = std::numeric_limits<float>::infinity();
    for (std::ptrdiff_t position = 0; position + m < std::ssize(search); ++position) {
        const auto window = search.subspan(position, m);
        float sum = 0, sumSquares = 0, sumProducts = 0;
        for (std::ptrdiff_t index = 0; index < m; ++index) {
            sum += window[index];
            sumSquares += window[index] * window[index];
            sumProducts += window[index] * block[index];
        }
        float denominator = float(m) * sumSquares - sum * sum;
        if (std::abs(denominator) < 1e-5f)
            denominator = 1e-5f;
        const float gain = std::clamp((float(m) * sumProducts - sum * sumBlock) / denominator, -2.0f, 2.0f);
        const float offset = anchoredLeft ? block[m - 1] - gain * window[m - 1] : block[0] - gain * window[0];
        float error = 0;
        for (std::ptrdiff_t index = 0; index < m; ++index) {
            const float difference = gain * window[index] + offset - block[index];
            error += difference * difference;
        }
        const float cost = (2 * (gain * gain - 1) * (gain * gain - 1) + 1) * error;
        if (cost < lowestCost) {
            lowestCost = cost;
            best = {position, gain, offset};
        }
    }
    return best;
}

SoundData interpolate(const SoundData& sound, const ZVSoundSelection& selection, unsigned channelChoice)
{
    const ZVSoundQuality quality = sound.quality();
    const Frame start = selection.start();
    const Frame end = selection.end();
    const Frame gap = selection.length();
    const Frame length = sound.length();
    const Frame window = 3 * gap + searchMargin;
    const Frame searched = 2 * gap + searchMargin;
    const Frame reach = 3 * gap + searchMargin + blockFrames;
    if (channelChoice == 3)
        channelChoice = selection.mask() & 3;

    AudioBuffer repaired(quality.channels, gap);
    sound.read(repaired.block(), start);
    for (int channel = 0; channel < std::min(quality.channels, 2); ++channel) {
        if (!(channelChoice >> channel & 1))
            continue;
        const auto before = channelOf(sound, start - blockFrames, blockFrames, channel);
        const auto leftSearch = channelOf(sound, start > reach ? start - reach : end, window, channel);
        const Match left = bestMatch(before, std::span(leftSearch).first(searched), true);

        const auto after = channelOf(sound, end, blockFrames, channel);
        const auto rightSearch =
            channelOf(sound, end < length - reach ? end + blockFrames : start - window, window, channel);
        const Match right = bestMatch(after, std::span(rightSearch).subspan(gap, searched), false);

        const float step = float(3.14159265358979 / double(gap));
        const auto output = repaired.block().channel(channel);
        for (Frame frame = 0; frame < gap; ++frame) {
            const float share = (std::cos(float(frame) * step) + 1) * 0.5f;
            const float fromLeft = left.gain * leftSearch[left.position + blockFrames + frame] + left.offset;
            const float fromRight = right.gain * rightSearch[right.position + frame] + right.offset;
            output[frame] = fromLeft * share + fromRight * (1 - share);
        }
    }

    SoundData result(quality);
    result.append(repaired.block());
    return result;
}
