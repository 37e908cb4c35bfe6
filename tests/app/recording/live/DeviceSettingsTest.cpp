#include "app/recording/DeviceInputs.h"
#include "app/recording/ZVRecordSettingsController.h"
#include "app/recording/ZVSoundRecorderSource.h"
#include "app/recording/ZVSoundRecorderSourceFactory.h"
#include "framework/core/SettingKeys.h"
#include "framework/playback/DeviceInfoNotice.h"
#include "platform/system/UserDefaults.h"
#include "support/SoundServer.h"
#include "support/Testing.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

TEST(DeviceSettings, BufferSizesRunThroughThePowersOfTwoAndLabelsCountChannels)
{
    using Sizes = std::vector<Frame>;
    EXPECT_EQ(ZVRecordSettingsController::bufferSizes(64, 100), (Sizes{64, 100}));
    EXPECT_EQ(ZVRecordSettingsController::bufferSizes(14, 128), (Sizes{14, 16, 32, 64, 128}));
    EXPECT_EQ(ZVRecordSettingsController::bufferSizes(64, 8192).size(), 8);
    EXPECT_EQ(ZVRecordSettingsController::formatLabel({44100, 1, SampleType::Int16}), "1 ch / 16 bit");
    EXPECT_EQ(ZVRecordSettingsController::formatLabel({44100, 6}), "6 chs / 32 bit");
}

TEST(DeviceSettings, TheChannelMapFitsTheDevice)
{
    const PluggedSink mono("mono", 44100, 1);
    const struct {
        QString device;
        ChannelMap stored;
        int left, right;
    } cases[] = {
        {"out.monitor", {}, 0, 1},
        {"mono.monitor", {}, 0, 0},
        {"out.monitor",
         {QVariantMap{{"id", "fl"}, {"channel", 5}}, QVariantMap{{"id", "fr"}, {"channel", 0}}},
         0,
         0},
        {"out.monitor", {QVariantMap{{"id", "fl"}, {"channel", 1}}}, 1, 1},
    };
    for (const auto& [uid, stored, left, right] : cases) {
        SCOPED_TRACE(uid.toStdString());
        const DKDevice device = awaitDevice(uid);
        const QString key = setting::inputMap + device.deviceType();
        defaults().setValue(key, stored);
        ZVRecordSettingsController controller;
        controller.setDevice(device);
        EXPECT_EQ(controller.channel("fl"), left) << qPrintable(uid);
        EXPECT_EQ(controller.channel("fr"), right) << qPrintable(uid);
        EXPECT_EQ(controller.channelMap().at(0).toMap().value("type"), "Left");
        defaults().remove(key);
    }
}

TEST(DeviceSettings, TheSheetStoresTheMapTellsTheSourceAndKeepsItForTheCaller)
{
    const DKDevice device = awaitDevice("out.monitor");
    const QString key = setting::inputMap + device.deviceType();
    defaults().remove(key);
    InputDescription input = inputDescriptionFor(*descriptionForSource(device, {}));
    auto& factory = dynamic_cast<ZVSoundRecorderSourceFactory&>(*input.sourceFactory);
    auto source = factory.sourceForDescription(input);
    factory.setCurrentSource(source.get());
    int notices = 0;
    const QObject receiver;
    QObject::connect(&DeviceInfoNotice::shared(), &DeviceInfoNotice::changeDeviceInfo, &receiver,
                     [&] { ++notices; });

    QWidget* button = factory.settingsView();
    ASSERT_TRUE(button);
    EXPECT_EQ(factory.settingsView(), button);
    QWidget window;
    button->setParent(&window);
    window.show();
    static_cast<QPushButton*>(button)->click();
    QDialog* sheet = factory.settingsController()->infoWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(eventually([&] { return sheet->isVisible(); }));

    QComboBox* left = nullptr;
    for (auto* box : sheet->findChildren<QComboBox*>())
        if (box->accessibleName() == "Left channel")
            left = box;
    ASSERT_TRUE(left);
    ASSERT_EQ(left->count(), 2);
    left->setCurrentIndex(1);
    emit left->activated(1);
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

    EXPECT_FALSE(factory.settingsController()->infoWindow());
    EXPECT_EQ(channelForType(defaults().value(key).toList(), "fl"), 1);
    EXPECT_EQ(channelForType(factory.settings().value("channels").toList(), "fl"), 1);
    EXPECT_EQ(factory.settingsController()->channel("fl"), 1);
    EXPECT_EQ(notices, 1);
    const auto* routed = dynamic_cast<ZVSoundRecorderSource&>(*source).graph();
    EXPECT_TRUE(routed->inputCrosspoints().at(1, 0) && routed->inputCrosspoints().at(1, 1));
    defaults().remove(key);
}

TEST(DeviceSettings, TheSheetClosesWhenTheDeviceGoes)
{
    PluggedSink gone("gone");
    ZVRecordSettingsController controller;
    std::optional<int> result;
    controller.runDevice(awaitDevice("gone.monitor"), nullptr, [&](int answer) { result = answer; });
    ASSERT_TRUE(controller.infoWindow());
    gone.unplug();
    EXPECT_TRUE(eventually([&] { return result.has_value(); }));
    EXPECT_FALSE(controller.infoWindow());

    // Cancelling keeps nothing, not even for the next run.
    controller.runDevice(awaitDevice("out.monitor"), nullptr, [&](int answer) { result = answer; });
    const int left = controller.channel("fl");
    controller.setChannel("fl", 1 - left);
    controller.infoWindow()->reject();
    EXPECT_EQ(result, ZVRecordSettingsController::aborted);
    EXPECT_EQ(controller.channel("fl"), left);
}
