#pragma once

/// Counts what the calling thread allocates with `new` while it lives, for code that must not: a sound
/// server's callback, say. This folder's tests replace the global `operator new` for it.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    long count() const;
};
