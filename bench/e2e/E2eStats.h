#pragma once
// The figures of an end-to-end benchmark over its readings (microseconds each): median, 90th and
// 99th percentile (nearest rank) and the slowest. Shared by the benchmarks under X, Wayland and
// Wine, so that their figures mean the same; no Qt, no system headers.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct TStats
{
    double dMedianUs = 0;
    double dP90Us = 0;
    double dP99Us = 0;
    double dMaxUs = 0;
};

inline TStats StatsF(std::vector<double> Us)
{
    TStats x;
    if (Us.empty())
        return x;
    std::sort(Us.begin(), Us.end());
    const std::size_t n = Us.size();
    const auto RankF = [&](double dShare) {
        const auto i = static_cast<std::size_t>(std::ceil(dShare * double(n)));
        return Us[std::min(std::max<std::size_t>(i, 1), n) - 1];
    };
    x.dMedianUs = n % 2 ? Us[n / 2] : (Us[n / 2 - 1] + Us[n / 2]) / 2;
    x.dP90Us = RankF(0.90);
    x.dP99Us = RankF(0.99);
    x.dMaxUs = Us.back();
    return x;
}
