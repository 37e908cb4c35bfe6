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
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    // Filled from a thread of its own, so that a limit below one per core fails here instead of hanging.
    std::vector<std::unique_ptr<ReadSlots::Slot>> held;
    std::atomic<unsigned> entered = 0;
    Reading filling;
    std::thread fill([&] {
        try {
            for (unsigned core = 0; core < cores; ++core) {
                held.push_back(std::make_unique<ReadSlots::Slot>(limiter, path, filling));
                ++entered;
            }
        } catch (const Cancelled&) {
        }
    });
    const bool allEntered = eventually([&] { return entered == cores; });
    filling.cancel();
    fill.join();
    ASSERT_TRUE(allEntered) << entered << " of " << cores << " reads entered at once";
    EXPECT_EQ(filling.waiting, 0);

    Reading cancelled;
    std::thread giving([&] { EXPECT_THROW(ReadSlots::Slot(limiter, path, cancelled), Cancelled); });
    const bool waited = eventually([&] { return cancelled.waiting == 1; });
    cancelled.cancel();
    giving.join();
    ASSERT_TRUE(waited) << "a read beyond one per core went ahead";
    EXPECT_EQ(cancelled.waiting, 0);

    // A read that waits goes ahead as soon as one leaves.
    Reading waiting;
    std::atomic<bool> admitted = false;
    std::thread reading([&] {
        const ReadSlots::Slot slot(limiter, path, waiting);
        admitted = true;
    });
    const bool waitedAgain = eventually([&] { return waiting.waiting == 1; });
    EXPECT_FALSE(admitted);
    held.pop_back();
    reading.join();
    EXPECT_TRUE(waitedAgain);
    EXPECT_TRUE(admitted);
    EXPECT_EQ(waiting.waiting, 0);
}
