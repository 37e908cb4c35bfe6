#include "app/audiounits/PresetFiles.h"
#include "app/audiounits/ZVAUController.h"
#include "app/audiounits/ZVAUGenericView.h"
#include "platform/system/UserDefaults.h"
#include "platform/units/UnitCatalog.h"
#include "support/AlertAnswerer.h"
#include "support/Testing.h"
#include "support/Typing.h"

#include <QDoubleSpinBox>
#include <QSlider>
#include <QTemporaryDir>

namespace {

class SettingsWindow : public testing::Test {
protected:
    SettingsWindow() { wrapper->initialise(DKStreamDescription{44100, 2}); }

    float pitch() const { return wrapper->unit()->parameterValue("pitch"); }

    HolderPtr holder = ZVAudioUnitsHolder::holderForEffect(UnitCatalog::timePitchUri);
    WrapperPtr wrapper = holder->instantiateNow();
    ZVAUController window{wrapper, holder->name()};
    QTemporaryDir folder;
};

} // namespace

TEST_F(SettingsWindow, GenericViewSetsTheUnitsParameters)
{
    auto* slider = window.findChild<QSlider*>("pitch");
    ASSERT_TRUE(slider);
    const UnitParameter& parameter = wrapper->unit()->parameters()[wrapper->unit()->parameterIndex("pitch")];
    slider->setValue(ZVAUGenericView::sliderSteps);
    EXPECT_EQ(pitch(), parameter.maximum);
    slider->setValue(0);
    EXPECT_EQ(pitch(), parameter.minimum);

    // A value set elsewhere shows in the controls.
    wrapper->unit()->setParameterValue("pitch", 0);
    EXPECT_TRUE(eventually([&] { return slider->value() == ZVAUGenericView::sliderSteps / 2; }));
}

TEST_F(SettingsWindow, EveryNumberFieldTakesWhatIsTyped)
{
    window.runNonmodal();
    ASSERT_TRUE(eventually([&] { return window.isActiveWindow(); }));
    EXPECT_THAT(numberFieldsThatMistype(&window), testing::IsEmpty());
    EXPECT_NE(pitch(), 0);
    window.cancel();
}

TEST(GenericView, SlidersFollowTheScaleOfTheParameter)
{
    const UnitParameter linear{.symbol = "gain", .minimum = -10, .maximum = 10};
    const UnitParameter logarithmic{.symbol = "freq", .minimum = 20, .maximum = 20000, .logarithmic = true};
    const UnitParameter whole{.symbol = "taps", .minimum = 1, .maximum = 8, .integer = true, .unit = "x"};
    EXPECT_EQ(ZVAUGenericView::sliderPosition(linear, 0, 1000), 500);
    EXPECT_EQ(ZVAUGenericView::sliderPosition(logarithmic, 632.456f, 1000), 500);
    EXPECT_NEAR(ZVAUGenericView::sliderValue(logarithmic, 500, 1000), 632.456, 0.01);
    EXPECT_EQ(ZVAUGenericView::sliderValue(logarithmic, 1000, 1000), 20000);
    EXPECT_EQ(ZVAUGenericView::sliderPosition(linear, 99, 1000), 1000);
    EXPECT_EQ(ZVAUGenericView::sliderValue(whole, 480, 1000), 4);
    EXPECT_EQ(ZVAUGenericView::valueText(whole, 4), "4 x");
    const UnitParameter named{.symbol = "mode", .enumeration = true, .scalePoints = {{0, "Off"}, {1, "On"}}};
    EXPECT_EQ(ZVAUGenericView::valueText(named, 1), "On");
    // A range of nothing has one place.
    EXPECT_EQ(ZVAUGenericView::sliderPosition(UnitParameter{.minimum = 1, .maximum = 1}, 1, 1000), 0);
}

TEST_F(SettingsWindow, ReportsSettingsOnlyOnceTheUnitHasSome)
{
    EXPECT_TRUE(window.settings().isEmpty());
    window.doSetSettings({});
    EXPECT_TRUE(window.settings().isEmpty());
    window.setWasSet(true);
    EXPECT_TRUE(window.settings().contains(paramsKey));
    EXPECT_EQ(window.settingsName(), holder->prefsIdentifier());
}

TEST_F(SettingsWindow, ExportedPresetImportsAndRestoresTheUnit)
{
    wrapper->unit()->setParameterValue("pitch", 700);
    const QString path = folder.filePath("Fifth up.aupreset");
    window.exportPresetTo(path);
    EXPECT_EQ(readPresetFile(path)["name"], "Fifth up");

    window.show();
    wrapper->unit()->setParameterValue("pitch", -300);
    window.loadPresetFromFile(path);
    EXPECT_EQ(pitch(), 700);
    const QVariantList presets = defaults().value(holder->prefsIdentifier()).toList();
    ASSERT_FALSE(presets.isEmpty());
    EXPECT_EQ(presets.last().toMap()["name"], "Fifth up");

    // Again, keeping the one there: it becomes current, and nothing is added.
    wrapper->unit()->setParameterValue("pitch", 100);
    AlertAnswerer answers({"No", "No"});
    window.loadPresetFromFile(path);
    EXPECT_EQ(answers.alerts().size(), 2u);
    EXPECT_EQ(defaults().value(holder->prefsIdentifier()).toList().size(), presets.size());
    EXPECT_EQ(pitch(), 700);
}

TEST_F(SettingsWindow, BadPresetFilesAndFailedExportsAreTold)
{
    AlertAnswerer answers({"OK", "OK"});
    window.loadPresetFromFile(folder.filePath("none.aupreset"));
    window.exportPresetTo(folder.filePath("no folder/x.aupreset"));
    EXPECT_TRUE(eventually([&] { return answers.messages().size() == 2; }));
    ASSERT_EQ(answers.messages().size(), 2);
    EXPECT_TRUE(answers.messages()[0].contains("valid plug-in preset"));
    EXPECT_TRUE(answers.messages()[1].contains("x.aupreset")) << answers.messages()[1].toStdString();
}
