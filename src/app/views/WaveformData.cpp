#include "app/views/WaveformData.h"

#include "framework/ui/ZVSoundUnitManager.h"

#include <cmath>
#include <cstring>

namespace {

/// Values a kernel can take with no rounding surprises.
float rounded(double value)
{
    return float(std::trunc(value * 262144 + 0.5) / 262144);
}

void setColor(float (&out)[4], const QColor& color, float alphaScale, bool premultiply)
{
    const float alpha = float(color.alphaF()) * alphaScale;
    const float factor = premultiply ? alpha : 1.0f;
    out[0] = rounded(color.redF() * factor);
    out[1] = rounded(color.greenF() * factor);
    out[2] = rounded(color.blueF() * factor);
    out[3] = rounded(alpha);
}

constexpr int maxTextureRow = 8192;

} // namespace

bool DisplayBlock::sameValuesAs(const DisplayBlock& other) const
{
    return nChans == other.nChans && drawSummary == other.drawSummary && oversampling == other.oversampling
           && magnification == other.magnification && width == other.width && height == other.height
           && firstLine == other.firstLine && lineIncrement == other.lineIncrement
           && resolution == other.resolution && knobs == other.knobs && knobOffset == other.knobOffset;
}

double valuesPerPoint(const WaveformGeometry& geometry, const DisplayBlock& block)
{
    if (geometry.gpu)
        return block.oversampling;
    return geometry.zoom < 1 ? geometry.zoom : 2.0;
}

bool drawsSummary(double zoom, double rate)
{
    return zoom > std::trunc(rate * 0.01);
}

DisplayBlock prepareDisplayBlock(const WaveformGeometry& geometry, const QColor& waveform,
                                 const QColor& shade, const QColor& selection, const QColor& insertion)
{
    DisplayBlock block;
    const double zoom = geometry.zoom;
    const double r = geometry.pointsWidth > 0 ? geometry.gridWidth / geometry.pointsWidth : 1.0;
    block.nChans = std::uint16_t(std::max(1, geometry.channels));
    block.drawSummary = drawsSummary(zoom, geometry.rate);
    block.oversampling = geometry.gpu && block.drawSummary ? 5 : 2;
    block.magnification = geometry.magnification;
    block.width = geometry.gpu ? std::uint32_t(geometry.gridWidth) : std::uint32_t(geometry.pointsWidth);
    block.height = geometry.gpu ? std::uint32_t(geometry.gridHeight / block.nChans)
                                : std::uint32_t(geometry.pointsHeight / block.nChans);
    const std::uint32_t values = block.oversampling * block.width;
    block.textureWidth = std::uint16_t(std::min<std::uint32_t>(values, maxTextureRow));
    block.textureHeight = std::uint16_t(values / maxTextureRow + 1);

    const auto scaled = [&](Frame frame) {
        const double x = r * geometry.posToScreen(double(frame) - 0.5);
        return std::int32_t(std::clamp(x, -2.0, double(block.width) + 2));
    };
    block.selStart = scaled(geometry.selection.start());
    block.selEnd = scaled(geometry.selection.end());
    block.active = block.selStart == block.selEnd ? 0 : geometry.enabled ? 1 : 2;
    block.selectionType = 3;
    if (geometry.channels >= 2) {
        if (!geometry.selection.channelSelected(0))
            block.selectionType = 2;
        if (!geometry.selection.channelSelected(1))
            block.selectionType = 1;
    }

    setColor(block.color, waveform, 1, false);
    setColor(block.shade, shade, 1, true);
    setColor(block.selection, selection, 1, true);
    setColor(block.insertion, insertion, 0.8f, true);

    const double spacing =
        ZVSoundUnitManager::sharedInstance().scaleSpacings(200 * zoom, geometry.rate, geometry.beats).frames;
    if (spacing >= 0.00001) {
        const double first = double(geometry.soundOffset) + geometry.firstFrame;
        block.firstLine = rounded((std::trunc(first / spacing + 1) * spacing - first - spacing) * r / zoom);
        block.lineIncrement = std::max(1.0f, rounded(float(spacing * r) / zoom));
    }
    block.showShade = std::uint16_t(std::max(0, geometry.gridStatus));
    block.resolution = rounded(r);
    block.lineWidth = rounded(std::exp((1 - zoom) * 0.05) * 0.2 + 0.6);
    block.selected = geometry.selected;
    if (zoom <= 0.2) {
        block.knobs = float(r / zoom);
        block.knobOffset = float(r * geometry.posToScreen(std::trunc(geometry.screenToPos(0))));
    }
    block.knobSize = float(zoom > 0.15 ? r * 2.0 : r * (1.5 * std::sqrt(0.15 / zoom) + 0.5));
    return block;
}

bool sampleSound(std::span<const float> samples, double span, double offset, std::span<float> out,
                 const DisplayBlock& block, const std::atomic<bool>& abandoned)
{
    const auto count = std::ptrdiff_t(out.size());
    if (count == 0)
        return false;
    const double step = span / double(count);
    const auto scan = std::max<std::ptrdiff_t>(1, std::ptrdiff_t(std::llround(step)));
    if (span < double(2 * scan))
        return false;
    const auto available = std::ptrdiff_t(samples.size());
    const auto at = [&](std::ptrdiff_t frame) {
        return frame >= 0 && frame < available ? samples[std::size_t(frame)] : 0.0f;
    };

    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (i % 100 == 0 && abandoned)
            return false;
        const double position = double(i) * step + offset;
        const auto frame = std::ptrdiff_t(std::trunc(position));
        if (scan == 1) {
            const float fraction = float(position - double(frame));
            out[std::size_t(i)] = at(frame) * (1 - fraction) + at(frame + 1) * fraction;
            continue;
        }
        float maximum = at(frame);
        float minimum = maximum;
        double sum = 0;
        double total = 0;
        for (std::ptrdiff_t j = 0; j < 2 * scan; ++j) {
            const float value = at(frame + j);
            maximum = std::max(maximum, value);
            minimum = std::min(minimum, value);
            if (j < scan)
                sum += value;
            total += value;
        }
        const float first = at(frame);
        const float last = at(frame + 2 * scan - 1);
        const bool interiorMaximum = maximum > first && maximum > last;
        const bool interiorMinimum = minimum < first && minimum < last;
        const float mean = float(sum / double(scan));
        float value = mean;
        // A window that starts or ends on one extreme of a wave and holds the other inside is a wave
        // too, not a lone peak: it alternates like one, or the line would show a notch. The level of
        // the whole window tells them apart; that of its first half leans towards whichever extreme
        // that half holds.
        const auto level = float(total / double(2 * scan));
        // One that runs from a crest to a trough holds neither inside, like a slope; but it swings back
        // on its way, and its mean would draw the column from one side to the middle only.
        const auto swingsBack = [&] {
            const float middle = (maximum + minimum) / 2;
            const float margin = (maximum - minimum) / 4;
            int side = 0;
            int turns = 0;
            for (std::ptrdiff_t j = 0; j < 2 * scan && turns < 2; ++j) {
                const float sample = at(frame + j);
                const int now = sample > middle + margin ? 1 : sample < middle - margin ? -1 : side;
                turns += side != 0 && now != side;
                side = now;
            }
            return turns >= 2;
        };
        const bool wave =
            interiorMaximum != interiorMinimum
                ? (interiorMaximum ? std::abs(minimum - level) > 0.5f * std::abs(maximum - level)
                                   : std::abs(maximum - level) > 0.5f * std::abs(minimum - level))
                : !interiorMaximum && swingsBack();
        if ((interiorMaximum && interiorMinimum) || wave)
            value = i % 2 ? maximum : minimum;
        else if (interiorMaximum)
            value = maximum;
        else if (interiorMinimum)
            value = minimum;
        out[std::size_t(i)] = value;
    }

    // Where samples show as dots the line passes through them exactly.
    if (block.knobs > 1.0f) {
        const double perValue = step * block.oversampling;
        const double first = std::trunc((-offset / perValue - block.knobOffset) / block.knobs + 10.5) - 10;
        for (std::ptrdiff_t j = 0; double(j) < span && j + std::ptrdiff_t(offset) < available; ++j) {
            const auto index =
                std::ptrdiff_t(std::trunc((first + double(j)) * block.knobs + block.knobOffset))
                * block.oversampling;
            const std::ptrdiff_t frame = j + std::ptrdiff_t(std::floor(offset));
            if (index >= 0 && index < count && frame >= 0)
                out[std::size_t(index)] = at(frame);
        }
    }
    return true;
}

bool collectWaveform(const SoundData& sound, const WaveformGeometry& geometry, CollectedWaveform& into,
                     const std::atomic<bool>& abandoned)
{
    const DisplayBlock& block = into.block;
    const auto count = std::size_t(double(block.width) * valuesPerPoint(geometry, block) + 1);
    if (sound.isEmpty() || block.width < 5 || count < 2)
        return false;
    const int collected = std::min<int>(block.nChans, sound.quality().channels);
    into.channels.assign(std::size_t(block.nChans), std::vector<float>(count, 0.0f));
    const double left = geometry.screenToPos(0);
    const double right = geometry.screenToPos(geometry.pointsWidth);
    if (block.drawSummary) {
        const auto from = Frame(std::lround(left));
        const auto to = Frame(std::lround(right));
        sound.retrieveSummary(from, to, std::span(into.channels).first(std::size_t(collected)));
        return !abandoned;
    }

    const auto frames = Frame(std::trunc((right - left) * double(count + 3) / double(count) + 4));
    const auto start = Frame(std::trunc(left - 0.2));
    const int channels = sound.quality().channels;
    std::vector<float> planes(std::size_t(frames * channels));
    sound.read(AudioBlock(planes.data(), channels, frames, frames), start);
    if (abandoned)
        return false;
    // The dots are placed among values that stand a fraction of a point apart; those painted without the
    // graphics processor stand a frame apart and pass through the samples already.
    DisplayBlock sampling = block;
    if (!geometry.gpu)
        sampling.knobs = 0;
    bool complete = true;
    for (int channel = 0; channel < collected && complete; ++channel) {
        const std::span<const float> samples(planes.data() + channel * frames, std::size_t(frames));
        complete = sampleSound(samples, right - left, left - double(start),
                               into.channels[std::size_t(channel)], sampling, abandoned);
    }
    return complete && !abandoned;
}
