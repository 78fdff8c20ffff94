#pragma once
/// The program's one context: the screen, the five data files with their
/// record buffers, and the working storage that the procedures share.
///
/// Procedures take it by reference and hand records and requests to each
/// other only through it, as the record buffers and the working storage
/// below. There are no other globals: a test makes a fresh context for each
/// case.

#include <cstdint>

#include "data/keyed_file.h"
#include "data/records.h"
#include "base/text.h"
#include "base/clock.h"
#include "base/printer.h"
#include "base/spool_file.h"
#include "screen/screen.h"

struct Context {
  Context(Keyboard& keyboard, Display& display, Engine& engine, Clock& clock, Printer& printer, SpoolFiles& spools)
      : screen(keyboard, display),
        engine(engine),
        clock(clock),
        printer(printer),
        spools(spools),
        QVMASTER(engine, QVM),
        QVTRANS(engine, QVT),
        QVGROUP(engine, QVG),
        QVHIST(engine, QVH),
        QVCLOSE(engine, QVC) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Screen screen;
  Engine& engine;
  Clock& clock;
  Printer& printer;
  /// Where a report shown on the screen is kept.
  SpoolFiles& spools;
  /// Where report runs go instead of `printer` while it is set: the spool
  /// of a report shown on the screen. The report's own code is the same
  /// either way.
  Printer* report_to = nullptr;
  Printer& report_printer() { return report_to != nullptr ? *report_to : printer; }

  // Record buffers, one per file.
  ::QVM QVM;
  ::QVT QVT;
  ::QVG QVG;
  ::QVH QVH;
  ::QVC QVC;

  // The data files.
  DataFile<::QVM> QVMASTER;
  DataFile<::QVT> QVTRANS;
  DataFile<::QVG> QVGROUP;
  /// The history: every posted transaction, and every closed period.
  DataFile<::QVH> QVHIST;
  DataFile<::QVC> QVCLOSE;

  // Working storage.
  std::int16_t ACTION = 0;   ///< 0 none or done, 1 add, 2 change, 3 delete, 4 look-up
  Text<30> MESSAGE;          ///< the forms' message line
  Date LAST_DATE = 0;        ///< date proposed for a new transaction
  std::int16_t LAST_ENTRY = 0;
  Text<20> LAST_REF;
  Text<7> LAST_ITEM;
  Text<1> ANSWER;            ///< one-character confirmations
  Text<20> REPORT_GROUP;     ///< group of the single group report
};

/// Request codes carried in ACTION.
namespace action {
constexpr std::int16_t none = 0;
constexpr std::int16_t add = 1;
constexpr std::int16_t change = 2;
constexpr std::int16_t remove = 3;
constexpr std::int16_t lookup = 4;
}  // namespace action
