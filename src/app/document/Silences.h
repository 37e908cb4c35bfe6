#pragma once

#include "framework/core/ZVMarker.h"
#include "framework/model/SoundData.h"
#include "framework/model/ZVSoundSelection.h"

#include <functional>
#include <optional>

struct SilenceSearch {
    /// Linear; a sample strictly below it starts a silence, one strictly above ends it.
    float threshold = 0.1f;
    /// Samples of all channels together that a silence must exceed to be marked.
    Frame minimalLength = 44100;
    QString pattern;
    int colorIndex = 0;
};

/// Markers at the middle of every long enough silence of the range, in document frames: `origin` is the
/// document frame of the sound's frame 0. Sounds of more than two channels have none. `cancelled` hears
/// of the progress from 0 to 1 now and then; when it answers true the search ends with nothing.
std::optional<Markers> silenceMarkers(const SoundData& sound, ZVSoundSelection range, Frame origin,
                                      const SilenceSearch& search,
                                      const std::function<bool(double)>& cancelled = {});

/// Markers every `interval` frames from `first` to the end; none for an interval under 200 frames.
Markers equallySpacedMarkers(const QString& pattern, double first, double interval, Frame length,
                             int colorIndex);
