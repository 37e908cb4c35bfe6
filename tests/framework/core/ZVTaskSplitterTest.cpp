#include "framework/core/ZVTaskSplitter.h"
#include "support/Testing.h"

TEST(ZVTaskSplitter, MapsEachShareOntoTheWhole)
{
    struct Master : ZVProcessing {
        bool progressTask(float fraction) override
        {
            reported.push_back(fraction);
            return fraction == 1;
        }
        std::vector<float> reported;
    } master;

    ZVTaskSplitter splitter(master, {1, 1, 2});
    for (int share = 0; share < 4; ++share) {
        splitter.progress(0.5);
        splitter.startNextTask();
    }
    EXPECT_THAT(master.reported, testing::ElementsAre(0.125f, 0.375f, 0.75f, 0.75f));
    EXPECT_THROW(splitter.progress(1), Cancelled);
}
