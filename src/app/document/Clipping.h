#pragma once

#include "framework/model/SoundData.h"
#include "framework/model/ZVSoundSelection.h"

#include <functional>
#include <optional>

/// Magnitudes above this count as clipped.
inline constexpr float clippedLevel = 0.9999f;

/// With a selection, the first frame of its loudest sample, or of its first clipped one; with a caret,
/// the next clipped frame after it. None where no clipped frame follows the caret, or when `cancelled`, which
/// hears of the progress from 0 to 1, answers true.
std::optional<Frame> findLoudest(const SoundData& sound, const ZVSoundSelection& selection,
                                 const std::function<bool(double)>& cancelled = {});
