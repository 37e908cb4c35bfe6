#include "framework/tasks/ReadSlots.h"
#include "support/Testing.h"

#include <QDir>

#include <atomic>
#include <thread>

namespace {

/// A read that can be cancelled, and shows whether it waits without progress.
class Reading final : public ZVProcessing {
public:
    bool cancelled() const override { return cancelled_; }
    void cancel() override { cancelled_ = true; }
    void startIndeterminate() override { ++waiting; }
    void stopIndeterminate() override { --waiting; }

    std::atomic<int> waiting = 0;

private:
    std::atomic<bool> cancelled_ = false;
};

} // namespace

TEST(ReadSlots, AReadBeyondOnePerCoreWaitsUntilOneLeavesOrItIsCancelled)
{
    ReadSlots limiter;
    const QString path = QDir::tempPath();
    std::vector<std::unique_ptr<ReadSlots::Slot>> held;
    for (unsigned core = 0; core < std::max(1u, std::thread::hardware_concurrency()); ++core)
        held.push_back(std::make_unique<ReadSlots::Slot>(limiter, path, ZVProcessing::none()));

    Reading cancelled;
    std::thread giving([&] { EXPECT_THROW(ReadSlots::Slot(limiter, path, cancelled), Cancelled); });
    ASSERT_TRUE(eventually([&] { return cancelled.waiting == 1; }));
    cancelled.cancel();
    giving.join();
    EXPECT_EQ(cancelled.waiting, 0);

    // A read that waits goes ahead as soon as one leaves.
    Reading waiting;
    std::atomic<bool> entered = false;
    std::thread reading([&] {
        const ReadSlots::Slot slot(limiter, path, waiting);
        entered = true;
    });
    ASSERT_TRUE(eventually([&] { return waiting.waiting == 1; }));
    EXPECT_FALSE(entered);
    held.pop_back();
    reading.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(waiting.waiting, 0);
}
