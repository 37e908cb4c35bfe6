#pragma once

#include "platform/devices/AudioBlock.h"

#include <QVariantMap>

#include <optional>

// The linked values of the Pitch and Speed dialog: a pitch in semitones (shown in semitones or percent),
// a speed in percent and as a power of two, the length they give, and a lock that moves pitch and speed
// together like a change of playback rate. Plain functions over the dialog's settings.

namespace pitchSpeed {

inline constexpr auto settingsName = "ZVPitchSpeedSettings2";
inline constexpr auto pitchKey = "pitch";
inline constexpr auto pitchDisplayKey = "pitchDisplay";
inline constexpr auto speedKey = "speed";
inline constexpr auto logSpeedKey = "logspeed";
inline constexpr auto semitonesKey = "semitones";
inline constexpr auto qualityKey = "quality";
inline constexpr auto lockKey = "lock";

/// The speeds that the time stretcher takes, in percent; the dialog keeps within them.
inline constexpr double slowestPercent = 20;
inline constexpr double fastestPercent = 500;
/// A typed pitch goes no further, in semitones.
inline constexpr double widestPitch = 12;

QVariantMap defaultSettings();

/// "0.000", or the frequency in percent of the unchanged one, "200.000%".
QString pitchDisplay(double semitones, bool inSemitones);

/// Brings the other values in line after `key` changed, as the dialog does after each edit. A lock that
/// has just been set meets pitch and speed half way. A speed is held within the range above.
void follow(QVariantMap& settings, const QString& key);

/// Speed and pitch for the selection to last `typedLength` frames; nothing unless that lies between half
/// and twice the selection's length.
std::optional<double> speedRatioForLength(Frame selectionLength, Frame typedLength);
void setSpeedRatio(QVariantMap& settings, double ratio);

/// The length at this speed; nothing for an empty selection.
std::optional<Frame> resultingLength(Frame selectionLength, const QVariantMap& settings);

/// What the time stretcher is given: "pitch" and "speed" as ratios, "quality" counted from 1.
QVariantMap effectSettings(const QVariantMap& settings);

} // namespace pitchSpeed
