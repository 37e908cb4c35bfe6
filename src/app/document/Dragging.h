#pragma once

#include "framework/model/ZVSoundSelection.h"
#include "framework/model/ZVTrack.h"

#include <functional>

class ZVSoundDocument;

/// Where the selection of `source` lands when it is moved within its track to `position` (in the
/// track's frames before the move), and what is selected after: the moved sound.
ZVSoundSelection movedSelection(const ZVSoundSelection& source, Frame position, Frame movedLength);

/// How sound of `length` frames that was dropped into `target` goes in: as a clip of its own whose ends
/// are crossfaded with the sound around over the track's smart-edit length, but over no more than a
/// quarter of it each, so that a short sound is not lost in its seams.
SwapOptions droppedSoundOptions(const ZVTrack& target, Frame length);

/// Copies, or with `move` moves, the selection of one track of the document into another or the same at
/// `position`, as its own clip, in one task and one undo step. The clipboard is not touched.
void copyClip(ZVSoundDocument& document, const TrackPtr& source, const ZVSoundSelection& selection,
              const TrackPtr& target, Frame position, bool move);

/// Renders the source track, with its envelopes and effects, into the target's quality, and inserts it
/// at `position` as a clip of its own, in one task and one undo step. `removeSource` runs on the main
/// thread only once the sound is in place.
void importTrack(ZVSoundDocument& document, const TrackPtr& source, const TrackPtr& target, Frame position,
                 std::function<void()> removeSource = {});
