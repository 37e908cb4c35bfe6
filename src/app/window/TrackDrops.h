#pragma once

#include "framework/model/ZVSoundSelection.h"

#include <QRect>

#include <functional>
#include <optional>
#include <vector>

/// Where a drop on a sound window lands, in plain geometry, so that it can be worked out without one.
namespace drops {

/// A track row, and its waveform within it, in one coordinate system with the point.
struct Row {
    QRect frame;
    QRect waveform;
};

struct Request {
    /// The row the drag comes from, if it comes from this window.
    std::optional<int> sender;
    /// The selection dragged out of the sender.
    std::optional<ZVSoundSelection> selection;
    /// Whether the drop may make a new track; if not, only waveforms take it.
    bool createNew = true;
};

/// The track index, and a frame in that track; without a frame, new tracks go in before the index.
struct Target {
    int index = -1;
    std::optional<Frame> position;
    bool possible() const { return index >= 0; }
};

/// `overviewBottom` is the lower edge of the overview strip, above which nothing is dropped; `frameAt`
/// gives the frame of the row's track under the point.
Target targetAt(const std::vector<Row>& rows, QPoint point, int overviewBottom, const Request& request,
                const std::function<Frame(int, QPoint)>& frameAt);

} // namespace drops
