#pragma once
// Timing for the benchmark programs: the median and 99th percentile of a
// series of runs, in microseconds.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Stats {
  double median = 0, p99 = 0, max = 0;
};

inline Stats stats_of(std::vector<double> us) {
  if (us.empty()) return {};
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back()};
}

inline double micros(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

/// Times `op` `runs` times; `prepare` runs untimed before each.
inline Stats measure(int runs, const std::function<void()>& prepare, const std::function<void()>& op) {
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto t0 = Clock::now();
    op();
    us.push_back(micros(t0, Clock::now()));
  }
  return stats_of(std::move(us));
}

}  // namespace bench
