// The viewer through the headless screen, on the cost report by item: what
// it shows against what the same report prints, each key, the search, F2,
// the progress of a long run and Esc in it, and a spool that fails.

#include "report_viewer/viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/keys.h"
#include "reports/reports.h"
#include "support/golden.h"
#include "support/screen_checks.h"

namespace {

using std::chrono::milliseconds;
constexpr ViewTiming kShowProgressAtOnce{milliseconds(0), milliseconds(0)};
constexpr int kPageLines = 66;

struct ViewerTest : ReportsTest {
  /// Items N000000 ... in one batch: seven lines each in the report.
  void items(int n) {
    t.engine.begin_batch();
    for (int i = 0; i < n; ++i) {
      char num[16];
      std::snprintf(num, sizeof num, "N%06d", i);
      ctx.QVMASTER.clear();
      ctx.QVM.NUM = num;
      ctx.QVM.DESC = "Item " + std::to_string(i);
      ctx.QVM.GRP = "Fuel";
      ctx.QVM.UNIT = "L";
      ctx.QVM.DAT = 82400;
      ctx.QVM.PDQTY = i % 97;
      ctx.QVM.PDAMT = (i % 1000) * 1.25;
      ctx.QVM.TDQTY = i % 89;
      ctx.QVM.TDAMT = (i % 777) * 3.5;
      ctx.QVMASTER.add();
    }
    ASSERT_TRUE(t.engine.commit_batch());
  }

  /// The cost report by item as it prints, and its lines as a printout
  /// shows them (the CRs gone, 80 columns each).
  void print_it() {
    FLITMCOSRPT(ctx);
    bytes = t.printer.out;
    t.printer = CapturePrinter();
    std::string line;
    for (char c : bytes) {
      if (c == '\n') {
        line.resize(80, ' ');
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
    pages = static_cast<long>(lines.size()) / kPageLines;
    ASSERT_EQ(lines.size() % kPageLines, 0u);
  }

  void view(ViewTiming timing = {}) {
    t.run([&](Context& c) { view_report(c, "Item Costs", FLITMCOSRPT, timing); });
  }

  long total() const { return static_cast<long>(lines.size()); }
  long last_top() const { return total() - 23; }
  std::string row(int r) const { return ctx.screen.text(r, 1, 80); }

  /// What row 25 shows right of the name with `top` the top line.
  std::string figures(long top) const {
    auto of = [](long n, long all) {
      std::string s = std::to_string(n);
      return std::string(std::to_string(all).size() - s.size(), ' ') + s + " of " + std::to_string(all);
    };
    return "Page " + of((top - 1) / kPageLines + 1, pages) + "   Line " + of(top, total()) + "   F1 Help";
  }

  /// A pause that checks the screen shows the printed lines from `top` on.
  ScriptStep shows_from(long top) {
    return [this, top] {
      for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), lines[static_cast<std::size_t>(top + r - 2)]) << "row " << r;
      const std::string status = row(25);
      EXPECT_EQ(status.substr(80 - figures(top).size()), figures(top));
    };
  }

  std::string bytes;
  std::vector<std::string> lines;
  long pages = 0;
};

// On a terminal of 24 rows the viewer covers rows 2 to 25, which the
// terminal shows: 23 report lines and the status line on its last row.
TEST_F(ViewerTest, OnATerminalOf24RowsTwentyThreeLinesAndTheStatusLineOnTheLast) {
  items(20);
  print_it();
  t.display.shown_rows = 24;
  auto shows_23_from = [this](long top) {
    return ScriptStep([this, top] {
      EXPECT_EQ(t.display.first_shown, 2);
      for (int r = 1; r <= 23; ++r) {
        EXPECT_EQ(t.display.terminal_row(r), lines[static_cast<std::size_t>(top + r - 2)]) << "row " << r;
      }
      EXPECT_TRUE(t.display.terminal_row(24).starts_with("Item Costs"));
      EXPECT_TRUE(t.display.terminal_row(24).ends_with(figures(top)));
      EXPECT_EQ(ctx.screen.at(25, 1).attr, on(black, cyan));
    });
  };
  t.keys.add({shows_23_from(1), key::PgDn, shows_23_from(24), key::WheelDown, shows_23_from(27), key::WheelUp,
              key::WheelUp, shows_23_from(21), key::Click(5, 5), shows_23_from(21), key::End,
              shows_23_from(total() - 22), key::PgUp, shows_23_from(total() - 45),
              // Made 25 rows, it lays itself out for 25 again, and back.
              [this] { t.display.shown_rows = 25; }, key::Resized, shows_from(total() - 45), key::End,
              shows_from(last_top()), [this] { t.display.shown_rows = 24; }, key::Resized,
              shows_23_from(last_top()), key::End, shows_23_from(total() - 22), key::Esc});
  view();
}

// The wheel moves three lines a notch, stopping at either end; a click does
// nothing.
TEST_F(ViewerTest, TheWheelMovesThreeLinesANotch) {
  items(20);
  print_it();
  t.keys.add({key::WheelDown, shows_from(4), key::WheelDown, key::WheelDown, shows_from(10), key::WheelUp,
              shows_from(7), key::WheelUp, key::WheelUp, key::WheelUp, shows_from(1), key::Click(3, 3), shows_from(1),
              key::End, key::WheelDown, shows_from(last_top()), key::Esc});
  view();
  EXPECT_EQ(t.display.beeps, 0);
}

TEST_F(ViewerTest, TheFirstScreenIsTheFirstTwentyFourPrintedLinesAndTheStatusLine) {
  items(20);  // 3 pages: seven items a page
  print_it();
  ASSERT_EQ(pages, 3);
  t.keys.add({shows_from(1), [&] {
                EXPECT_EQ(row(25), "Item Costs" + std::string(31, ' ') + "Page 1 of 3   Line   1 of 198   F1 Help");
                EXPECT_EQ(ctx.screen.at(1, 1).attr, on(light_grey, black));
                EXPECT_EQ(ctx.screen.at(25, 1).attr, on(black, cyan));
                EXPECT_EQ(ctx.screen.at(25, 80).attr, on(black, cyan));
                EXPECT_FALSE(ctx.screen.cursor().visible);
                // Shown, not printed.
                EXPECT_EQ(t.printer.runs, 0);
              },
              key::Esc});
  view();
  EXPECT_EQ(t.printer.runs, 0);
  EXPECT_TRUE(t.printer.out.empty());
  EXPECT_EQ(t.spools.alive, 0);  // the spool went with the view
}

TEST_F(ViewerTest, EachKeyShowsTheLineAndPageItMovesTo) {
  items(300);
  print_it();
  ASSERT_GT(pages, 5);
  const long last = last_top();
  const long last_page = (last - 1) / kPageLines + 1;
  struct Case {
    const char* name;
    std::vector<int> keys;
    long top;
  };
  const Case cases[] = {
      {"Down", {key::Down}, 2},
      {"Down, Up", {key::Down, key::Up}, 1},
      {"Up on the first line", {key::Up}, 1},
      {"PgDn", {key::PgDn}, 25},
      {"PgDn, PgDn, PgUp", {key::PgDn, key::PgDn, key::PgUp}, 25},
      {"PgUp near the top", {key::Down, key::PgUp}, 1},
      {"End", {key::End}, last},
      {"Ctrl+End", {key::CtrlEnd}, last},
      {"Down on the last screen", {key::End, key::Down}, last},
      {"PgDn near the end", {key::End, key::Up, key::PgDn}, last},
      {"Home", {key::PgDn, key::Home}, 1},
      {"Ctrl+Home", {key::End, key::CtrlHome}, 1},
      {"Ctrl+PgDn", {key::CtrlPgDn}, 67},
      {"Ctrl+PgDn twice", {key::CtrlPgDn, key::CtrlPgDn}, 133},
      {"Ctrl+PgDn from inside a page", {key::PgDn, key::PgDn, key::CtrlPgDn}, 67},
      {"Ctrl+PgUp from inside a page", {key::CtrlPgDn, key::CtrlPgDn, key::Down, key::CtrlPgUp}, 67},
      {"Ctrl+PgUp on a page's first line", {key::CtrlPgDn, key::CtrlPgDn, key::CtrlPgUp}, 67},
      {"Ctrl+PgUp on the first page", {key::Down, key::CtrlPgUp}, 1},
      {"Ctrl+PgDn on the last page", {key::End, key::CtrlPgDn}, last},
      {"Ctrl+PgUp from the last screen", {key::End, key::CtrlPgUp}, (last_page - 2) * kPageLines + 1},
      {"a key of no use here", {'x', key::F(5), key::Enter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k : c.keys) t.keys.add(k);
    t.keys.add({shows_from(c.top), key::Esc});
    view();
  }
}

TEST_F(ViewerTest, LeavingByEscOrCtrlEscGoesBackWithTheScreenAsItWas) {
  items(20);
  for (int k : {key::Esc, key::CtrlEsc}) {
    ctx.screen.write(3, 3, "under the viewer", 0x1E);
    const ScreenBuffer before = ctx.screen.buffer();
    t.keys.add({key::PgDn, k});
    view();
    EXPECT_TRUE(ctx.screen.buffer().cells == before.cells) << k;
    EXPECT_EQ(ctx.screen.last_key(), k);
  }
}

// The screen line, and where on it, that shows the text found lit.
struct Lit {
  int row = 0, col = 0, width = 0;
};
Lit lit(const Screen& screen) {
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (screen.at(r, c).attr != on(black, light_grey)) continue;
      int w = 0;
      while (c + w <= 80 && screen.at(r, c + w).attr == on(black, light_grey)) ++w;
      return {r, c, w};
    }
  }
  return {};
}

long first_line_with(const std::vector<std::string>& lines, std::string_view text, long from) {
  for (long l = from; l <= static_cast<long>(lines.size()); ++l)
    if (lines[static_cast<std::size_t>(l - 1)].find(text) != std::string::npos) return l;
  return 0;
}

TEST_F(ViewerTest, F7FindsTheNextLineHoldingTheTextInEitherCaseAndLightsIt) {
  items(300);
  print_it();
  const long item25 = first_line_with(lines, "Item 25 ", 1);
  const long item250 = first_line_with(lines, "Item 250", 1);
  ASSERT_GT(item25, 0);
  t.keys.add({key::F(7), [&] {
                EXPECT_EQ(row(25).substr(0, 5), "Find:");
                EXPECT_EQ(ctx.screen.cursor().row, 25);
                EXPECT_EQ(ctx.screen.cursor().col, 7);
              }});
  type("iTEM 25");
  t.keys.add({key::Enter, shows_from(item25), [&] {
                const Lit l = lit(ctx.screen);
                EXPECT_EQ(l.row, 1);
                EXPECT_EQ(l.col, 18);  // the description's column
                EXPECT_EQ(l.width, 7);
                EXPECT_FALSE(ctx.screen.cursor().visible);
              },
              // The same text again: "Item 250" holds it too.
              key::ShiftF(7), shows_from(item250), [&] { EXPECT_EQ(lit(ctx.screen).row, 1); },
              // The text lit stays with its line as the screen moves.
              key::Down, [&] { EXPECT_EQ(lit(ctx.screen).row, 0); }, key::Up,
              [&] { EXPECT_EQ(lit(ctx.screen).row, 1); }, key::Esc});
  view();
}

TEST_F(ViewerTest, TheSearchGoesOnFromTheLineAfterTheTopAndRoundFromTheFirst) {
  items(300);
  print_it();
  // On every page's header: the first page's, below the top line, then
  // the second page's.
  const long first_header = first_line_with(lines, "COST REPORT", 2);
  const long second_header = first_line_with(lines, "COST REPORT", first_header + 1);
  ASSERT_EQ(first_header, 4);
  ASSERT_EQ(second_header, kPageLines + 4);
  // The first item's detail line, found from the last screen by going round.
  const long item0 = first_line_with(lines, "Item 0 ", 1);
  t.keys.add(key::F(7));
  type("cost report");
  t.keys.add({key::Enter, shows_from(first_header), key::ShiftF(7), shows_from(second_header), key::End,
              key::F(7)});
  type("item 0 ");
  t.keys.add({key::Enter, shows_from(item0), key::Esc});
  view();
  EXPECT_EQ(t.display.beeps, 0);
}

TEST_F(ViewerTest, TheFoundLinesOnTheLastScreenAreFoundInTurn) {
  items(300);
  print_it();
  // The report totals and the last item's totals lie on the last screen:
  // each Shift+F7 lights the next of them without moving.
  const long last = last_top();
  t.keys.add({key::End, key::F(7)});
  type("***  ");
  t.keys.add({key::Enter, [&] {
                const Lit l = lit(ctx.screen);
                ASSERT_GT(l.row, 0);
                EXPECT_EQ(row(1), lines[static_cast<std::size_t>(last - 1)]);
                EXPECT_EQ(l.row, static_cast<int>(first_line_with(lines, "***  ", last + 1) - last + 1));
              },
              key::ShiftF(7), [&] {
                EXPECT_EQ(lit(ctx.screen).row,
                          static_cast<int>(first_line_with(lines, "***  ", first_line_with(lines, "***  ", last + 1) + 1) -
                                           last + 1));
              },
              key::Esc});
  view();
}

TEST_F(ViewerTest, ATextNotFoundBeepsAndSaysSoUntilTheNextKey) {
  items(20);
  print_it();
  // Shift+F7 with no text yet asks for one, as F7 does.
  t.keys.add({key::PgDn, key::ShiftF(7), [&] { EXPECT_EQ(row(25).substr(0, 5), "Find:"); }});
  type("no such text");
  t.keys.add({key::Enter, shows_from(25), [&] {
                EXPECT_EQ(row(25).substr(0, 11), "NOT FOUND  ");
                EXPECT_EQ(t.display.beeps, 1);
                EXPECT_EQ(lit(ctx.screen).row, 0);
              },
              key::Down, [&] { EXPECT_EQ(row(25).substr(0, 11), "Item Costs "); },
              // Esc in the question (the second, once the text is put back)
              // finds nothing.
              key::F(7), 'x', key::Esc, key::Esc, shows_from(26),
              [&] { EXPECT_EQ(row(25).substr(0, 10), "Item Costs"); }, key::Esc});
  view();
  EXPECT_EQ(t.display.beeps, 1);
}

TEST_F(ViewerTest, F2PrintsTheBytesThatPrintingFromTheMenuPrints) {
  items(300);
  print_it();
  t.keys.add({key::CtrlEnd, key::F(2), [&] { EXPECT_EQ(t.printer.runs, 1); }, key::Esc});
  view();
  EXPECT_EQ(t.printer.out, bytes);
  EXPECT_EQ(t.printer.ends, 1);
}

TEST_F(ViewerTest, F2MeetsAPrinterFaultWithThePrinterPrompt) {
  items(20);
  print_it();
  t.printer.fail_writes = 1;
  t.keys.add({key::F(2), [&] { EXPECT_TRUE(screen_shows(ctx.screen, "Printer error")); }, 'r', shows_from(1),
              key::Esc});
  view();
  EXPECT_EQ(t.printer.out, bytes);
}

TEST_F(ViewerTest, ALongRunShowsItsPagesSoFarAndAShortOneOpensAtOnce) {
  // Pages are counted as the printer's thread writes them, a batch of
  // bands behind the report: enough items for a few batches.
  items(10000);
  print_it();
  std::vector<long> counted;
  t.display.on_present = [&](const ScreenBuffer& b) {
    std::string shown;
    for (const Cell& cell : b.cells) shown += static_cast<char>(cell.ch);
    const std::size_t at = shown.find("Pages so far: ");
    if (at != std::string::npos) counted.push_back(std::stol(shown.substr(at + 14, 8)));
  };
  t.keys.add({shows_from(1), key::Esc});
  view(kShowProgressAtOnce);
  ASSERT_GE(counted.size(), 2u);
  EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
  EXPECT_LT(counted.front(), counted.back());
  EXPECT_LE(counted.back(), pages);

  // A report of a page, timed as the program times it, is over too soon
  // for the box.
  counted.clear();
  t.keys.add({[&] { EXPECT_TRUE(screen_shows(ctx.screen, "GROUP LISTING")); }, key::Esc});
  t.run([](Context& c) { view_report(c, "Group Listing", GRPLIST); });
  EXPECT_TRUE(counted.empty());
}

TEST_F(ViewerTest, EscWhileTheReportRunsStopsItAndGoesBack) {
  items(1500);
  print_it();
  bool viewer_shown = false;
  t.display.on_present = [&](const ScreenBuffer& b) {
    std::string status;
    for (int c = 0; c < 80; ++c) status += static_cast<char>(b.cells[24 * 80 + c].ch);
    viewer_shown = viewer_shown || status.find("F1 Help") != std::string::npos;
  };
  t.keys.add({'x', key::Esc});  // another key first: it beeps
  view(kShowProgressAtOnce);
  EXPECT_FALSE(viewer_shown);
  EXPECT_EQ(t.display.beeps, 1);
  EXPECT_FALSE(screen_shows(ctx.screen, "Pages so far"));
  EXPECT_EQ(t.spools.alive, 0);
  // Stopped early: the spool never held the whole report.
  EXPECT_LT(t.spools.most_held, static_cast<long>(bytes.size()) / 2);
  EXPECT_EQ(t.printer.runs, 0);
}

TEST_F(ViewerTest, ASpoolThatCannotBeMadeOrWrittenEndsTheViewWithABoxThatSaysWhy) {
  items(300);
  struct Case {
    const char* name;
    int fail_make;
    long room;
    const char* reason;
  };
  const Case cases[] = {
      {"the temporary directory cannot be written", 1, -1, "Permission denied"},
      {"the disk is full", 0, 20000, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.spools.fail_make = c.fail_make;
    t.spools.room = c.room;
    ctx.screen.set_current_area({1, 1, 1, 80});
    t.keys.add({[&] {
                  EXPECT_TRUE(screen_shows(ctx.screen, "Report not shown"));
                  EXPECT_TRUE(screen_shows(ctx.screen, "The report cannot be kept for the screen:"));
                  EXPECT_TRUE(screen_shows(ctx.screen, c.reason));
                  EXPECT_TRUE(screen_shows(ctx.screen, "Press Enter to go on"));
                },
                'x', key::Enter});
    view();
    EXPECT_FALSE(screen_shows(ctx.screen, "Report not shown"));
    EXPECT_EQ(t.display.beeps, 1);
    t.display.beeps = 0;
    EXPECT_EQ(t.spools.alive, 0);
  }
  // The program goes on: the next view is whole.
  t.spools.room = -1;
  print_it();
  t.keys.add({shows_from(1), key::Esc});
  view();
}

TEST_F(ViewerTest, TheSecondSpoolFileFailingToBeMadeIsTheSameBox) {
  items(5);
  // The first file is made, the second is not.
  struct OneOnly : SpoolFiles {
    MemorySpoolFiles& inner;
    explicit OneOnly(MemorySpoolFiles& f) : inner(f) {}
    std::unique_ptr<SpoolFile> make(std::string* error) override {
      if (inner.made == 1) {
        *error = "/tmp: Too many open files";
        return nullptr;
      }
      return inner.make(error);
    }
  } one_only(t.spools);
  Context other(t.keys, t.display, t.engine, t.clock, t.printer, one_only);
  other.QVMASTER.open();
  t.keys.add({[&] { EXPECT_TRUE(screen_shows(other.screen, "Too many open files")); }, key::Esc});
  t.keys.run([&] { view_report(other, "Item Costs", FLITMCOSRPT); });
  EXPECT_EQ(t.spools.alive, 0);
}

}  // namespace
