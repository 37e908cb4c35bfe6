#include "platform/system/Threads.h"

#include "support/Testing.h"

#include <latch>

TEST(Threads, ResultsAndFailuresOfTheMainThreadReachTheWorker)
{
    async([] {
        EXPECT_FALSE(isMainThread());
        EXPECT_TRUE(inMain([] { return isMainThread(); }));
        EXPECT_THROW(inMain([] { throw std::range_error("no"); }), std::range_error);
    });
    finishAsyncWork();
}

TEST(Threads, BlockedWorkNeverStarvesLaterWork)
{
    constexpr int workers = 100;
    std::latch everyoneRuns(workers);
    for (int index = 0; index < workers; ++index)
        async([&] { everyoneRuns.arrive_and_wait(); });
    finishAsyncWork();
    EXPECT_TRUE(everyoneRuns.try_wait());
}

TEST(Threads, WhatAWorkerThrowsIsReportedOnTheMainThread)
{
    bool reportedInMain = false;
    setUncaughtHandler([&](const std::exception_ptr&) { reportedInMain = isMainThread(); });
    async([] { throw std::runtime_error("lost"); });
    EXPECT_TRUE(eventually([&] { return reportedInMain; }));
    setUncaughtHandler({});
}
