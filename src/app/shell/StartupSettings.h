#pragma once

namespace setting {
/// Taken over from the older edition with the fading type.
inline constexpr auto fadingTime = "ZVFadingTime";
} // namespace setting

// What is done to the settings at the start, in this order, before anything reads them.

/// Takes over, once, those settings of the older edition for which the person has none here.
void importOldPrefs();

/// Empties the store if its setting to trash the preferences is on, and registers the bundle's default
/// values.
void setupDefaults();
