#pragma once
/// A report shown on the screen instead of printed.
///
/// The report runs as it runs for the printer, into a spool
/// (report_viewer/report_spool.h) in place of the printer, so the screen
/// shows the very bytes a print gives. While it runs, a box below the menu
/// item counts the pages so far once the run has taken a moment (a report
/// of a few pages opens at once); Esc (or Ctrl+Esc) there stops it and
/// goes back. Then the viewer fills the screen: rows 1 to 24 the report's
/// lines as they print, row 25 the report's name, "Page P of N", "Line L of
/// T" (the top line's) and "F1 Help". On a terminal of 24 rows it covers
/// rows 2 to 25 instead, 23 lines over the same row 25, and lays itself out
/// again when the rows shown change. The wheel moves three lines a notch.
///
/// The printer is touched only by F2, which prints the spool's bytes through
/// the report run's print stream, with its prompt on a printer fault: the
/// same bytes as printing the report from the menu. A spool that cannot be
/// made, written or read back ends the view with a box that says why, and
/// the program goes on. The spool's files have no name on the disk, so
/// nothing is left behind however the program ends.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"

/// How soon the progress of a long report shows, and how often it is
/// brought up to date (and Esc looked for).
struct ViewTiming {
  std::chrono::milliseconds progress_after{300};
  std::chrono::milliseconds progress_every{100};
};

/// Runs `report` into a spool and shows it. `name` (code page 437) is what
/// row 25 calls it. Returns when the user leaves with Esc, F10 or Ctrl+Esc,
/// or stops the run.
void view_report(Context& ctx, std::string name, void (*report)(Context&), ViewTiming timing = {});

/// The viewer's keys, as its F1 help lists them.
const Help& viewer_help();
