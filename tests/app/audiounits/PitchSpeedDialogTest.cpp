#include "app/audiounits/PitchSpeedPlug.h"
#include "app/effects/PitchSpeed.h"
#include "framework/model/ZVTrack.h"
#include "support/AlertAnswerer.h"
#include "support/Sounds.h"
#include "support/Testing.h"
#include "support/Typing.h"

#include <QLineEdit>
#include <QTest>

using namespace pitchSpeed;

namespace {

/// The dialog with its defaults, over a second of sound.
class PitchSpeedDialog : public testing::Test {
protected:
    PitchSpeedDialog()
    {
        dialog.doSetSettings(defaultSettings());
        dialog.setTrack(trackOf({Samples(44100, 0.1f)}));
    }

    /// Shown, and given the keys.
    bool showActive()
    {
        dialog.runNonmodal();
        return eventually([&] { return dialog.isActiveWindow(); });
    }

    ZVPitchSpeedController dialog;
};

} // namespace

TEST_F(PitchSpeedDialog, ControlsStayLinkedAndTypedLengthsAreChecked)
{
    dialog.values().setValue(lockKey, true);
    dialog.values().setValue(speedKey, 200.0);
    EXPECT_DOUBLE_EQ(dialog.values().value(pitchKey).toDouble(), 12);
    EXPECT_DOUBLE_EQ(dialog.values().value(logSpeedKey).toDouble(), 1);
    EXPECT_EQ(dialog.values().value(pitchDisplayKey).toString(), "12.000");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("resLength")->text(), dialog.resLength());
    EXPECT_FALSE(dialog.resLength().isEmpty());

    // A speed of nothing is held at the slowest, and never gives a length of infinity.
    dialog.values().setValue(speedKey, 0.0);
    EXPECT_DOUBLE_EQ(dialog.values().value(speedKey).toDouble(), slowestPercent);

    AlertAnswerer answers({"OK"});
    EXPECT_FALSE(dialog.setResLength("00'10''000"));
    EXPECT_TRUE(eventually([&] { return answers.alerts().size() == 1; }));
    EXPECT_DOUBLE_EQ(dialog.values().value(speedKey).toDouble(), slowestPercent);
    EXPECT_TRUE(dialog.setResLength("00'00''500"));
    EXPECT_DOUBLE_EQ(dialog.values().value(speedKey).toDouble(), 200);
    EXPECT_DOUBLE_EQ(dialog.values().value(pitchKey).toDouble(), 12);

    dialog.reset();
    EXPECT_DOUBLE_EQ(dialog.values().value(pitchKey).toDouble(), 0);
    EXPECT_DOUBLE_EQ(dialog.values().value(speedKey).toDouble(), 100);
    EXPECT_EQ(effectSettings(dialog.settings())[speedKey].toDouble(), 1);
}

TEST_F(PitchSpeedDialog, ReturnAfterARefusedLengthKeepsTheDialogOpen)
{
    dialog.runNonmodal();
    auto* length = dialog.findChild<QLineEdit*>("resLength");
    length->setFocus();
    ASSERT_TRUE(eventually([&] { return length->hasFocus(); }));

    AlertAnswerer answers({"OK"});
    length->selectAll();
    QTest::keyClicks(length, "00'10''000");
    QTest::keyClick(length, Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return answers.alerts().size() == 1; }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.wasOK());

    // A length in range is taken, and Return then confirms with it.
    length->setFocus();
    length->selectAll();
    QTest::keyClicks(length, "00'00''500");
    QTest::keyClick(length, Qt::Key_Return);
    EXPECT_TRUE(dialog.wasOK());
    EXPECT_DOUBLE_EQ(dialog.values().value(speedKey).toDouble(), 200);
}

TEST_F(PitchSpeedDialog, ThePitchIsTakenAsTypedInPercentOrSemitones)
{
    ASSERT_TRUE(showActive());
    auto* typed = dialog.findChild<QLineEdit*>(pitchDisplayKey);

    const struct {
        bool inSemitones;
        const char* keys;
        double semitones;
        const char* shown;
    } cases[] = {
        {false, "200", 12, "200.000%"},
        {false, "50%", -12, "50.000%"},
        {true, "12", 12, "12.000"},
        {true, "-7.5", -7.5, "-7.500"},
    };
    for (const auto& [inSemitones, keys, semitones, shown] : cases) {
        SCOPED_TRACE(testing::Message() << (inSemitones ? "semitones: " : "percent: ") << keys);
        dialog.values().setValue(semitonesKey, inSemitones);
        typed->setFocus();
        ASSERT_TRUE(eventually([&] { return typed->hasFocus(); }));
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, keys);
        EXPECT_EQ(typed->text(), keys);
        QTest::keyClick(typed, Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(dialog.values().value(pitchKey).toDouble(), semitones) << keys;
        EXPECT_EQ(typed->text(), shown);
    }

    // Return takes the typing and confirms with it.
    typed->setFocus();
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, "3");
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_TRUE(dialog.wasOK());
    EXPECT_DOUBLE_EQ(dialog.values().value(pitchKey).toDouble(), 3);
}

TEST_F(PitchSpeedDialog, EveryNumberFieldTakesWhatIsTyped)
{
    ASSERT_TRUE(showActive());
    EXPECT_THAT(
        numberFieldsThatMistype(&dialog, [&](const QString& key) { return dialog.values().value(key); }),
        testing::IsEmpty());
}
