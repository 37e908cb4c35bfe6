#pragma once

// The effects' menu items, batch steps and repeatable actions. Each registers once, at start-up, in the
// order of the application's list. Main thread.

void loadNormalizePlug();
void loadFadingsPlug();
void loadEqualizerPlug();
void loadReversePlug();
void loadDenoisingPlug();
void loadRepairPlug();
void loadGeneratorPlug();
/// The batch steps that have no menu item of their own.
void loadEffectActions();
