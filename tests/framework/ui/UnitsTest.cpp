#include "framework/core/SettingKeys.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

namespace {

constexpr auto standard = "|60:2|'|1:2|''|1/1000:3|";

class Units : public testing::Test {
protected:
    ~Units() override { defaults().removeAll(); }

    static void use(const QString& pattern, DisplayUnit unit = DisplayUnit::Seconds)
    {
        defaults().setValue(setting::displayFormat, pattern);
        defaults().setValue(setting::displayUnit, int(unit));
    }

    const ZVSoundUnitManager& units = ZVSoundUnitManager::sharedInstance();
};

} // namespace

TEST_F(Units, LengthsBecomeTextAndComeBack)
{
    using enum DisplayUnit;
    const struct {
        const char* pattern;
        DisplayUnit unit;
        double rate;
        Frame length;
        const char* text;
    } cases[] = {
        {standard, Seconds, 44100, 2'725'380, "01'01''800"},
        {standard, Seconds, 44100, 198'450'000, "75'00''000"},
        {standard, Seconds, 44100, -66'150, "-00'01''500"},
        {"|1:2|'|60:2|", Seconds, 1000, 125'000, "05'02"},
        {"%s%n |1| µs 100%", Seconds, 1000, 7000, "%s%n 7 µs 100%"},
        {"|4|.||.|1/96:2", Beats, 48000, 24000 * 6 + 250, "1.2.01"},
        {"||", Frames, 44100, 5'000'000'001, "5000000001"},
        {"no fields", Seconds, 44100, 0, "no fields"},
    };
    for (const auto& [pattern, unit, rate, length, text] : cases) {
        SCOPED_TRACE(testing::Message() << pattern << ": " << text);
        use(pattern, unit);
        EXPECT_EQ(units.stringForLength(length, rate, 120), text);
        EXPECT_EQ(units.lengthForString(text, rate, 120), length) << text;
    }
}

TEST_F(Units, ParsingIsExactAndTakesWhatItCan)
{
    for (Frame milliseconds = 0; milliseconds < 36'000'000; milliseconds += milliseconds / 1000 + 1) {
        const QString text = units.stringForLength(milliseconds * 48, 48000);
        ASSERT_EQ(units.lengthForString(text, 48000), milliseconds * 48) << qPrintable(text);
    }
    EXPECT_EQ(units.lengthForString("00'00''001", 44100), 44);
    EXPECT_EQ(units.lengthForString(" 2' 3", 1000), 123'000);
    EXPECT_EQ(units.lengthForString("soon", 1000), 0);
    EXPECT_GT(units.lengthForString(QString(40, '9'), 44100), 0);
}

TEST_F(Units, UnusableTemplatesAreInvalid)
{
    EXPECT_EQ(units.stringForLength(1, 0.5), "invalid");
    for (const char* pattern :
         {"|1|:|1|", "|0|", "|1/0|", "|1:n%n|", "|1:999999999|", "|4|.|3|", "|32||16||8||4||2||1|"}) {
        use(pattern);
        EXPECT_EQ(units.stringForLength(44100, 44100), "invalid") << pattern;
        EXPECT_EQ(units.lengthForString("1", 44100), 0) << pattern;
        EXPECT_EQ(units.scaleSpacings(123, 44100).frames, 123) << pattern;
    }
}

TEST_F(Units, TheDefaultTempoStandsInForNone)
{
    use("|1|", DisplayUnit::Beats);
    defaults().setValue(setting::defaultRhythm, 60);
    EXPECT_EQ(units.stringForLength(480'000, 48000), "10");
    defaults().setValue(setting::defaultRhythm, 0);
    EXPECT_EQ(units.lengthForString("1", 48000), 6 * 48000);
}

TEST_F(Units, TicksFallOnRoundValues)
{
    const struct {
        double wantedSeconds;
        double seconds;
        int steps;
    } cases[] = {
        {0.0005, 0.001, 15}, {0.0015, 0.001, 5}, {0.0225, 0.02, 10}, {0.2305, 0.25, 5}, {4.5, 4, 4},
        {14.5, 15, 5},       {28, 30, 5},        {200, 120, 2},      {4000, 3000, 5},
    };
    for (const auto& [wantedSeconds, seconds, steps] : cases) {
        SCOPED_TRACE(testing::Message() << wantedSeconds << " s");
        const TickSpacing spacing = units.scaleSpacings(wantedSeconds * 48000, 48000);
        EXPECT_NEAR(spacing.frames, seconds * 48000, 1e-6) << wantedSeconds;
        EXPECT_EQ(spacing.subSampling, steps) << wantedSeconds;
    }
}
