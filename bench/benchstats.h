#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Order statistics of one figure's samples.
struct Summary
{
    double median = 0;
    double min = 0;
    double max = 0;
    double p99 = 0;
};

inline Summary summarize(std::vector<double> samples)
{
    Summary s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.min = samples.front();
    s.max = samples.back();
    // Nearest rank: the smallest sample that at least 99 % of the samples do not exceed.
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
    s.p99 = samples[std::clamp<size_t>(rank, 1, n) - 1];
    return s;
}

// One line of the table that scripts/bench prints, tab-separated after the "ROW" tag:
// figure, unit, median, min, max, floor, its median, min, max, ratio of medians, goal, met.
// A figure without a floor passes an empty floor name; its goal is then an absolute one. A row
// without a goal (limit <= 0) is printed for information.
struct Row
{
    std::string figure;
    std::string unit;
    Summary value;
    std::string floorName;
    Summary floor;
    std::string goal;
    double limit = 0;
    // Set where the goal is judged on something other than the ratio of the medians of all
    // samples (the median of several sets' ratios, say).
    double judgedOverride = -1;
    // The value the goal is judged on: the ratio of medians, or the figure itself without a floor.
    double judged() const
    {
        if (judgedOverride >= 0)
            return judgedOverride;
        return floorName.empty() ? value.median : value.median / floor.median;
    }
};

inline std::string formatNumber(double v)
{
    char buf[64];
    const double a = std::fabs(v);
    std::snprintf(buf, sizeof buf,
                  a >= 1000  ? "%.0f"
                  : a >= 100 ? "%.1f"
                  : a >= 1   ? "%.2f"
                             : "%.3f",
                  v);
    return buf;
}

// Ratios are judged against limits such as 1.00, so they keep three decimals: 1.002 is a miss.
inline std::string formatRatio(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

inline void printRow(const Row& row)
{
    const bool hasFloor = !row.floorName.empty();
    const char* met = row.limit <= 0 ? "" : row.judged() <= row.limit ? "yes" : "NO";
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", row.figure.c_str(),
                row.unit.c_str(), formatNumber(row.value.median).c_str(),
                formatNumber(row.value.min).c_str(), formatNumber(row.value.max).c_str(),
                hasFloor ? row.floorName.c_str() : "none",
                hasFloor ? formatNumber(row.floor.median).c_str() : "",
                hasFloor ? formatNumber(row.floor.min).c_str() : "",
                hasFloor ? formatNumber(row.floor.max).c_str() : "",
                hasFloor ? formatRatio(row.judged()).c_str() : "", row.goal.c_str(), met);
    std::fflush(stdout);
}
