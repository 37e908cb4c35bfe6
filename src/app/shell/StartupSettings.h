#pragma once

// What is done to the settings at the start, in this order, before anything reads them.

/// Takes over, once, those settings of the older edition for which the person has none here.
void importOldPrefs();

/// Empties the store if "ZVTrashPrefs" asks for it, and registers the bundle's default values.
void setupDefaults();

/// True at the very first start only: the answer is remembered at once, so every later start is not.
bool isFirstLaunch();
