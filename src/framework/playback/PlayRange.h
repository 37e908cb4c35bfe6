#pragma once

#include "platform/devices/AudioBlock.h"

/// The frames that a player plays, once or over and over.
struct PlayRange {
    Frame first = 0;
    /// Exclusive.
    Frame last = 0;
    bool loop = false;

    bool contains(Frame position) const { return position >= first && position < last; }

    /// Where playing is, once it has run as far as `position`.
    Frame confine(Frame position) const
    {
        if (position <= first || last <= first)
            return first;
        return loop ? first + (position - first) % (last - first) : std::min(position, last);
    }

    bool operator==(const PlayRange&) const = default;
};
