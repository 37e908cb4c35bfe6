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
