#include "app/views/ValueTransformers.h"

#include "framework/ui/ZVSoundUnitManager.h"
#include "support/Sounds.h"
#include "support/Testing.h"

TEST(Transformers, SampleRatesWithOrWithoutTheirUnit)
{
    const struct {
        QString text;
        std::optional<int> rate;
    } cases[] = {
        {" 48000 hz ", 48000}, {"48000Hz", 48000},   {"44100", 44100},        {"44.1 kHz", std::nullopt},
        {"", std::nullopt},    {"-5", std::nullopt}, {"\n96000 HZ\t", 96000}, {"4,8000", std::nullopt},
    };
    for (const auto& [text, rate] : cases)
        EXPECT_EQ(parseSampleRate(text), rate) << text.toStdString();
}

TEST(Transformers, FramesAsTextAtTheCurrentTracksRate)
{
    auto& transformer = ZVSelectionTransformer::sharedInstance();
    const auto& units = ZVSoundUnitManager::sharedInstance();
    EXPECT_EQ(transformer.transformedValue(std::nullopt), std::nullopt);
    EXPECT_EQ(transformer.reverseTransformedValue(std::nullopt), std::nullopt);

    const TrackPtr track = trackOf({Samples(10, 0.0f)}, 22050);
    int changes = 0;
    const auto connection =
        QObject::connect(&transformer, &ZVSelectionTransformer::changed, [&] { ++changes; });
    transformer.setCurrentTrack(track);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(transformer.transformedValue(22050), units.stringForLength(22050, 22050, track->beats()));
    EXPECT_EQ(transformer.reverseTransformedValue(*transformer.transformedValue(44100)), 44100);
    EXPECT_EQ(positionText(PositionValue{44100, 44100, 0}), units.stringForLength(44100, 44100));
    EXPECT_EQ(positionText(std::nullopt), std::nullopt);
    transformer.setCurrentTrack(nullptr);
    QObject::disconnect(connection);
}
