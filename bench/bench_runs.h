#pragma once
// What the benchmarks of whole runs (the reports, posting, the period reset)
// share: data files built in one batch, a run timed in a child process of its
// own with the child's peak memory (or with figures the child timed itself),
// a command of the sqlite3 shell timed, and the median of a few runs.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "data/keyed_file.h"

namespace bench {

using Wall = std::chrono::steady_clock;

/// `format` with `i` in it ("N%06ld"): a record's text from its number.
inline std::string numbered(const char* format, long i) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

/// Creates `file` and adds `n` records in one batch, `fill(k)` setting up
/// record k in the buffer; the ith record added is record `order(i)`.
template <class Fill, class Order>
bool build(Engine& engine, KeyedFile& file, long n, Fill fill, Order order) {
  file.create();
  if (file.error_code() != 0) {
    std::fprintf(stderr, "create %s: %s\n", std::string(file.name()).c_str(),
                 std::string(file.error()).c_str());
    return false;
  }
  engine.begin_batch();
  for (long i = 0; i < n; ++i) {
    file.clear();
    fill(order(i));
    file.add();
    if (file.error_code() != 0) {
      std::fprintf(stderr, "add: %s\n", std::string(file.error()).c_str());
      return false;
    }
  }
  return engine.commit_batch();
}

/// The same in a scattered order (k = i * 7919 mod n), so that no key is
/// filled in sequence.
template <class Fill>
bool build(Engine& engine, KeyedFile& file, long n, Fill fill) {
  return build(engine, file, n, fill, [n](long i) { return (i * 7919) % n; });
}

/// One run of `work` in a child process: its wall time, the process start
/// included, and its peak resident memory.
struct ChildRun {
  double seconds;
  long peak_kb;
};

/// Runs `work` in a child process, which hands back `count` figures of its
/// own (seconds it timed itself); returns them with the child's peak
/// resident memory. A child that fails, or hands back less, ends the
/// benchmark.
inline std::vector<double> figures_of_child(std::size_t count, const std::function<std::vector<double>()>& work,
                                            long* peak_kb) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::exit(1);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const std::vector<double> figures = work();
    const auto size = static_cast<ssize_t>(figures.size() * sizeof(double));
    _exit(figures.size() == count && write(pipe_fds[1], figures.data(), static_cast<std::size_t>(size)) == size ? 0
                                                                                                            : 1);
  }
  close(pipe_fds[1]);
  std::vector<double> figures(count);
  const auto size = static_cast<ssize_t>(count * sizeof(double));
  const bool got = count == 0 || read(pipe_fds[0], figures.data(), static_cast<std::size_t>(size)) == size;
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a timed run failed\n");
    std::exit(1);
  }
  *peak_kb = usage.ru_maxrss;
  return figures;
}

inline ChildRun in_child(const std::function<void()>& work) {
  const auto t0 = Wall::now();
  long peak_kb = 0;
  figures_of_child(
      0,
      [&] {
        work();
        return std::vector<double>();
      },
      &peak_kb);
  return {std::chrono::duration<double>(Wall::now() - t0).count(), peak_kb};
}

/// The wall time of a shell command, which must succeed.
inline double seconds_of(const std::string& command) {
  const auto t0 = Wall::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Wall::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline bool have_sqlite3() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

}  // namespace bench
