#include "framework/model/ZVVolumeList.h"

#include <cmath>

namespace {

/// Far below what can be heard or seen, and above the rounding of an interpolation.
constexpr float tolerance = 1e-6f;

double slopeBetween(const ZVVolume& left, const ZVVolume& right)
{
    return (double(right.volume) - left.volume) / double(right.position - left.position);
}

float interpolate(const ZVVolume* left, const ZVVolume* right, Frame frame, float fallback)
{
    if (!left || !right)
        return left ? left->volume : right ? right->volume : fallback;
    return float(left->volume + slopeBetween(*left, *right) * double(frame - left->position));
}

const ZVVolume* pointOrNull(const QList<ZVVolume>& points, qsizetype index)
{
    return index >= 0 && index < points.size() ? &points[index] : nullptr;
}

} // namespace

ZVVolumeList::ZVVolumeList(EnvelopeType type, QList<ZVVolume> points)
    : type_(type)
{
    for (const ZVVolume& point : std::as_const(points))
        addVolume(point);
}

qsizetype ZVVolumeList::firstFrom(Frame frame) const
{
    return std::ranges::lower_bound(points_, frame, {}, &ZVVolume::position) - points_.begin();
}

bool ZVVolumeList::isNeutral() const
{
    return std::ranges::all_of(
        points_, [&](const ZVVolume& point) { return std::abs(point.volume - defaultValue()) < tolerance; });
}

QList<ZVVolume> ZVVolumeList::volumesFrom(Frame from, Frame to) const
{
    const qsizetype first = firstFrom(from);
    return points_.sliced(first, std::max(first, firstFrom(to + 1)) - first);
}

float ZVVolumeList::volumeAt(Frame frame) const
{
    const qsizetype next = firstFrom(frame + 1);
    return interpolate(pointOrNull(points_, next - 1), pointOrNull(points_, next), frame, defaultValue());
}

void ZVVolumeList::render(Frame start, std::span<float> values) const
{
    for (qsizetype next = firstFrom(start + 1); !values.empty(); ++next) {
        const ZVVolume* left = pointOrNull(points_, next - 1);
        const ZVVolume* right = pointOrNull(points_, next);
        const auto count =
            int(right ? std::min<Frame>(right->position - start, std::ssize(values)) : std::ssize(values));
        const float first = interpolate(left, right, start, defaultValue());
        const auto slope = float(left && right ? slopeBetween(*left, *right) : 0);
        for (int index = 0; index < count; ++index)
            values[std::size_t(index)] = first + slope * float(index);
        values = values.subspan(std::size_t(count));
        start += count;
    }
}

void ZVVolumeList::addVolume(ZVVolume point)
{
    point.volume = std::isnan(point.volume) ? defaultValue() : std::clamp(point.volume, min(), max());
    const qsizetype index = firstFrom(point.position);
    if (index < points_.size() && points_.at(index).position == point.position)
        points_[index] = point;
    else
        points_.insert(index, point);
}

void ZVVolumeList::removeVolumes(Frame from, Frame to)
{
    const qsizetype first = firstFrom(from);
    points_.remove(first, std::max(first, firstFrom(to + 1)) - first);
}

void ZVVolumeList::replaceVolume(const ZVVolume& old, const ZVVolume& point)
{
    removeVolume(old);
    addVolume(point);
}

void ZVVolumeList::removeIfRedundant(Frame position)
{
    const qsizetype index = firstFrom(position);
    const ZVVolume* point = pointOrNull(points_, index);
    if (!point || point->position != position)
        return;
    const float without = interpolate(pointOrNull(points_, index - 1), pointOrNull(points_, index + 1),
                                      position, defaultValue());
    if (std::abs(without - point->volume) < tolerance)
        points_.remove(index);
}

void ZVVolumeList::ensureBoundariesFor(const ClipLayout& clips)
{
    for (const Frame frame : clips.boundaries())
        addVolume({frame, volumeAt(frame)});
    points_ = volumesFrom(0, clips.length());
}

void ZVVolumeList::releaseBoundariesOf(const ClipLayout& clips)
{
    for (const Frame frame : clips.boundaries())
        removeIfRedundant(frame);
}

ZVVolumeList ZVVolumeList::slice(Frame from, Frame to) const
{
    ZVVolumeList result(type_, {{0, volumeAt(from)}, {to - from, volumeAt(to)}});
    for (const ZVVolume& point : volumesFrom(from, to))
        result.addVolume({point.position - from, point.volume});
    return result;
}

ZVVolumeList ZVVolumeList::scaled(Frame oldLength, Frame newLength) const
{
    const double ratio = oldLength > 0 ? double(newLength) / double(oldLength) : 0;
    QList<ZVVolume> points = points_;
    for (ZVVolume& point : points)
        point.position = std::llround(double(point.position) * ratio);
    return ZVVolumeList(type_, points);
}

void ZVVolumeList::replace(const ZVSoundSelection& range, Frame newLength, const ZVVolumeList* inner)
{
    if (!inner && newLength == range.length())
        return;

    const Frame start = range.start();
    const Frame newEnd = start + newLength;
    const ZVVolumeList middle = inner ? *inner : slice(start, range.end()).scaled(range.length(), newLength);

    // Pins on both sides of each seam keep one stretch from bending the next.
    ZVVolumeList result(type_);
    result.points_ = points_.first(firstFrom(start));
    result.addVolume({start - 1, volumeAt(start - 1)});
    if (newLength > 0) {
        const ZVVolumeList pinned = middle.slice(0, newLength - 1);
        for (const ZVVolume& point : pinned.points_)
            result.addVolume({start + point.position, point.volume});
    }
    result.addVolume({newEnd, volumeAt(range.end())});
    for (const ZVVolume& point : points_.sliced(firstFrom(range.end())))
        result.addVolume({point.position - range.end() + newEnd, point.volume});

    // A pin that is not needed goes again, unless it was one of the person's points.
    const auto hadPointAt = [this](Frame frame) { return !volumesFrom(frame, frame).isEmpty(); };
    if (!hadPointAt(start - 1))
        result.removeIfRedundant(start - 1);
    if (newLength > 0) {
        result.removeIfRedundant(newEnd - 1);
        result.removeIfRedundant(start);
    }
    if (!hadPointAt(range.end()))
        result.removeIfRedundant(newEnd);
    *this = result;
}

Envelopes Envelopes::slice(Frame from, Frame to) const
{
    return changed([=](ZVVolumeList& envelope) { envelope = envelope.slice(from, to); });
}

Envelopes Envelopes::scaled(Frame oldLength, Frame newLength) const
{
    return changed([=](ZVVolumeList& envelope) { envelope = envelope.scaled(oldLength, newLength); });
}

Envelopes Envelopes::pinnedTo(const ClipLayout& clips) const
{
    return changed([&](ZVVolumeList& envelope) { envelope.ensureBoundariesFor(clips); });
}

Envelopes Envelopes::unpinnedFrom(const ClipLayout& clips) const
{
    return changed([&](ZVVolumeList& envelope) { envelope.releaseBoundariesOf(clips); });
}
