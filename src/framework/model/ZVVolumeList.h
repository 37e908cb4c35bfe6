#pragma once

#include "framework/model/ClipLayout.h"

#include <array>

/// A point of an envelope.
struct ZVVolume {
    Frame position = 0;
    float volume = 1;

    bool operator==(const ZVVolume&) const = default;
};

enum class EnvelopeType {
    /// A gain from 0 to 2.
    Volume,
    /// From -0.5 (right) to 0.5 (left).
    Panning,
};

/// An envelope: points in a track's frames, joined by straight lines and level beyond the outermost.
/// A value; copies are cheap. To edit a track's, change a copy and hand it to `ZVTrack::setEnvelope`.
class ZVVolumeList {
public:
    /// The points are sorted and held to the type's range; of several at one position the last counts.
    explicit ZVVolumeList(EnvelopeType type = EnvelopeType::Volume, QList<ZVVolume> points = {});

    EnvelopeType type() const { return type_; }
    float min() const { return type_ == EnvelopeType::Volume ? 0.0f : -0.5f; }
    float max() const { return type_ == EnvelopeType::Volume ? 2.0f : 0.5f; }
    /// The value that changes nothing, and that of an envelope without points.
    float defaultValue() const { return type_ == EnvelopeType::Volume ? 1.0f : 0.0f; }
    /// Whether it has that value throughout.
    bool isNeutral() const;

    const QList<ZVVolume>& volumes() const { return points_; }
    /// The points from one frame to another, both included.
    QList<ZVVolume> volumesFrom(Frame from, Frame to) const;

    float volumeAt(Frame frame) const;
    /// The values of consecutive frames; much quicker than asking for each.
    void render(Frame start, std::span<float> values) const;

    /// Replaces a point at the same position.
    void addVolume(ZVVolume point);
    void removeVolume(const ZVVolume& point) { removeVolumes(point.position, point.position); }
    /// From one frame to another, both included.
    void removeVolumes(Frame from, Frame to);
    void replaceVolume(const ZVVolume& old, const ZVVolume& point);

    /// Pins the curve, as it is, with a point at the start and end of every clip.
    void ensureBoundariesFor(const ClipLayout& clips);
    /// Takes away those points again where the curve does not need them.
    void releaseBoundariesOf(const ClipLayout& clips);

    /// The curve over [from, to], counted from 0.
    ZVVolumeList slice(Frame from, Frame to) const;
    ZVVolumeList scaled(Frame oldLength, Frame newLength) const;
    /// Follows an edit that put `newLength` frames in place of the range. The frames around keep their
    /// values; the new ones get `inner`, counted from their start, or else the range's, stretched.
    void replace(const ZVSoundSelection& range, Frame newLength, const ZVVolumeList* inner = nullptr);

    bool operator==(const ZVVolumeList&) const = default;

private:
    qsizetype firstFrom(Frame frame) const;
    void removeIfRedundant(Frame position);

    EnvelopeType type_;
    QList<ZVVolume> points_;
};

/// A track's envelopes: one of each type.
class Envelopes {
public:
    const ZVVolumeList& operator[](EnvelopeType type) const { return lists_[std::size_t(type)]; }
    void set(const ZVVolumeList& envelope) { lists_[std::size_t(envelope.type())] = envelope; }

    auto begin() const { return lists_.begin(); }
    auto end() const { return lists_.end(); }

    bool isNeutral() const { return std::ranges::all_of(lists_, &ZVVolumeList::isNeutral); }
    /// Neutral, and with no points but those at the ends: nothing that clearing would take away.
    bool isPlain() const
    {
        return isNeutral() && std::ranges::all_of(lists_, [](const ZVVolumeList& list) {
                   return list.volumes().size() <= 2;
               });
    }
    Envelopes slice(Frame from, Frame to) const;
    Envelopes scaled(Frame oldLength, Frame newLength) const;
    Envelopes pinnedTo(const ClipLayout& clips) const;
    Envelopes unpinnedFrom(const ClipLayout& clips) const;

    /// A copy in which `change` has worked on each envelope.
    template <typename Change>
    Envelopes changed(Change change) const
    {
        Envelopes result = *this;
        std::ranges::for_each(result.lists_, change);
        return result;
    }

    bool operator==(const Envelopes&) const = default;

private:
    std::array<ZVVolumeList, 2> lists_{ZVVolumeList(EnvelopeType::Volume),
                                       ZVVolumeList(EnvelopeType::Panning)};
};
