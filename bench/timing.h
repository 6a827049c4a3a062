/*
 * Turns monotonic clock readings into fractional milliseconds and reduces repeated samples to
 * their median.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Wall-clock timing for the benchmarks.
using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Needs at least one sample; an even count averages the middle two, so 9, 1, 4, 2 gives 3.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
