#pragma once

#include "platform/devices/AudioBlock.h"

#include <QMetaType>
#include <QString>

#include <cmath>
#include <vector>

/// A named, coloured position.
struct ZVMarker {
    static constexpr int colorCount = 6;

    Frame position = 0;
    QString name;
    int colorIndex = 0;

    /// The colour a marker of this index shows: its own, or the first for an index outside the known ones.
    static int shownColorIndex(int colorIndex)
    {
        return colorIndex >= 0 && colorIndex < colorCount ? colorIndex : 0;
    }

    void shiftBy(Frame frames) { position += frames; }
    void multiplyBy(double factor) { position = Frame(std::llround(double(position) * factor)); }

    bool operator==(const ZVMarker&) const = default;
};

using Markers = std::vector<ZVMarker>;

Q_DECLARE_METATYPE(ZVMarker)
