#include "app/formats/aiff/ZVAIFFFormat.h"
#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/chunks/ZVAIFFFormatController.h"
#include "platform/system/UserDefaults.h"
#include "support/Sounds.h"
#include "support/Testing.h"
#include "support/Typing.h"

#include <QComboBox>

TEST(FormatSettings, TheDialogOffersTheCodecsOfItsFileType)
{
    const auto titles = [](ZVAIFFFormatController& dialog) {
        QStringList found;
        const auto* codecs = dialog.findChild<QComboBox*>(saveSettings::formatID);
        for (int index = 0; codecs && index < codecs->count(); ++index)
            found << codecs->itemText(index);
        return found;
    };
    ZVAIFFFormatController wave("ZVTestWaveSettings", ZVAIFFFormatController::FileType::wave);
    EXPECT_EQ(titles(wave), (QStringList{"PCM", "A-Law 2:1", "µ-Law 2:1"}));
    EXPECT_EQ(wave.windowTitle(), "WAVE Settings");
    ZVAIFFFormatController aiff("ZVTestAIFFSettings", ZVAIFFFormatController::FileType::aifc);
    EXPECT_EQ(titles(aiff), (QStringList{"PCM", "A-Law 2:1", "µ-Law 2:1", "IMA 4:1"}));

    aiff.doSetSettings({{saveSettings::formatID, codec::ima4}, {saveSettings::dither, false}});
    EXPECT_FALSE(aiff.uncompressed());
    auto* codecs = aiff.findChild<QComboBox*>(saveSettings::formatID);
    EXPECT_EQ(codecs->currentText(), "IMA 4:1");
    codecs->setCurrentIndex(0);
    emit codecs->activated(0);
    EXPECT_TRUE(aiff.uncompressed());
}

TEST(FormatSettings, ClosingTheDialogKeepsTheDitherChoice)
{
    const ScopedSetting dither(setting::noDither, false);
    ZVAIFFFormatController dialog("ZVTestAIFFSettings", ZVAIFFFormatController::FileType::aifc);
    dialog.doSetSettings({{saveSettings::dither, false}});
    dialog.runNonmodal();
    dialog.ok();
    EXPECT_TRUE(defaults().boolForKey(setting::noDither));
}

TEST(FormatSettings, TheSampleRateIsTakenAsTyped)
{
    ZVAIFFFormatController dialog("ZVTestAIFFSettings", ZVAIFFFormatController::FileType::aifc);
    dialog.doSetSettings({{saveSettings::resample, true}, {saveSettings::resampleRate, 44100}});
    dialog.runNonmodal();
    ASSERT_TRUE(eventually([&] { return dialog.isActiveWindow(); }));
    EXPECT_THAT(
        numberFieldsThatMistype(&dialog, [&](const QString& key) { return dialog.values().value(key); }),
        testing::IsEmpty());
    dialog.cancel();
}

TEST(FormatSettings, AIFFSettingsComeFromTheMetadata)
{
    const ZVAIFFFormat format;
    EXPECT_FALSE(
        format.extractAIFFSettingsFromMetadata({{meta::codecID, codec::linearPCM}}).contains("formatID"));
    EXPECT_EQ(format.extractAIFFSettingsFromMetadata({{meta::codecID, codec::ima4}}).value("formatID"),
              codec::ima4);
    EXPECT_EQ(format.extractAIFFSettingsFromMetadata({{meta::bitdepth, 20}}).value("bitdepth"), 24);
    EXPECT_EQ(format.extractAIFFSettingsFromMetadata({}).value("bitdepth"), 16);
    {
        const ScopedSetting noDither(setting::noDither, true);
        EXPECT_EQ(format.extractAIFFSettingsFromMetadata({}).value("dither"), false);
    }
    EXPECT_THAT(format.lossesFor({trackOf({{0}}), trackOf({{0}})}, {}), testing::SizeIs(1));
}
