#include "framework/tasks/ZVAccessController.h"

#include "framework/core/Strings.h"
#include "platform/system/Threads.h"

#include <QScopeGuard>

#include <condition_variable>
#include <list>
#include <mutex>
#include <ranges>
#include <thread>

using namespace std::chrono_literals;

class ZVAccessController::State final : public std::enable_shared_from_this<State> {
public:
    using Tasks = std::list<ZVProcessing*>;

    /// `task` is null for access that no task stands behind.
    AccessGuard takeWithin(std::chrono::duration<double> patience, ZVProcessing* task)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [this] { return isAvailable(); }) ? grant(task)
                                                                                   : AccessGuard();
    }

    AccessGuard waitInLine(ZVProcessing& task)
    {
        std::unique_lock lock(mutex_);
        const auto place = queue_.insert(queue_.end(), {&task, std::this_thread::get_id()});
        const auto leave = qScopeGuard([&] {
            queue_.erase(place);
            changed_.notify_all();
        });

        const QString name = task.taskName();
        unlocked(lock, [&] {
            task.setTaskName(localized("Wait for previous tasks to finish..."));
            task.startIndeterminate();
        });
        // A task has no way to announce its cancel, so it is asked at intervals.
        const auto isOver = [&] { return task.cancelled() || (place == queue_.begin() && isAvailable()); };
        if (isMainThread()) {
            while (!isOver())
                unlocked(lock, [&] { waitUntil([&] { return locked(isOver); }); });
        } else {
            while (!changed_.wait_for(lock, 50ms, isOver)) {}
        }

        AccessGuard access = task.cancelled() ? AccessGuard() : grant(&task);
        unlocked(lock, [&] {
            task.stopIndeterminate();
            if (access)
                task.setTaskName(name);
        });
        return access;
    }

    bool isHeldElsewhere() const
    {
        return locked([this] { return !isAvailable(); });
    }

    /// Cancels whose turn it is; false when no task is left to wait for.
    bool cancelNext()
    {
        // Under the lock, since only being listed keeps a task alive.
        const std::scoped_lock lock(mutex_);
        // A holder, or a waiter, on this very thread lies further down its stack: it could not let go
        // while it is waited for, so it is only told to give up.
        const auto here = std::this_thread::get_id();
        bool othersInLine = false;
        for (auto waiter = queue_.rbegin(); waiter != queue_.rend(); ++waiter) {
            if (!waiter->task->cancelled())
                waiter->task->cancel();
            othersInLine = othersInLine || waiter->thread != here;
        }
        if (othersInLine || isAvailable())
            return othersInLine;

        bool found = false;
        for (auto grant = grants_.rbegin(); grant != grants_.rend(); ++grant) {
            ZVProcessing* task = *grant;
            if (task && !task->cancelled())
                task->cancel();
            found = found || task;
        }
        return found;
    }

private:
    bool isAvailable() const { return grants_.empty() || holder_ == std::this_thread::get_id(); }

    AccessGuard grant(ZVProcessing* task)
    {
        holder_ = std::this_thread::get_id();
        return AccessGuard([self = shared_from_this(), entry = grants_.insert(grants_.end(), task)] {
            const std::scoped_lock lock(self->mutex_);
            self->grants_.erase(entry);
            self->changed_.notify_all();
        });
    }

    bool locked(const std::function<bool()>& question) const
    {
        const std::scoped_lock lock(mutex_);
        return question();
    }

    static void unlocked(std::unique_lock<std::mutex>& lock, const std::function<void()>& work)
    {
        lock.unlock();
        const auto relock = qScopeGuard([&] { lock.lock(); });
        work();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id holder_;
    /// One entry for each guard that the holder has out.
    Tasks grants_;
    struct Waiter {
        ZVProcessing* task;
        std::thread::id thread;
    };
    std::list<Waiter> queue_;
};

ZVAccessController::ZVAccessController()
    : state_(std::make_shared<State>())
{
}

ZVAccessController::~ZVAccessController()
{
    cancelAllTasks();
}

AccessGuard ZVAccessController::accessWithTask(ZVProcessing& task)
{
    const auto state = state_;
    AccessGuard guard;
    if (&task == &ZVProcessing::none()) {
        waitUntil([&] { return bool(guard = state->takeWithin(0s, nullptr)); });
        return guard;
    }

    guard = state->takeWithin(0s, &task);
    if (!guard)
        guard = state->waitInLine(task);
    if (!guard)
        throw Cancelled();
    return guard;
}

AccessGuard ZVAccessController::access(double seconds)
{
    return state_->takeWithin(std::chrono::duration<double>(seconds), nullptr);
}

bool ZVAccessController::beingAccessed() const
{
    return state_->isHeldElsewhere();
}

void ZVAccessController::cancelAllTasks()
{
    // Serving events may destroy the controller.
    waitUntil([state = state_] { return !state->cancelNext(); });
}
