#pragma once

#include "app/audiounits/ZVAudioUnitsHolder.h"
#include "framework/core/ZVProcessing.h"
#include "framework/model/ZVTrack.h"

// The Audio Units submenu of the Effects menu and every way in which units are rendered onto a track:
// one unit after its window, the rack, their replays from the actions palette, and the form that a batch
// uses. Main thread, unless a function says otherwise.

/// Registers the batch step, installs the submenu and the tracks' effects, and moves the presets of the
/// older edition over, once.
void loadAudioUnitsPlug();

/// Runs the unit's window over the front track, and applies the unit when it is confirmed.
void applyAU(const HolderPtr& holder);
/// Applies a unit that is ready, with the settings that it has, to the track's selection in a task, and
/// records it for repeating.
void applyAUToTrack(const WrapperPtr& wrapper, const TrackPtr& track);
/// Again, with stored settings, on the front track.
void applyEffectWithPresets(const QString& identifier, const QVariantMap& settings);
/// Opens the rack over the front track, and applies it when it is confirmed.
void openRack();
/// Again, a saved rack on the front track; nothing if any of its units cannot be made.
void applyRackWithPresets(const QVariantList& effects);

/// For a batch, on a worker: the unit with those settings on the track's selection, or the whole track.
/// Throws `ZVError` when the unit is not installed or cannot be used.
void applyEffectSynchronously(const QString& identifier, const QVariantMap& settings, ZVTrack& track,
                              ZVProcessing& task);

/// Takes the presets of the older edition for each installed unit, once per person.
void loadSettingsFromV2();
