#pragma once

#include "framework/core/ZVProcessing.h"

#include <QString>

#include <condition_variable>
#include <mutex>

/// The reads of files that may run at once, across all documents: one from removable media, else one
/// per core. The first read of a batch fixes the count until all reads of the batch have left.
/// Any thread; entering waits on the calling thread for a slot, so a task's worker holds one, never
/// the main thread.
class ReadSlots {
public:
    static ReadSlots& shared();

    /// Waits for a slot, and shows that as a phase without progress. Throws `Cancelled`.
    class Slot {
    public:
        Slot(ReadSlots& owner, const QString& path, ZVProcessing& task)
            : slots_(owner)
        {
            slots_.enter(path, task);
        }
        ~Slot() { slots_.leave(); }
        Q_DISABLE_COPY_MOVE(Slot)

    private:
        ReadSlots& slots_;
    };

private:
    void enter(const QString& path, ZVProcessing& task);
    void leave();

    std::mutex mutex_;
    std::condition_variable freed_;
    int counted_ = 0;
    int free_ = 0;
};
