#pragma once

#include "framework/core/ZVMarker.h"
#include "framework/model/ZVVolumeList.h"

class ZVMarkerList;

/// What comes along with material that takes a range's place in a track. Frames are at the material's
/// own rate. By default every frame of the material is inserted, with hard edges.
struct SwapOptions {
    /// Frames at the material's start and end that do not belong to it. They only feed the crossfades
    /// with the sound around it.
    Frame marginBefore = 0;
    Frame marginAfter = 0;

    /// The material becomes a clip of its own.
    bool ownClip = false;
    /// The material is the range itself, processed: if it is as long, the range's gaps stay.
    bool keepsGaps = false;

    /// These two count from the end of the first margin. Without envelopes the range's own are stretched.
    std::optional<Envelopes> envelopes;
    Markers markers;
    /// Receives the markers, at the document frames where the material lands.
    ZVMarkerList* destinationMarkers = nullptr;
};
