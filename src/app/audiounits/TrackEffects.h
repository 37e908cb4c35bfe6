#pragma once

#include "app/audiounits/ZVAudioUnitsHolder.h"
#include "framework/model/ZVTrack.h"

// The effects that a track keeps while it plays: a button in each track's header adds them, and the
// list over its waveform shows and edits them. Main thread.

/// Gives every track row, from now on, its effects button and list.
void loadTrackEffects();

/// Makes the unit ready for the track and appends it to the track's effects, as one undo step; a unit that
/// is not installed stays as a placeholder with the settings and bypass given. The completion gets the
/// new effect; it is not called when the unit cannot be used, which the person is then told.
void addEffectForHolder(const TrackPtr& track, const HolderPtr& holder,
                        const std::function<void(const WrapperPtr&)>& completion = {});

/// Opens the window of a track's effect, whose changes are heard at once; Cancel brings back the settings
/// that it had.
void editTrackEffect(const TrackPtr& track, const WrapperPtr& effect);
