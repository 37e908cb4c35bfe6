#include "app/views/HandEditing.h"

#include "framework/core/Strings.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/playback/Panning.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace hand {

Frame keyStep(double framesPerPoint)
{
    return std::max<Frame>(1, Frame(std::trunc(framesPerPoint)));
}

EdgeExtension extendLeft(ZVSoundSelection selection, int mode, Frame length,
                         const std::function<Frame(Frame)>& to)
{
    Frame start = selection.start();
    Frame end = selection.end();
    if (mode == 0)
        mode = -1;
    Frame moved = 0;
    if (mode == -1) {
        start = std::clamp<Frame>(to(start), 0, end);
        moved = start;
    } else {
        Frame edge = std::min(to(end), length);
        if (edge <= start) {
            edge = start;
            mode = 0;
        }
        end = edge;
        moved = end;
    }
    return {{start, end, selection.mask()}, mode, moved};
}

EdgeExtension extendRight(ZVSoundSelection selection, int mode, Frame length,
                          const std::function<Frame(Frame)>& to)
{
    Frame start = selection.start();
    Frame end = selection.end();
    if (mode == 0)
        mode = 1;
    Frame moved = 0;
    if (mode == 1) {
        end = std::clamp<Frame>(to(end), start, std::max(start, length));
        moved = end;
    } else {
        Frame edge = std::max<Frame>(to(start), 0);
        if (edge >= end) {
            edge = end;
            mode = 0;
        }
        start = edge;
        moved = start;
    }
    return {{start, end, selection.mask()}, mode, moved};
}

Frame snappedLocation(Frame frame, double framesPerPoint, const std::optional<ZVSoundSelection>& started,
                      const ZVMarkerList* markers, Frame offset)
{
    const double reach = 3 * framesPerPoint;
    if (started && started->isEmpty() && std::abs(double(frame - started->start())) < reach)
        return started->start();
    if (markers) {
        const Frame spread = Frame(std::ceil(reach));
        // Both ends are included.
        const Markers near = markers->markersFrom(frame + offset - spread, frame + offset + spread + 1);
        for (auto marker = near.rbegin(); marker != near.rend(); ++marker)
            if (std::abs(double(marker->position - offset - frame)) <= reach)
                return marker->position - offset;
    }
    return frame;
}

std::pair<double, double> beyondEdges(double mouseX, double viewLeft, double viewWidth, double screenLeft,
                                      double screenWidth)
{
    constexpr double margin = 20;
    const double left = viewLeft < screenLeft + margin ? screenLeft + margin - viewLeft - mouseX : -mouseX;
    const double right =
        viewLeft + viewWidth > screenLeft + screenWidth - margin
            ? (mouseX - viewWidth) + (viewLeft + margin + viewWidth - screenWidth - screenLeft)
            : mouseX - viewWidth;
    return {left, right};
}

int autoScrollStep(std::pair<double, double> beyond, double dragPoints)
{
    const auto [left, right] = beyond;
    double step = 0;
    if (left > 0 && dragPoints < -40)
        step = 5 * std::sqrt(left) + 2;
    else if (right > 0 && dragPoints > 40)
        step = -(5 * std::sqrt(right) + 2);
    return std::int16_t(step);
}

float pencilValue(double yUp, double height, int channels, int channel)
{
    if (height <= 0)
        return 0;
    if (channels < 2)
        return float(2 * yUp / height - 1);
    return float(4 * yUp / height - (3 - 2 * channel));
}

void drawPencilSegment(ZVSound& sound, int channel, Frame first, Frame last, Frame f0, float c0, Frame f1,
                       float c1, const ZVVolumeList& volumes, float magnification)
{
    const ZVSoundQuality quality = sound.data().quality();
    if (quality.bytes != 4 || channel >= quality.channels)
        return;
    // Within the range the undo step holds, and never past the last frame.
    last = std::min(last, sound.length() - 1);
    if (last < first)
        return;
    f0 = std::clamp(f0, first, last);
    f1 = std::clamp(f1, first, last);
    const auto heard = [&](float value, Frame frame) -> std::optional<float> {
        const float gain = magnification * volumes.volumeAt(frame);
        if (!(gain > 0) || !std::isfinite(gain))
            return std::nullopt;
        return std::clamp(value / gain, -1.0f, 1.0f);
    };
    // Where the gain is 0 the sound cannot be heard, so it cannot be drawn either: those frames stay.
    std::optional<float> from = heard(c0, f0);
    std::optional<float> to = heard(c1, f1);
    if (!from)
        from = to;
    if (!to)
        to = from;
    if (!from)
        return;
    const Frame direction = f1 >= f0 ? 1 : -1;
    std::vector<std::byte> frame(std::size_t(quality.bytesPerFrame()));
    for (Frame f = f0;; f += direction) {
        const double t = f1 == f0 ? 0 : double(f - f0) / double(f1 - f0);
        if (const float gain = magnification * volumes.volumeAt(f); gain > 0 && std::isfinite(gain)) {
            const float value = float(t * *to + (1 - t) * *from);
            sound.data().readData(frame, f);
            std::memcpy(frame.data() + std::size_t(channel) * 4, &value, 4);
            sound.writeData(frame, f);
        }
        if (f == f1)
            break;
    }
}

float screenToVolume(double yUp, double height, const ZVVolumeList& envelope)
{
    const double span = std::max(1.0, height - 8);
    const double value = envelope.min() + (envelope.max() - envelope.min()) * (yUp - 4) / span;
    return float(std::clamp<double>(value, envelope.min(), envelope.max()));
}

double volumeToScreen(float value, double height, const ZVVolumeList& envelope)
{
    double range = envelope.max() - envelope.min();
    if (range < 0.5)
        range = 1;
    return (height - 8) * (value - envelope.min()) / range + 4;
}

QString envelopeLabel(EnvelopeType type, float value)
{
    if (type != EnvelopeType::Volume) {
        const double wide = 2.0 * value;
        if (wide > 0.01)
            return localized("%0.1f (L)", std::abs(wide));
        if (wide < -0.01)
            return localized("%0.1f (R)", std::abs(wide));
        return localized("Center");
    }
    if (value > 0)
        return localized("%0.1f dB", 20 * std::log10(double(value)));
    return localized("-∞ dB");
}

std::pair<float, float> panGains(float pan, float volume)
{
    // As playback pans, so that what is drawn is what is heard.
    const StereoGain gain = panGain(pan);
    return {gain.left * volume, gain.right * volume};
}

} // namespace hand
