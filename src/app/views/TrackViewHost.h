#pragma once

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
};
