#include "framework/tasks/RunTask.h"
#include "framework/tasks/ZVAccessController.h"
#include "platform/system/Threads.h"
#include "support/Testing.h"

#include <QTimer>

#include <thread>

using testing::ElementsAre;

namespace {

constexpr auto waitingText = "Wait for previous tasks to finish...";

class Access : public testing::Test {
protected:
    void TearDown() override { finishAsyncWork(); }

    /// Starts a task that needs access, and returns when it is waiting for it.
    std::shared_ptr<ZVTaskController> enqueue(const QString& name, const TaskWork& work = {})
    {
        const auto controller = std::make_shared<ZVTaskController>();
        controller->setTaskName("working");
        runTask(name, controller, [=, this](ZVProcessing& task) {
            const AccessGuard guard = access.accessWithTask(task);
            EXPECT_EQ(task.taskName(), "working");
            inMain([&] { served << name; });
            if (work)
                work(task);
        });
        EXPECT_TRUE(eventually([&] { return controller->taskName() == waitingText; }));
        return controller;
    }

    bool isTakenForOthers()
    {
        bool taken = false;
        std::thread([&] {
            taken = access.beingAccessed() && !access.access(0) && !access.access(0.01);
        }).join();
        return taken;
    }

    ZVAccessController access;
    QStringList served;
};

} // namespace

TEST_F(Access, WaitersAreServedInOrderAndACancelledOneLeavesTheLine)
{
    AccessGuard holder = access.access(0);
    enqueue("B");
    const auto cancelled = enqueue("C");
    enqueue("D");
    enqueue("E");

    cancelled->cancel();
    ASSERT_TRUE(eventually([&] { return !cancelled->isRunning(); }));
    EXPECT_TRUE(served.isEmpty());

    holder.releaseAccess();
    finishAsyncWork();
    EXPECT_THAT(served, ElementsAre("B", "D", "E"));
}

TEST_F(Access, NestsOnItsThreadAndMayBeReleasedOnAnother)
{
    ZVTaskController task;
    AccessGuard outer = access.accessWithTask(task);
    access.accessWithTask(ZVProcessing::none()).releaseAccess();
    EXPECT_FALSE(access.beingAccessed());
    EXPECT_TRUE(isTakenForOthers());

    std::thread([&] { outer.releaseAccess(); }).join();
    EXPECT_FALSE(isTakenForOthers());
}

TEST_F(Access, ClosingCancelsAndAwaitsAHolderThatHadToWaitAndNeedsTheMainThread)
{
    AccessGuard first = access.access(0);
    bool woundDown = false;
    enqueue("holder", [&](ZVProcessing& task) {
        access.accessWithTask(task).releaseAccess();
        waitUntil([&] { return task.cancelled(); });
        inMain([&] { woundDown = true; });
    });
    const auto waiter = enqueue("waiter");
    first.releaseAccess();
    ASSERT_TRUE(eventually([&] { return !served.isEmpty(); }));

    access.cancelAllTasks();

    EXPECT_TRUE(woundDown);
    EXPECT_TRUE(waiter->cancelled());
    EXPECT_FALSE(access.beingAccessed());
    EXPECT_THAT(served, ElementsAre("holder"));
}

TEST_F(Access, ClosingWhileTheMainThreadWaitsInLineCancelsTheHolderInsteadOfWaitingForItself)
{
    std::atomic<bool> held = false;
    const auto holder = std::make_shared<ZVTaskController>();
    runTask("holder", holder, [&](ZVProcessing& task) {
        const AccessGuard guard = access.accessWithTask(task);
        held = true;
        waitUntil([&] { return task.cancelled(); });
    });
    ASSERT_TRUE(eventually([&] { return held.load(); }));

    // The close arrives while the main thread waits for its turn further down its own stack.
    bool closed = false;
    QTimer::singleShot(0, [&] {
        access.cancelAllTasks();
        closed = true;
    });
    ZVTaskController waiter;
    EXPECT_THROW(access.accessWithTask(waiter), Cancelled);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(holder->cancelled());
    EXPECT_TRUE(waiter.cancelled());
}

TEST_F(Access, TheMainThreadServesTheHolderWhileItWaits)
{
    ZVTaskController watched;
    for (ZVProcessing* task : {&ZVProcessing::none(), static_cast<ZVProcessing*>(&watched)}) {
        SCOPED_TRACE(task == &ZVProcessing::none() ? "without a task" : "with a watched task");
        std::atomic<bool> held = false;
        bool called = false;
        async([&] {
            const AccessGuard guard = access.accessWithTask(ZVProcessing::none());
            held = true;
            inMain([&] { called = true; });
        });
        while (!held)
            std::this_thread::yield();

        const AccessGuard guard = access.accessWithTask(*task);
        EXPECT_TRUE(called);
    }
}

TEST_F(Access, AGuardMayOutliveItsController)
{
    ZVTaskController task;
    AccessGuard guard = ZVAccessController().accessWithTask(task);
    EXPECT_TRUE(guard);
    guard.releaseAccess();
}
