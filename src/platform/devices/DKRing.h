#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

/// What the rings share: a queue between one writing and one reading thread. Unless told to wait, neither
/// side locks, blocks or allocates.
class DKRing {
public:
    enum class Wait { No, Yes };

    std::int64_t capacity() const { return capacity_; }
    /// What can be read. Any thread.
    std::int64_t count() const
    {
        const std::int64_t read = read_;
        return std::min(written_ - read, capacity_);
    }
    std::int64_t room() const { return capacity_ - count(); }

    /// Drops the contents. For the reading thread, or for any while nobody reads.
    void flush()
    {
        read_ = written_.load();
        announce();
    }

    /// Ends all waiting. A closed ring takes nothing more, but gives what it still holds. Any thread.
    void close()
    {
        closed_ = true;
        announce();
    }
    void open() { closed_ = false; }
    bool isClosed() const { return closed_; }

protected:
    explicit DKRing(std::int64_t capacity)
        : capacity_(std::max<std::int64_t>(capacity, 1))
    {
    }
    ~DKRing() = default;

    // `copy(index, done, count)` moves one unbroken run; `done` is what this call has moved before it.

    template <typename Copy>
    std::int64_t produce(std::int64_t wanted, Wait wait, Copy copy)
    {
        std::int64_t done = 0;
        while (done < wanted) {
            const auto seen = changes_.load();
            if (closed_)
                break;
            done = advance(written_, done, std::min(wanted - done, room()), copy);
            if (wait == Wait::No)
                break;
            if (done < wanted && room() == 0)
                changes_.wait(seen);
        }
        return done;
    }

    template <typename Copy>
    std::int64_t consume(std::int64_t wanted, Wait wait, Copy copy)
    {
        while (wait == Wait::Yes && wanted > 0) {
            const auto seen = changes_.load();
            if (closed_ || count() > 0)
                break;
            changes_.wait(seen);
        }
        return advance(read_, 0, std::min(wanted, count()), copy);
    }

private:
    template <typename Copy>
    std::int64_t advance(std::atomic<std::int64_t>& total, std::int64_t done, std::int64_t count, Copy& copy)
    {
        if (count == 0)
            return done;
        const std::int64_t index = total % capacity_;
        const std::int64_t beforeWrap = std::min(count, capacity_ - index);
        copy(index, done, beforeWrap);
        copy(0, done + beforeWrap, count - beforeWrap);
        total += count;
        announce();
        return done + count;
    }

    void announce()
    {
        ++changes_;
        changes_.notify_all();
    }

    const std::int64_t capacity_;
    std::atomic<std::int64_t> written_ = 0;
    std::atomic<std::int64_t> read_ = 0;
    std::atomic<bool> closed_ = false;
    std::atomic<std::uint32_t> changes_ = 0;
};
