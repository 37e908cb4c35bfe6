#include "framework/playback/DeviceDescriptions.h"
#include "framework/core/Strings.h"
#include "support/Testing.h"

TEST(DeviceDescriptions, APortThatTheDeviceLacksBecomesItsLastAndTheInputNamesItsPort)
{
    DKDevice card{.deviceUID = "card",
                  .deviceName = "Card",
                  .direction = DKDirection::Input,
                  .dataSources = {{"mic", "Microphone"}, {"line", "Line In"}},
                  .volumes = {1, 1}};
    const struct {
        QString asked;
        QString source;
    } cases[] = {{"Microphone", "Microphone"}, {"Line In", "Line In"}, {"Radio", "Line In"}, {"", "Card"}};
    for (const auto& [asked, source] : cases)
        EXPECT_EQ(descriptionForSource(card, asked)->source, source) << qPrintable(asked);

    EXPECT_EQ(inputName(card), localized("Input source: %@", QString("Card")));
    card.dataSource = card.dataSources[1];
    EXPECT_EQ(inputName(card), localized("Input source: %@", QString("Line In")));

    card.dataSources.clear();
    EXPECT_EQ(descriptionForSource(card, "Microphone")->source, "Card");
    card.deviceName.clear();
    EXPECT_FALSE(descriptionForSource(card, {}));
}

TEST(DeviceDescriptions, RowsForEachPortAndSummaries)
{
    DKDevice speakers{.deviceID = 1,
                      .deviceUID = "alsa_output.pci",
                      .deviceName = "Speakers",
                      .transportType = "pci",
                      .volumes = {1, 1}};
    speakers.dataSources = {{"analog-output-speaker", "Speakers", true},
                            {"analog-output-headphones", "Headphones", false}};
    const DKDevice virtualDevice{
        .deviceID = 2, .deviceUID = "KorvaneVD_1", .deviceName = "Korvane", .volumes = {1}};
    const DKDevice microphone{.deviceID = 3,
                              .deviceUID = "mic",
                              .deviceName = "Microphone",
                              .transportType = "usb",
                              .direction = DKDirection::Input,
                              .volumes = {1}};
    const std::vector<DKDevice> devices{speakers, virtualDevice, microphone};

    const auto outputs = deviceListForDirection(DKDirection::Output, devices);
    ASSERT_EQ(outputs.size(), 3);
    EXPECT_EQ(outputs[0].id, "defaultOutput");
    EXPECT_TRUE(outputs[0].bold);
    EXPECT_EQ(outputs[1].source, "Speakers");
    EXPECT_EQ(outputs[2].source, "Headphones");
    EXPECT_EQ(outputs[2].port, localized("PCI"));
    const auto inputs = deviceListForDirection(DKDirection::Input, devices);
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].id, "defaultInput");
    EXPECT_EQ(inputs[1].source, "Microphone");
    EXPECT_TRUE(deviceListForDirection(DKDirection::Output, {}).empty());

    // A device whose model line changed is still found by its name on the server.
    std::vector<DeviceDescription> list{systemDeviceDescriptionForDirection(DKDirection::Output),
                                        {.device = "Card", .id = "ZVType:new model:0:2\ncard"}};
    EXPECT_EQ(deviceMatchingSummary("ZVType:old model:0:2\ncard", list)->device, "Card");
    EXPECT_FALSE(deviceMatchingSummary("ZVType:old model:0:2\nother", list));
    EXPECT_EQ(deviceMatchingSummary("defaultOutput", list)->id, "defaultOutput");
}
