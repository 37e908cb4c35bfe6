#pragma once

#include "framework/model/ZVSoundSelection.h"
#include "framework/model/ZVTrack.h"

#include <QPoint>
#include <QRect>

#include <optional>

class QMimeData;
class QWidget;
class TrackViewHost;

/// What a track row hands to the window that it is dropped on: a whole track, dragged by its header, or
/// the selection of its waveform. The drag carries only its kind; the rest stays in the program, since
/// tracks never leave it. Main thread.
struct TrackDrag {
    static constexpr auto trackType = "application/x-korvane-track";
    static constexpr auto selectionType = "application/x-korvane-selection";

    std::weak_ptr<ZVTrack> track;
    /// The window of the row it comes from.
    const TrackViewHost* host = nullptr;
    /// For a selection.
    std::optional<ZVSoundSelection> selection;

    /// The drag under way, if it is one of ours.
    static const TrackDrag* under(const QMimeData* data);
};

/// Runs the drag, from the widget, until it is dropped or given up; a drop copies when Ctrl is held.
/// Its picture is the part `shown` of the widget (its top left when none is given), held where the
/// pointer took it.
void runTrackDrag(QWidget* source, TrackDrag drag, QRect shown = {}, QPoint pointer = {});
