#pragma once
/// A fresh program context for one test: data files in a new temporary
/// directory (or in one the test keeps, to look at them once the context has
/// gone, as the next run of the program would), a headless display, a
/// scripted keyboard, a fixed date and time (20 December 2026, 10:15:30), a
/// capturing printer and spool files in memory.

#include <memory>
#include <string>
#include <string_view>

#include "data/keyed_file.h"
#include "context/context.h"
#include "base/clock.h"
#include "base/text.h"
#include "support/headless.h"
#include "support/capture_printer.h"
#include "support/memory_spool.h"
#include "support/temp_dir.h"

constexpr Date kTestToday = 82537;  // 20 December 2026
constexpr std::int32_t kTestTime = 101530;  // 10:15:30

/// `s` without its trailing blanks, as a string of its own: a row of the
/// screen, a record's field.
inline std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }

struct TestContext {
  /// `files`: the directory of the data files, when not a new one of its own.
  explicit TestContext(std::string vfs = "", const std::string& files = "")
      : engine(files.empty() ? dir.path() : files, std::move(vfs)), clock(kTestToday, kTestTime),
        ctx(keys, display, engine, clock, printer, spools) {}

  /// One scripted run of a procedure (a function of the context, such as
  /// `MAIN_MENU`): it must use the script queued so far up exactly, or the
  /// test fails. Every run of a procedure that reads keys goes through here.
  template <class Procedure>
  void run(Procedure&& procedure) {
    keys.run([&] { procedure(ctx); });
  }

  /// Open or create the five files, as the program does at start-up.
  void open_files() {
    for (KeyedFile* f : {static_cast<KeyedFile*>(&ctx.QVMASTER), static_cast<KeyedFile*>(&ctx.QVTRANS),
                         static_cast<KeyedFile*>(&ctx.QVGROUP), static_cast<KeyedFile*>(&ctx.QVHIST),
                         static_cast<KeyedFile*>(&ctx.QVCLOSE)}) {
      f->open();
      if (f->error_code() == 2) f->create();
    }
  }

  TempDir dir;
  Engine engine;
  ScriptedKeyboard keys;
  HeadlessDisplay display;
  FixedClock clock;
  CapturePrinter printer;
  MemorySpoolFiles spools;
  Context ctx;
};
