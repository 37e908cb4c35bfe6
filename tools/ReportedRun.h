#pragma once

#include "platform/system/Threads.h"

#include <cstdio>
#include <exception>
#include <functional>

/// Runs a tool's work and gives its result; what it throws is printed, and gives 1. The work left in the
/// background ends first.
inline int reportedRun(const std::function<int()>& work)
{
    int result = 1;
    try {
        result = work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    finishAsyncWork();
    return result;
}
