#pragma once

#include "framework/model/ZVTrack.h"

#include <QVariantMap>

/// What counts as silence at the ends of a track, and how much of it to keep.
struct TrimSettings {
    // The keys of its stored form.
    static constexpr auto totalSilenceKey = "ZVTotal";
    static constexpr auto levelKey = "ZVLevel";
    static constexpr auto trimStartKey = "ZVTrimStart";
    static constexpr auto trimEndKey = "ZVTrimEnd";
    static constexpr auto leftoverStartKey = "ZVLeftoverStart";
    static constexpr auto leftoverEndKey = "ZVLeftoverEnd";

    /// Only samples of practically nothing are silent; otherwise all below the level.
    bool totalSilence = true;
    float levelDecibels = -100;
    bool trimStart = true;
    bool trimEnd = true;
    float leftoverStartMilliseconds = 0;
    float leftoverEndMilliseconds = 0;

    static TrimSettings from(const QVariantMap& stored);
    QVariantMap dictionary() const;
    /// The loudest that is still silence.
    float threshold() const;
};

/// The frames before the first that holds a sample above the threshold, counting that one too when it is
/// not loud in its first channel; read from the end, the same backwards. 0 for more than two channels.
/// Throws `Cancelled`.
Frame silenceDuration(const SoundData& sound, float threshold, bool fromEnd, ZVProcessing& task);

/// The frames to cut at each end: the silence less the margin and two frames more.
std::pair<Frame, Frame> silenceToTrim(const SoundData& sound, const TrimSettings& settings,
                                      ZVProcessing& task);

/// Cuts the silence at the ends of the track, as one undo step; a track without any is left alone. On a
/// worker; throws as the track's edits do.
void trimSilence(ZVTrack& track, const TrimSettings& settings, ZVProcessing& task);
