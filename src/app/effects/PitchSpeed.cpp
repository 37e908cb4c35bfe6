#include "app/effects/PitchSpeed.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace pitchSpeed {

namespace {

double number(const QVariantMap& settings, const char* key, double otherwise = 0)
{
    const QVariant value = settings.value(key);
    bool valid = false;
    const double result = value.toDouble(&valid);
    return valid && std::isfinite(result) ? result : otherwise;
}

double clampedLogSpeed(double logSpeed)
{
    return std::clamp(logSpeed, std::log2(slowestPercent / 100), std::log2(fastestPercent / 100));
}

void setLogSpeed(QVariantMap& settings, double logSpeed)
{
    logSpeed = clampedLogSpeed(logSpeed);
    settings[logSpeedKey] = logSpeed;
    settings[speedKey] = 100 * std::exp2(logSpeed);
}

void updatePitchDisplay(QVariantMap& settings)
{
    settings[pitchDisplayKey] =
        pitchDisplay(number(settings, pitchKey), settings.value(semitonesKey, true).toBool());
}

bool locked(const QVariantMap& settings)
{
    return settings.value(lockKey).toBool();
}

void lockSpeedToPitch(QVariantMap& settings)
{
    if (locked(settings)) {
        setLogSpeed(settings, number(settings, pitchKey) / 12);
        // Held within the speeds, the pitch follows the speed that it could have.
        settings[pitchKey] = 12 * number(settings, logSpeedKey);
    }
    updatePitchDisplay(settings);
}

void lockPitchToSpeed(QVariantMap& settings)
{
    if (!locked(settings))
        return;
    settings[pitchKey] = 12 * number(settings, logSpeedKey);
    updatePitchDisplay(settings);
}

/// The typed text in semitones; nothing if it is no number, or no frequency.
std::optional<double> typedPitch(const QVariantMap& settings)
{
    QString text = settings.value(pitchDisplayKey).toString().trimmed();
    const bool inSemitones = settings.value(semitonesKey, true).toBool();
    if (text.endsWith('%'))
        text.chop(1);
    bool valid = false;
    double value = QLocale::c().toDouble(text.trimmed(), &valid);
    if (!valid)
        value = QLocale().toDouble(text.trimmed(), &valid);
    if (!valid || !std::isfinite(value))
        return {};
    if (!inSemitones) {
        if (value <= 0)
            return {};
        value = 12 * std::log2(value / 100);
    }
    return std::clamp(value, -widestPitch, widestPitch);
}

} // namespace

QVariantMap defaultSettings()
{
    return {
        {pitchKey, 0.0},      {pitchDisplayKey, "0"}, {speedKey, 100.0}, {logSpeedKey, 0.0},
        {semitonesKey, true}, {qualityKey, 1},        {lockKey, false},
    };
}

QString pitchDisplay(double semitones, bool inSemitones)
{
    if (inSemitones)
        return QString::asprintf("%.3lf", semitones);
    return QString::asprintf("%.3lf%c", 100 * std::exp2(semitones / 12), '%');
}

void follow(QVariantMap& settings, const QString& key)
{
    if (key == lockKey) {
        if (!locked(settings))
            return;
        const double octaves =
            clampedLogSpeed((number(settings, pitchKey) / 12 + number(settings, logSpeedKey)) * 0.5);
        setLogSpeed(settings, octaves);
        settings[pitchKey] = 12 * octaves;
        updatePitchDisplay(settings);
    } else if (key == pitchKey) {
        lockSpeedToPitch(settings);
    } else if (key == semitonesKey) {
        updatePitchDisplay(settings);
    } else if (key == pitchDisplayKey) {
        if (const auto pitch = typedPitch(settings))
            settings[pitchKey] = *pitch;
        lockSpeedToPitch(settings);
    } else if (key == speedKey) {
        const double percent = number(settings, speedKey, 100);
        // A speed of nothing has no logarithm; the nearest speed there is stands in for it.
        setLogSpeed(settings, std::log2(std::max(percent, slowestPercent) / 100));
        lockPitchToSpeed(settings);
    } else if (key == logSpeedKey) {
        setLogSpeed(settings, number(settings, logSpeedKey));
        lockPitchToSpeed(settings);
    }
}

std::optional<double> speedRatioForLength(Frame selectionLength, Frame typedLength)
{
    if (selectionLength <= 0)
        return {};
    const double ratio = double(selectionLength) / double(std::max<Frame>(typedLength, 1));
    if (ratio < 0.5 || ratio > 2)
        return {};
    return ratio;
}

void setSpeedRatio(QVariantMap& settings, double ratio)
{
    setLogSpeed(settings, std::log2(ratio));
    lockPitchToSpeed(settings);
}

std::optional<Frame> resultingLength(Frame selectionLength, const QVariantMap& settings)
{
    const double speed = number(settings, speedKey, 100);
    if (selectionLength <= 0 || speed < 0.0001)
        return {};
    return Frame(std::llround(double(selectionLength) * 100 / speed));
}

QVariantMap effectSettings(const QVariantMap& settings)
{
    return {
        {pitchKey, std::exp2(number(settings, pitchKey) / 12)},
        {speedKey, std::exp2(clampedLogSpeed(number(settings, logSpeedKey)))},
        {qualityKey, settings.value(qualityKey, 1).toInt() + 1},
    };
}

} // namespace pitchSpeed
