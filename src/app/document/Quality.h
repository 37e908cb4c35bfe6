#pragma once

#include "framework/model/ZVSoundQuality.h"

class ZVSoundDocument;

/// Whether the rate or the channels change, so that the samples must be converted; else only the sample
/// size for saving changes. Rates within 0.01 Hz are equal.
bool needsConversion(const ZVSoundQuality& current, float rate, int channels);

/// What a track of that quality becomes: floats at the new rate, with the new channel count if the
/// document's changes, else its own.
ZVSoundQuality convertedQuality(const ZVSoundQuality& track, const ZVSoundQuality& current, float rate,
                                int channels);

/// Converts every track in the background, their offsets and the markers scaled along, or only sets the
/// sample size; either as one undo step.
void changeQuality(ZVSoundDocument& document, float rate, int bits, int channels);
