#pragma once

#include "framework/core/ZVMarker.h"
#include "framework/model/ZVTrack.h"

#include <optional>

class ZVMarkerList;

/// The track menu's commands, which the document carries out on its current track.
enum class TrackCommand {
    Delete,
    Split,
    Export,
    ConvertToMono,
    ConvertToStereo,
    Merge,
    ApplyEnvelope,
    ClearEnvelope,
    Characteristics,
};

/// What a track row needs of the window that holds it. Main thread.
class TrackViewHost {
public:
    virtual ~TrackViewHost() = default;

    virtual Tracks tracks() const = 0;
    virtual TrackPtr currentTrack() const = 0;
    virtual void setCurrentTrack(const TrackPtr& track) = 0;
    virtual ZVMarkerList* markers() const = 0;

    /// The track has just been made current.
    virtual void performTrackCommand(TrackCommand command, const TrackPtr& track) = 0;
    /// The track to merge with, and whether it comes before; none with fewer than two tracks.
    virtual std::optional<std::pair<TrackPtr, bool>> mergingTrackFor(const TrackPtr& track) const = 0;

    // What editing by hand asks of the window. Frames here are the document's.

    /// Scrolls so that the frame shows at that fraction of the visible width.
    virtual void showPosition(Frame frame, double proportion) = 0;
    virtual bool isPlaying() const = 0;
    virtual Frame playerPos() const = 0;
    virtual void fastForward() = 0;
    virtual void fastRewind() = 0;
    virtual void playFromCurrent() = 0;
    /// Opens the marker's editor at its flag; with `deleteWhenCancel` a cancel takes the marker away again.
    virtual void editMarker(const ZVMarker& marker, bool deleteWhenCancel) = 0;
    /// While the pencil changes the samples, the overview and playing stop following them; they catch up
    /// when the stroke ends.
    virtual void setDrawingByHand(bool drawing) = 0;
    /// While the document is being saved, the track menu rests.
    virtual bool isSaving() const { return false; }
    /// Whether the samples, envelopes and clips may be changed by hand now; if not, the person is told.
    /// Selecting and playing are always allowed.
    virtual bool mayEditByHand() { return true; }
};
