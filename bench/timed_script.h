#pragma once
// Keys from a scripted keyboard, each timed from taking it to the finished
// screen: a check step before and after each key takes the time, so a
// figure covers the key's whole work, up to handing the screen to the
// (headless) display.

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

#include "bench_stats.h"
#include "support/headless.h"

namespace bench {

/// A script of keys, each timed under a series number (-1: not timed).
class TimedScript {
 public:
  explicit TimedScript(ScriptedKeyboard& keys) : keys_(keys) { stamp(); }

  void key(int code, int series) {
    keys_.add(code);
    series_.push_back(series);
    stamp();
  }
  /// Several keys timed as one: from taking the first to the screen after
  /// the last.
  void keys(std::initializer_list<int> codes, int series) {
    for (int code : codes) keys_.add(code);
    series_.push_back(series);
    stamp();
  }
  /// Figures of one series, in microseconds.
  std::vector<double> figures(int series) const {
    std::vector<double> out;
    for (std::size_t i = 0; i < series_.size(); ++i) {
      if (series_[i] != series) continue;
      out.push_back(std::chrono::duration<double, std::micro>(times_[i + 1] - times_[i]).count());
    }
    return out;
  }

 private:
  void stamp() {
    keys_.add(std::function<void()>([this] { times_.push_back(Clock::now()); }));
  }

  ScriptedKeyboard& keys_;
  std::vector<int> series_;
  std::vector<Clock::time_point> times_;
};

/// One line of figures: the series' median, 99th percentile and maximum.
inline void report(const char* name, const std::vector<double>& v) {
  if (v.empty()) return;
  const Stats s = stats_of(v);
  std::printf("%-28s %7zu keys   median %8.1f us   p99 %8.1f us   max %8.1f us\n", name, v.size(), s.median, s.p99,
              s.max);
}

}  // namespace bench
