#include "app/effects/PitchSpeed.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pitchSpeed;

namespace {

QVariantMap after(QVariantMap settings, const QString& key, const QVariant& value)
{
    settings[key] = value;
    follow(settings, key);
    return settings;
}

QVariantMap locked()
{
    QVariantMap settings = defaultSettings();
    settings[lockKey] = true;
    return settings;
}

} // namespace

TEST(PitchSpeed, LockedPitchAndSpeedMoveTogether)
{
    const QVariantMap up = after(locked(), pitchKey, 12.0);
    EXPECT_DOUBLE_EQ(up[speedKey].toDouble(), 200);
    EXPECT_DOUBLE_EQ(up[logSpeedKey].toDouble(), 1);
    EXPECT_EQ(up[pitchDisplayKey].toString(), "12.000");

    const QVariantMap down = after(locked(), logSpeedKey, -1.0);
    EXPECT_DOUBLE_EQ(down[pitchKey].toDouble(), -12);
    EXPECT_DOUBLE_EQ(down[speedKey].toDouble(), 50);

    // Unlocked, the speed moves alone.
    const QVariantMap alone = after(defaultSettings(), speedKey, 200.0);
    EXPECT_DOUBLE_EQ(alone[logSpeedKey].toDouble(), 1);
    EXPECT_DOUBLE_EQ(alone[pitchKey].toDouble(), 0);
}

TEST(PitchSpeed, SettingTheLockMeetsHalfWay)
{
    QVariantMap settings = defaultSettings();
    settings[pitchKey] = 12.0;
    settings = after(settings, lockKey, true);
    EXPECT_DOUBLE_EQ(settings[pitchKey].toDouble(), 6);
    EXPECT_DOUBLE_EQ(settings[logSpeedKey].toDouble(), 0.5);
    EXPECT_NEAR(settings[speedKey].toDouble(), 141.42, 0.01);
    EXPECT_EQ(settings[pitchDisplayKey].toString(), "6.000");

    // Clearing it changes nothing.
    EXPECT_EQ(after(settings, lockKey, false)[pitchKey], settings[pitchKey]);
}

TEST(PitchSpeed, TypedPitchInSemitonesOrPercent)
{
    QVariantMap percent = defaultSettings();
    percent[semitonesKey] = false;
    const struct {
        bool semitones;
        QString typed;
        double pitch;
        QString shown;
    } cases[] = {
        {false, "200", 12, "200.000%"}, {false, "400%", 12, "200.000%"}, {false, "50", -12, "50.000%"},
        {true, "7", 7, "7.000"},        {true, "-30", -12, "-12.000"},   {true, "1.5", 1.5, "1.500"},
        {false, "0", 0, "100.000%"},    {false, "-5", 0, "100.000%"},    {true, "loud", 0, "0.000"},
    };
    for (const auto& [semitones, typed, pitch, shown] : cases) {
        SCOPED_TRACE(typed.toStdString());
        QVariantMap settings = defaultSettings();
        settings[semitonesKey] = semitones;
        settings = after(settings, pitchDisplayKey, typed);
        EXPECT_NEAR(settings[pitchKey].toDouble(), pitch, 1e-9) << typed.toStdString();
        EXPECT_EQ(settings[pitchDisplayKey].toString(), shown) << typed.toStdString();
    }
    EXPECT_EQ(after(after(defaultSettings(), pitchKey, 12.0), semitonesKey, false)[pitchDisplayKey],
              "200.000%");
}

TEST(PitchSpeed, SpeedStaysWithinWhatTheStretcherTakes)
{
    const struct {
        const char* key;
        double value;
        double speed;
    } cases[] = {
        {speedKey, 0, 20},    {speedKey, -50, 20},   {speedKey, 10, 20},    {speedKey, 800, 500},
        {speedKey, 250, 250}, {logSpeedKey, -9, 20}, {logSpeedKey, 4, 500}, {logSpeedKey, 2, 400},
    };
    for (const auto& [key, value, speed] : cases) {
        SCOPED_TRACE(testing::Message() << key << " " << value);
        const QVariantMap settings = after(defaultSettings(), key, value);
        EXPECT_NEAR(settings[speedKey].toDouble(), speed, 1e-9) << key << " " << value;
        EXPECT_NEAR(settings[logSpeedKey].toDouble(), std::log2(speed / 100), 1e-9) << key << " " << value;
        const double ratio = effectSettings(settings)[speedKey].toDouble();
        EXPECT_TRUE(std::isfinite(ratio) && ratio >= 0.2 - 1e-9 && ratio <= 5 + 1e-9) << ratio;
    }
    // A locked pitch cannot drive the speed out of range either.
    QVariantMap settings = locked();
    settings[logSpeedKey] = 2.0;
    follow(settings, logSpeedKey);
    settings = after(settings, pitchKey, 40.0);
    EXPECT_DOUBLE_EQ(settings[speedKey].toDouble(), 500);
    EXPECT_DOUBLE_EQ(settings[pitchKey].toDouble(), 12 * std::log2(5.0));
}

TEST(PitchSpeed, TypedLengthWithinHalfAndTwice)
{
    EXPECT_EQ(speedRatioForLength(1000, 500), 2.0);
    EXPECT_EQ(speedRatioForLength(1000, 2000), 0.5);
    EXPECT_FALSE(speedRatioForLength(1000, 499));
    EXPECT_FALSE(speedRatioForLength(1000, 2001));
    EXPECT_FALSE(speedRatioForLength(0, 10));
    // Below two frames counts as one.
    EXPECT_EQ(speedRatioForLength(2, 0), 2.0);

    QVariantMap settings = locked();
    setSpeedRatio(settings, 2);
    EXPECT_DOUBLE_EQ(settings[speedKey].toDouble(), 200);
    EXPECT_DOUBLE_EQ(settings[pitchKey].toDouble(), 12);
    EXPECT_EQ(resultingLength(44100, settings), 22050);
    EXPECT_FALSE(resultingLength(0, settings));
}

TEST(PitchSpeed, DefaultsGiveTheStretcherNoChange)
{
    const QVariantMap effect = effectSettings(defaultSettings());
    EXPECT_EQ(effect[pitchKey].toDouble(), 1);
    EXPECT_EQ(effect[speedKey].toDouble(), 1);
    EXPECT_EQ(effect[qualityKey].toInt(), 2);
}
