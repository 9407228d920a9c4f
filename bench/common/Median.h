#pragma once

#include <algorithm>
#include <vector>

// The middle of a benchmark's samples (the upper one of an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
