// The key fuzzer: random keys over every screen, from the title and the main
// menu down, for a time limit (QV_FUZZ_SECONDS, 20 unless set) from a seed
// that each run prints (QV_FUZZ_SEED sets it). The program is started again
// on the same files each time the keys end it. It must never crash, never
// show the sanitizers a fault, never halt or refuse a file (no disk fault is
// made), and leave every file whole. Every other run is on a terminal of
// 24 rows, where no picture may hide the window in front or the cursor.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/program_end.h"
#include "frame/procedures.h"
#include "support/capture_printer.h"
#include "support/headless.h"
#include "support/keyed_file_fixture.h"
#include "support/memory_spool.h"
#include "support/random_keyboard.h"
#include "support/temp_dir.h"

namespace {

std::uint64_t setting(const char* name, std::uint64_t otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : otherwise;
}

// Ends the test program when the program under test takes no key for a
// minute: a loop that reads none is a fault, and the seed must be seen.
class Watchdog {
 public:
  Watchdog(const RandomKeyboard& keys, std::uint64_t seed)
      : thread_([this, &keys, seed] {
          std::uint64_t seen = keys.keys();
          auto since = std::chrono::steady_clock::now();
          while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (keys.keys() != seen) {
              seen = keys.keys();
              since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::minutes(1)) {
              std::fprintf(stderr, "key fuzz: no key taken for a minute after key %llu (seed %llu)\n",
                           static_cast<unsigned long long>(seen), static_cast<unsigned long long>(seed));
              std::abort();
            }
          }
        }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(KeyFuzz, RandomKeysOverEveryScreenLeaveTheFilesWhole) {
  const std::uint64_t seed = setting("QV_FUZZ_SEED", std::random_device{}());
  const std::uint64_t seconds = setting("QV_FUZZ_SECONDS", 20);
  std::printf("key fuzz: seed %llu for %llu s (QV_FUZZ_SEED=%llu runs it again)\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seconds),
              static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  RecordProperty("seed", std::to_string(seed));

  TempDir dir;
  RandomKeyboard keys(seed, std::chrono::seconds(seconds));
  Watchdog watchdog(keys, seed);
  int runs = 0;
  for (bool more = true; more; ++runs) {
    Engine engine(dir.path());
    HeadlessDisplay display;
    // Every other run on a terminal of 24 rows: every picture must show the
    // whole window in front and the cursor.
    if (runs % 2 == 1) {
      display.shown_rows = 24;
      display.on_present = [&display, &keys, seed](const ScreenBuffer&) {
        const Area& f = display.last_front;
        const CursorState& c = display.last_cursor;
        if (!display.shows_row(f.row) || !display.shows_row(f.row + f.rows - 1) ||
            (c.visible && !display.shows_row(c.row))) {
          ADD_FAILURE() << "at 24 rows, rows " << display.first_shown << " on hide the window at row " << f.row
                        << " of " << f.rows << " rows or the cursor on row " << c.row << ", after key "
                        << keys.keys() << ", seed " << seed;
        }
      };
    }
    FixedClock clock(82537);
    CapturePrinter printer;
    MemorySpoolFiles spools;
    // Now and then a printer that fails once, for its prompt.
    if (keys.draw(4) == 0) printer.fail_writes = 1;
    if (keys.draw(8) == 0) printer.fail_begin = 1;
    Context ctx(keys, display, engine, clock, printer, spools);
    try {
      QUORVS(ctx);
    } catch (const KeysRanOut&) {
      more = false;
    } catch (const ProgramEnd& end) {
      // The stop box's Esc ends with 0, the printer prompt's Abort with 4;
      // nothing else may end it.
      if (end.status != 0 && end.status != 4) {
        ADD_FAILURE() << "the program ended with status " << end.status << " (" << end.message << ") after key "
                      << keys.keys() << ", seed " << seed;
        more = false;
      }
    }
  }
  std::printf("key fuzz: %llu keys over %d runs of the program\n", static_cast<unsigned long long>(keys.keys()),
              runs);
  for (const char* name : {"QVMASTER.DAT", "QVTRANS.DAT", "QVGROUP.DAT"})
    EXPECT_EQ(integrity(dir.file(name)), "ok") << name << ", seed " << seed;
  // And the program opens them again as its own.
  Files files(dir.path());
  for (KeyedFile* f : {static_cast<KeyedFile*>(&files.items), static_cast<KeyedFile*>(&files.trans),
                       static_cast<KeyedFile*>(&files.groups)}) {
    f->open();
    EXPECT_EQ(f->error_code(), 0) << f->error() << ", seed " << seed;
  }
}

}  // namespace
