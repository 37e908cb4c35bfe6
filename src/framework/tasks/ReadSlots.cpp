#include "framework/tasks/ReadSlots.h"

#include "platform/system/Volumes.h"

#include <thread>

ReadSlots& ReadSlots::shared()
{
    static ReadSlots instance;
    return instance;
}

void ReadSlots::enter(const QString& path, ZVProcessing& task)
{
    std::unique_lock lock(mutex_);
    if (counted_++ == 0) {
        const auto volume = volumeOf(path);
        free_ = volume && volume->removable ? 1 : int(std::max(1u, std::thread::hardware_concurrency()));
    }
    if (free_ == 0) {
        const IndeterminatePhase waiting(task);
        while (!freed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return free_ > 0; })) {
            if (task.cancelled()) {
                --counted_;
                throw Cancelled();
            }
        }
    }
    --free_;
}

void ReadSlots::leave()
{
    const std::scoped_lock lock(mutex_);
    ++free_;
    --counted_;
    freed_.notify_all();
}
