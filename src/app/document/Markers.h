#pragma once

#include "framework/model/ZVMarkerList.h"
#include "framework/model/ZVSound.h"

#include <optional>

/// Commits an edit of one marker: a new one takes its place and becomes the model for the next, none
/// removes it; an unchanged one changes nothing and records no undo.
void replaceMarker(ZVMarkerList& list, const ZVMarker& old, const std::optional<ZVMarker>& edited);

/// Where "Modify Markers" moves a marker on a grid of that spacing: the nearest multiple of the whole
/// spacing, 0 below one frame, and one spacing earlier beyond the document's end.
Frame markerOnGrid(Frame position, double spacing, Frame documentLength);

/// The selection with its edges moved to nearby rising zero crossings, as a cut that does not click
/// needs: the start up to 510 frames back, the end up to 510 on; within the sound.
ZVSoundSelection selectionToCrossings(const SoundData& sound, const ZVSoundSelection& selection);
