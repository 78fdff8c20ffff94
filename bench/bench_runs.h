#pragma once
// What the benchmarks of whole runs (the reports, posting, the period reset)
// share: data files built in one batch, a run timed in a child process of its
// own with the child's peak memory, a command of the sqlite3 shell timed, and
// the median of a few runs.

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

/// Creates `file` and adds `n` records in one batch, `fill(k)` setting up
/// record k in the buffer. The records are added in a scattered order (k =
/// i * 7919 mod n), so that no key is filled in sequence.
template <class Fill>
bool build(Engine& engine, KeyedFile& file, long n, Fill fill) {
  file.create();
  if (file.error_code() != 0) {
    std::fprintf(stderr, "create %s: %s\n", std::string(file.name()).c_str(),
                 std::string(file.error()).c_str());
    return false;
  }
  engine.begin_batch();
  for (long i = 0; i < n; ++i) {
    const long k = (i * 7919) % n;
    file.clear();
    fill(k);
    file.add();
    if (file.error_code() != 0) {
      std::fprintf(stderr, "add: %s\n", std::string(file.error()).c_str());
      return false;
    }
  }
  return engine.commit_batch();
}

/// One run of `work` in a child process: its wall time, the process start
/// included, and its peak resident memory.
struct ChildRun {
  double seconds;
  long peak_kb;
};

inline ChildRun in_child(const std::function<void()>& work) {
  const auto t0 = Wall::now();
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Wall::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a timed run failed\n");
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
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
