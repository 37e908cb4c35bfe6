#include "app/widgets/ZVTapController.h"

#include "support/Testing.h"

#include <QDoubleSpinBox>

namespace {

/// Taps at the given spacings, in microseconds, after a first tap at 10 s; the tempos published.
std::vector<std::optional<double>> tapped(ZVTapController& tap, const std::vector<std::int64_t>& spacings)
{
    std::int64_t now = 10'000'000;
    std::vector<std::optional<double>> published{tap.tapAt(now)};
    for (std::int64_t spacing : spacings)
        published.push_back(tap.tapAt(now += spacing));
    return published;
}

} // namespace

TEST(TapTempo, SteadyHalfSecondsGive120AtTheFifthTap)
{
    ZVTapController tap;
    QDoubleSpinBox field;
    field.setRange(10, 500);
    tap.attach(&field, nullptr);
    std::vector<double> signalled;
    QObject::connect(&tap, &ZVTapController::bpmChanged, [&](double bpm) { signalled.push_back(bpm); });

    const auto published = tapped(tap, {500'000, 500'000, 500'000, 500'000, 500'000});
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_FALSE(published[index]) << "tap " << index + 1;
    EXPECT_EQ(published[4], 120.0);
    EXPECT_EQ(published[5], 120.0);
    EXPECT_THAT(signalled, testing::ElementsAre(120.0, 120.0));
    EXPECT_EQ(field.value(), 120.0);

    // At this spacing the sum of squares of five equal tempos rounds below the square of their mean.
    ZVTapController uneven;
    EXPECT_EQ(tapped(uneven, {499'999, 499'999, 499'999, 499'999, 499'999}).back(), 120.0);
}

TEST(TapTempo, TruncatesPausesAndIrregularTapsPublishNothing)
{
    {
        // Intervals of 600.18 ms: a mean of 99.97 per minute, which is cut, not rounded.
        ZVTapController tap;
        EXPECT_EQ(tapped(tap, {600'180, 600'180, 600'180, 600'180}).back(), 99.9);
    }
    {
        // Slower than one tap a second never publishes, however steady.
        ZVTapController tap;
        for (const auto& published : tapped(tap, {1'000'000, 1'000'000, 1'000'000, 1'000'000, 1'000'000}))
            EXPECT_FALSE(published);
    }
    {
        // A deviation of a third of the mean or more is no tempo.
        ZVTapController tap;
        EXPECT_FALSE(tapped(tap, {200'000, 900'000, 200'000, 900'000}).back());
    }
    {
        // A pause starts a new series, which again needs four intervals.
        ZVTapController tap;
        const auto published =
            tapped(tap, {500'000, 500'000, 500'000, 500'000, 2'000'000, 250'000, 250'000, 250'000, 250'000});
        EXPECT_EQ(published[4], 120.0);
        EXPECT_FALSE(published[5]);
        EXPECT_FALSE(published[8]);
        EXPECT_EQ(published[9], 240.0);
    }
}
