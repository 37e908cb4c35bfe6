#include "app/widgets/ZVGenericScaleView.h"

#include "support/Testing.h"

namespace {

TEST(ScaleLayout, StepsAreRoundForTheRoomThereIs)
{
    const struct {
        double length;
        double step;
        int subdivisions;
        std::vector<double> majors;
    } cases[] = {
        {150, 1, 5, {0}},
        {600, 0.2, 2, {0, 0.2, 0.4, 0.6, 0.8}},
        {300, 0.5, 5, {0, 0.5}},
    };
    for (const auto& [length, step, subdivisions, majors] : cases) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        const auto layout = ScaleLayout::of(0, 1, false, false, length);
        ASSERT_TRUE(layout) << length;
        EXPECT_DOUBLE_EQ(layout->step, step) << length;
        EXPECT_EQ(layout->subdivisions, subdivisions) << length;
        ASSERT_EQ(layout->majors.size(), majors.size()) << length;
        for (std::size_t index = 0; index < majors.size(); ++index)
            EXPECT_NEAR(layout->majors[index], majors[index], 1e-12) << length;
    }
}

TEST(ScaleLayout, LogarithmicScalesStepByDecadesOrDoublings)
{
    const auto decades = ScaleLayout::of(20, 20000, true, true, 210);
    ASSERT_TRUE(decades);
    EXPECT_DOUBLE_EQ(decades->step, 1);
    // The first label, 10, lies below the visible start.
    EXPECT_EQ(decades->majors, (std::vector<double>{1, 2, 3, 4}));

    const auto fine = ScaleLayout::of(100, 1000, true, true, 700);
    ASSERT_TRUE(fine);
    EXPECT_NEAR(fine->step, 0.30102999566398114 / 3, 1e-7);
}

TEST(ScaleLayout, NothingWithoutARange)
{
    EXPECT_FALSE(ScaleLayout::of(1, 1, false, false, 100));
    EXPECT_FALSE(ScaleLayout::of(0, 100, true, false, 100));
    EXPECT_FALSE(ScaleLayout::of(0, 1, false, false, 0));
}

} // namespace
