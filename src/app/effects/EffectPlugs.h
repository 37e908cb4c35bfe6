#pragma once

// The effects' menu items, batch steps and repeatable actions. Each registers at start-up, in the order of
// the application's list, and only the first time it is called. Main thread.

void loadNormalizePlug();
void loadFadingsPlug();
void loadEqualizerPlug();
void loadReversePlug();
void loadDenoisingPlug();
void loadRepairPlug();
void loadGeneratorPlug();
/// The batch steps that have no menu item of their own.
void loadEffectActions();

/// Repairs the front track's selection from the sound around it, in the channels chosen (bit 0 the first,
/// bit 1 the second; 3 takes them from the selection). Does nothing without a selection.
void interpolateFront(unsigned channelChoice = 3);
