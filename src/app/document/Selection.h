#pragma once

#include "framework/model/ClipLayout.h"

/// The arithmetic of the selection commands, in a track's frames unless said otherwise.
namespace selection {

/// The range of `length` frames from the document frame `documentStart`, as far as a track at `offset`
/// has clips there: from the start on, or up to the end, whichever reaches further.
ZVSoundSelection mappedToTrack(const ClipLayout& clips, Frame offset, Frame documentStart, Frame length);

/// The caret at `time`, or, extending, the selection's nearer end moved there.
ZVSoundSelection goneTo(const ZVSoundSelection& current, Frame time, bool extend);

/// Keeps a selection that a clip brings into a track within the clip that the old selection lay in,
/// and never before the document's start. In the track's frames; `documentLength` in the document's.
ZVSoundSelection adjusted(const ZVSoundSelection& wanted, const ClipLayout& clips, Frame offset,
                          const ZVSoundSelection& old, Frame documentLength);

/// A track's first clip may move when the track does not start the document, or another track does too.
bool canMoveFirstClip(Frame offset, bool anotherStartsAtZero);
/// Any clip after the first unlocked gap may move, and any clip at all when the first may.
bool canMoveClip(const ClipLayout& clips, Frame location, bool firstMayMove);

} // namespace selection
