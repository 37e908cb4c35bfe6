#pragma once

#include "framework/core/ZVProcessing.h"

#include <functional>
#include <utility>

/// One grant of access to a document's sound data, given up when the guard ends, on whatever thread.
class [[nodiscard]] AccessGuard {
public:
    AccessGuard() = default;
    explicit AccessGuard(std::function<void()> release)
        : release_(std::move(release))
    {
    }
    AccessGuard(AccessGuard&& other) noexcept
        : release_(std::exchange(other.release_, nullptr))
    {
    }
    AccessGuard& operator=(AccessGuard other) noexcept
    {
        std::swap(release_, other.release_);
        return *this;
    }
    ~AccessGuard() { releaseAccess(); }

    explicit operator bool() const { return bool(release_); }

    void releaseAccess()
    {
        if (const auto release = std::exchange(release_, nullptr))
            release();
    }

private:
    std::function<void()> release_;
};

/// Lets one task at a time work on a document's sound data.
class ExclusiveAccess {
public:
    virtual ~ExclusiveAccess() = default;

    /// Waits for the task's turn; the thread that holds access gets it again at once.
    /// Throws `Cancelled` if the task is cancelled while it waits.
    virtual AccessGuard accessWithTask(ZVProcessing& task) = 0;

    /// Whether another thread holds access.
    virtual bool beingAccessed() const = 0;
};
