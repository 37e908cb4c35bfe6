#pragma once

#include "platform/devices/DKRing.h"

#include <cstddef>
#include <span>
#include <vector>

/// A ring of bytes.
class DKByteBuffer final : public DKRing {
public:
    explicit DKByteBuffer(std::int64_t capacityBytes)
        : DKRing(capacityBytes)
        , storage_(std::size_t(capacity()))
    {
    }

    /// Returns the bytes taken. A waiting write takes them all, unless the ring is closed.
    std::int64_t write(std::span<const std::byte> bytes, Wait waitForRoom = Wait::No)
    {
        return produce(std::ssize(bytes), waitForRoom, [&](auto index, auto done, auto count) {
            std::copy_n(bytes.begin() + done, count, storage_.begin() + index);
        });
    }

    /// Returns the bytes given. A waiting read ends as soon as there are any, or the ring is closed.
    std::int64_t read(std::span<std::byte> bytes, Wait waitForData = Wait::No)
    {
        return consume(std::ssize(bytes), waitForData, [&](auto index, auto done, auto count) {
            std::copy_n(storage_.begin() + index, count, bytes.begin() + done);
        });
    }

private:
    std::vector<std::byte> storage_;
};
