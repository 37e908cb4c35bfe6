#pragma once

#include <mutex>
#include <utility>

/// A small value that one thread sets and others copy out. It locks, so not for an audio callback.
template <typename Value>
class Shared {
public:
    Shared() = default;
    explicit Shared(Value value)
        : value_(std::move(value))
    {
    }

    Value get() const
    {
        const std::scoped_lock lock(mutex_);
        return value_;
    }

    void set(Value value)
    {
        const std::scoped_lock lock(mutex_);
        std::swap(value_, value);
    }

private:
    mutable std::mutex mutex_;
    Value value_{};
};
