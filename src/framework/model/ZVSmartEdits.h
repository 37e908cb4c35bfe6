#pragma once

#include "platform/devices/AudioBlock.h"

#include <QtGlobal>

/// The short crossfades that keep the edges of an edit from clicking. Any thread.
class ZVSmartEdits {
public:
    /// The settings: whether they are on, and the length of an edit's two crossfades together, in
    /// milliseconds.
    static constexpr auto enabledKey = "ZVSmartEdit";
    static constexpr auto durationKey = "ZVSmartEditDuration";

    /// The frames of the crossfade beside each edge of an edit, outside it; 0 while they are off.
    static Frame lengthAtRate(double rate);

    /// Switches them off for a scope, for the edits of this thread only, so that work in other
    /// documents keeps its crossfades.
    class Deactivation {
    public:
        Deactivation();
        ~Deactivation();
        Q_DISABLE_COPY_MOVE(Deactivation)
    };
};
