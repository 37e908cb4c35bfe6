#pragma once

#include <chrono>
#include <cstdint>

/// The program's one monotonic clock. Safe in an audio callback.
inline std::int64_t microsecondsSinceBoot()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
