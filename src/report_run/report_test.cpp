#include "report_run/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/keys.h"
#include "base/program_end.h"
#include "base/text.h"
#include "support/test_context.h"

namespace {

int line_feeds(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

bool on_screen(const Screen& screen, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row)
    if (screen.text(row, 1, kScreenCols).find(text) != std::string::npos) return true;
  return false;
}

TEST(Band, BytesFollowTheLinesBlankLinesAndCarriageReturns) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    const char* bytes;  // as visible() shows them
  };
  const Case cases[] = {
      {"no lines: a single CR", {}, "<CR>"},
      {"two printed lines", {line(3, {text(1, "abc")}), line(2, {text(1, "de")})}, "abc<LF>\n<CR>de<LF>\n<CR><CR>"},
      {"the page footer", {blank(), blank(), blank()}, "<LF>\n<LF>\n<LF>\n<CR><CR>"},
      {"blank then printed", {blank(), line(4, {text(3, "ab")})}, "<LF>\n<CR>  ab<LF>\n<CR><CR>"},
      {"printed then blank", {line(2, {text(1, "ab")}), blank()}, "ab<LF>\n<LF>\n<CR><CR>"},
      {"blank, two printed, blank",
       {blank(), line(1, {text(1, "x")}), line(1, {text(1, "y")}), blank()},
       "<LF>\n<CR>x<LF>\n<CR>y<LF>\n<LF>\n<CR><CR>"},
      {"blank, printed, blank, printed",
       {blank(), line(1, {text(1, "x")}), blank(), line(1, {text(1, "y")})},
       "<LF>\n<CR>x<LF>\n<LF>\n<CR>y<LF>\n<CR><CR>"},
      {"trailing blanks kept at the stored length", {line(6, {text(2, "ab")})}, " ab   <LF>\n<CR><CR>"},
      {"a line with nothing on it is still sent", {line(3, {})}, "   <LF>\n<CR><CR>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Band band(c.lines);
    EXPECT_EQ(visible(band.fill(0)), c.bytes);
    EXPECT_EQ(band.lines(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(band.lines(), line_feeds(band.bytes()));
  }
  EXPECT_EQ(Band().lines(), 0);
}

TEST(Band, FieldsTakeTheirSourcesCurrentValuesInTheirFormats) {
  Text<7> number("AB-1");
  std::int16_t entry = 42;
  Date day = 82537;  // 12/20/26
  double amount = -2.5;
  Total total;
  total.add(1234.5);
  Band band({line(79, {field(1, Format::Num4(), entry), field(7, Format::Date8(), day),
                       field(17, Format::Text(7), number), text(26, "|"), field(27, Format::Dec12(), amount),
                       field(39, Format::Dec14(), total), field(72, Format::Date8(), PageDate{})})});
  // Columns 1-4, 7-14, 17-23, 26, 27-38, 39-52 and 72-79 of a 79-character line.
  const std::string gap19(19, ' ');
  EXPECT_EQ(band.fill(82538), "  42  12/20/26  AB-1     |       2.50-      1234.50 " + gap19 + "12/21/26\n\r\r");
  entry = 7;
  number = "X";
  amount = 1e9;
  EXPECT_EQ(band.fill(0), "   7  12/20/26  X        |************      1234.50 " + gap19 + "  /  /  \n\r\r");
}

TEST(Total, HoldsTwoDecimalsAfterEveryAdditionAndDivisionByZeroIsZero) {
  Total t;
  t.add(0.005);
  EXPECT_EQ(t.value(), 0.01);
  t.add(0.004);  // 0.014 rounds back to 0.01
  EXPECT_EQ(t.value(), 0.01);
  t.add(-0.01);
  EXPECT_EQ(t.value(), 0.0);

  EXPECT_EQ(unit_cost(12.5, 0), 0.0);
  EXPECT_EQ(unit_cost(0, 0), 0.0);
  EXPECT_EQ(unit_cost(10, 3), 3.33);
  EXPECT_EQ(unit_cost(-10, 6), -1.67);
}

// A small page for the paging cases: 8 header lines, the dated one first.
Band test_header() {
  return Band({blank(), blank(), blank(), line(20, {text(1, "HEAD"), field(13, Format::Date8(), PageDate{})}),
               blank(), line(4, {text(1, "COLS")}), line(4, {text(1, "MORE")}), line(3, {text(1, "===")})});
}

struct ReportFixture : testing::Test {
  TestContext t;
  Band header = test_header();
  std::string H() { return Band(test_header()).fill(kTestToday); }
  const std::string F = "\n\n\n\r\r";
};

TEST_F(ReportFixture, TwentySevenTwoLineBandsFillAPageAndTheTwentyEighthStartsTheNext) {
  Band detail({line(2, {text(1, "d1")}), line(2, {text(1, "d2")})});
  const std::string D = "d1\n\rd2\n\r\r";
  {
    Report r(t.ctx, 55, header);
    r.date_page();
    r.open();
    for (int i = 0; i < 27; ++i) r.print(detail);
    EXPECT_EQ(r.line_counter(), 54);
    r.print(detail);
    r.close();
  }
  std::string expected = H();
  for (int i = 0; i < 27; ++i) expected += D;
  expected += "\r" + std::string(1, '\n') + F;  // one filler line feed
  expected += H() + D + "\r" + std::string(53, '\n') + F;
  EXPECT_EQ(visible(t.printer.out), visible(expected));
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
}

TEST_F(ReportFixture, ABandThatFillsTheBodyExactlyStaysAndSingleCarriageReturnsNeverPage) {
  Band five({line(1, {text(1, "1")}), line(1, {text(1, "2")}), line(1, {text(1, "3")}), line(1, {text(1, "4")}),
             line(1, {text(1, "5")})});
  Band one({line(1, {text(1, "x")})});
  Band cr;
  {
    Report r(t.ctx, 55, header);
    r.date_page();
    for (int i = 0; i < 11; ++i) r.print(five);  // opens on the first print
    EXPECT_EQ(r.line_counter(), 55);
    r.print(cr);
    EXPECT_EQ(r.line_counter(), 55);
    r.print(one);
    EXPECT_EQ(r.line_counter(), 1);
    r.close();
  }
  std::string expected = H();
  for (int i = 0; i < 11; ++i) expected += "1\n\r2\n\r3\n\r4\n\r5\n\r\r";
  expected += "\r";                 // the single CR band, on the full page
  expected += "\r" + F;             // no filler: the page is full
  expected += H() + "x\n\r\r" + "\r" + std::string(54, '\n') + F;
  EXPECT_EQ(visible(t.printer.out), visible(expected));
}

TEST_F(ReportFixture, EveryPageIsSixtySixLinesWhateverTheBandsAndTheBody) {
  for (int body : {55, 54}) {
    for (int n : {1, 2, 3, 4}) {
      SCOPED_TRACE("body " + std::to_string(body) + ", bands of " + std::to_string(n));
      t.printer.out.clear();
      std::vector<Line> lines(static_cast<std::size_t>(n), line(1, {text(1, "x")}));
      Band band(lines);
      Band head = body == 55 ? test_header() : Band({blank(), blank(), blank(), line(1, {}), blank(), line(1, {}),
                                                     line(1, {}), line(1, {}), line(1, {})});
      Report r(t.ctx, body, head);
      r.open();
      for (int i = 0; i < 100; ++i) r.print(band);
      r.close();
      EXPECT_EQ(line_feeds(t.printer.out) % 66, 0);
    }
  }
}

TEST_F(ReportFixture, ARunIsOnePrinterRunSentInLargeBlocks) {
  Band detail({line(80, {text(1, "x")})});
  {
    Report r(t.ctx, 55, header);
    r.open();
    for (int i = 0; i < 10000; ++i) r.print(detail);
    r.close();
  }
  EXPECT_EQ(t.printer.runs, 1);
  EXPECT_EQ(t.printer.ends, 1);
  EXPECT_LE(t.printer.writes, static_cast<int>(t.printer.out.size() / t.printer.block) + 1);
  EXPECT_EQ(line_feeds(t.printer.out) % 66, 0);
}

TEST_F(ReportFixture, PrinterFaultRetryResendsTheBlock) {
  t.printer.fail_writes = 1;
  t.keys.add({[&] { EXPECT_TRUE(on_screen(t.ctx.screen, "Printer error")); }, 'x', 'r'});
  t.run([&](Context& c) {
    Report r(c, 55, header);
    r.date_page();
    r.open();
    r.close();
  });
  EXPECT_EQ(t.printer.out, H() + "\r" + std::string(55, '\n') + F);
  EXPECT_EQ(t.display.beeps, 1);  // the stray key
  EXPECT_FALSE(on_screen(t.ctx.screen, "Printer error"));
  // Gone from the terminal too, before the retry, which may wait long.
  std::string shown;
  for (const Cell& cell : t.display.last.cells) shown += static_cast<char>(cell.ch);
  EXPECT_EQ(shown.find("Printer error"), std::string::npos);
}

TEST_F(ReportFixture, PrinterFaultIgnoreDropsTheBlockAndGoesOn) {
  Band detail({line(80, {text(1, "x")})});
  auto run = [&](TestContext& c) {
    Report r(c.ctx, 55, header);
    r.open();
    for (int i = 0; i < 2000; ++i) r.print(detail);  // about three blocks
    r.close();
  };
  TestContext clean;
  run(clean);
  const std::string& full = clean.printer.out;

  t.printer.fail_writes = 1;
  t.keys.add({'i'});
  t.run([&](Context&) { run(t); });
  const std::string& out = t.printer.out;
  ASSERT_TRUE(full.ends_with(out));
  const std::size_t dropped = full.size() - out.size();  // the first block only
  EXPECT_GE(dropped, t.printer.block);
  EXPECT_LT(dropped, t.printer.block + 100);
  EXPECT_EQ(t.printer.ends, 1);
}

// The printer's thread lays bands out after the report has moved on: each
// band shows its values as they were when it was printed, across batches
// and blocks, and a band that is gone by then (made for a moment, as a
// single CR often is) still prints.
TEST_F(ReportFixture, EachBandShowsTheValuesItWasPrintedWith) {
  std::int16_t n = 0;
  Text<5> word;
  double figure = 0;
  Band detail({line(30, {field(1, Format::Num4(), n), field(6, Format::Text(5), word), field(12, Format::Dec12(), figure)})});
  std::string expected = "\r" + H();
  t.run([&](Context& c) {
    Report r(c, 0, header);
    r.date_page();
    r.send(*std::make_unique<Band>());  // the single CR, gone at once
    r.open();
    for (int i = 0; i < 20000; ++i) {
      n = static_cast<std::int16_t>(i % 10000);
      word = std::to_string(i % 7);
      figure = i * 0.25;
      r.print(detail);
      expected += format_num4(n) + " " + format_text(word.view(), 5) + " " + format_decimal(figure, 12) + std::string(7, ' ') + "\n\r\r";
    }
    r.close();
  });
  ASSERT_GT(t.printer.writes, 3);
  EXPECT_EQ(t.printer.out.substr(0, expected.size()), expected);
}

// A band made afresh for every line (no report does that, but nothing
// forbids it) prints as any other, and the run keeps only a bounded number
// of layouts for its thread.
TEST_F(ReportFixture, BandsMadeAfreshForEveryLinePrintInOrder) {
  std::string expected = H();
  t.run([&](Context& c) {
    Report r(c, 0, header);
    r.date_page();
    r.open();
    for (int i = 0; i < 300; ++i) {
      const double figure = i;
      Band line_of_its_own({line(12, {field(1, Format::Dec12(), figure)})});
      r.print(line_of_its_own);
      expected += format_decimal(figure, 12) + "\n\r\r";
    }
    r.close();
  });
  EXPECT_EQ(t.printer.out.substr(0, expected.size()), expected);
}

// A run that ends by an exception while the printer (a slow one) is taking
// a block: the printer's thread stops, the printer has whole blocks only,
// and its run is not ended.
TEST_F(ReportFixture, ARunEndedWhileThePrinterWritesLeavesItWholeBlocks) {
  Band detail({line(80, {text(1, "x")})});
  std::atomic<bool> writing = false;
  t.printer.while_writing = [&] {
    writing = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  struct Stop {};
  EXPECT_THROW(
      {
        Report r(t.ctx, 55, header);
        r.open();
        for (int i = 0; i < 2100; ++i) r.print(detail);  // a batch out, and its bytes run past a block
        for (int waited = 0; !writing && waited < 5000; ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw Stop{};
      },
      Stop);
  const std::size_t whole = t.printer.out.size() / t.printer.block;
  EXPECT_GE(t.printer.writes, 1);
  EXPECT_EQ(whole, static_cast<std::size_t>(t.printer.writes));
  EXPECT_LT(t.printer.out.size() - whole * t.printer.block, static_cast<std::size_t>(100 * t.printer.writes));
  EXPECT_LT(t.printer.out.size(), 2100u * 82);  // the rest is not printed
  EXPECT_EQ(t.printer.ends, 0);
}

// A report run into another printer than the context's (a report shown on
// the screen runs into its spool), which gives the run up: the report reads
// no further, nothing more is written, and that printer's run is not ended.
TEST_F(ReportFixture, APrinterThatGivesTheRunUpStopsItsReadsAndWrites) {
  t.open_files();
  t.engine.begin_batch();
  for (int i = 0; i < 2000; ++i) {
    t.ctx.QVGROUP.clear();
    t.ctx.QVG.DESC = "G" + std::to_string(10000 + i);
    t.ctx.QVGROUP.add();
  }
  ASSERT_TRUE(t.engine.commit_batch());
  struct GivingUp : CapturePrinter {
    int asked = 0;
    bool go_on() override { return ++asked < 3; }
  } spool;
  spool.block = 4096;
  Band detail({line(20, {field(1, Format::Text(20), t.ctx.QVG.DESC)})});
  auto run = [&] {
    int details = 0;
    Report r(t.ctx, 55, header);
    for (bool more = r.start(t.ctx.QVGROUP, QVG::QVGRP); more; more = r.advance(t.ctx.QVGROUP)) {
      r.print(detail);
      ++details;
    }
    r.close();
    return details;
  };
  // The whole run, to the context's printer.
  EXPECT_EQ(run(), 2000);
  EXPECT_EQ(t.printer.ends, 1);
  const std::string whole = t.printer.out;

  t.ctx.report_to = &spool;
  // Asked at the 256th, 512th and 768th record read; the third says no.
  EXPECT_EQ(run(), 767);
  EXPECT_EQ(spool.asked, 3);
  EXPECT_EQ(spool.runs, 1);
  EXPECT_EQ(spool.ends, 0);
  // What it took is the start of the run, and less than half of it.
  EXPECT_LT(spool.out.size(), whole.size() / 2);
  EXPECT_EQ(whole.substr(0, spool.out.size()), spool.out);
  EXPECT_EQ(t.printer.runs, 1);
}

TEST_F(ReportFixture, PrinterThatCannotBeReachedIgnoredDropsTheRunWithOnePrompt) {
  t.printer.fail_begin = 1;
  t.keys.add({'I'});
  t.run([&](Context& c) {
    Report r(c, 55, header);
    r.open();
    r.close();
  });
  EXPECT_EQ(t.printer.out, "");
  EXPECT_EQ(t.printer.ends, 0);
}

TEST_F(ReportFixture, PrinterFaultAbortEndsTheProgram) {
  for (int answer : {int{'a'}, int{'A'}, key::Esc, key::CtrlEsc}) {
    TestContext u;
    u.printer.fail_end = 1;
    u.keys.add({answer});
    try {
      u.run([&](Context& c) {
        Report r(c, 55, header);
        r.open();
        r.close();
      });
      ADD_FAILURE() << "no abort";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 4);
      EXPECT_EQ(end.message, "printer: PRINTER NOT READY");
    }
  }
}

// The reason as the printer prompt shows it: the lines between the box's
// sides, from under the title down to the blank line above the question;
// and how many rows the box has.
struct PromptLook {
  std::vector<std::string> lines;
  int rows = 0;
};

PromptLook prompt_look(const Screen& screen) {
  PromptLook look;
  int top = 0;
  for (int row = 1; row <= kScreenRows && top == 0; ++row)
    if (screen.text(row, 1, kScreenCols).find(" Printer error ") != std::string::npos) top = row;
  if (top == 0) return look;
  const int left = static_cast<int>(screen.text(top, 1, kScreenCols).find('\xDA')) + 1;
  int row = top + 1;
  for (; row <= kScreenRows; ++row) {
    const std::string inside = screen.text(row, left + 2, 48);
    if (inside.find("Retry, Ignore or Abort? (R/I/A)") != std::string::npos) break;
    EXPECT_EQ(screen.text(row, left, 1), "\xB3") << "row " << row;
    EXPECT_EQ(screen.text(row, left + 51, 1), "\xB3") << "row " << row;
    look.lines.emplace_back(trim_right(inside));
  }
  EXPECT_EQ(screen.text(row + 1, left, 1), "\xC0");
  look.rows = row + 1 - top + 1;
  // The blank line above the question belongs to no reason.
  EXPECT_FALSE(look.lines.empty());
  if (!look.lines.empty()) {
    EXPECT_EQ(look.lines.back(), "");
    look.lines.pop_back();
  }
  return look;
}

TEST(PrinterFault, TheWholeReasonIsShownOnAsManyLinesAsItNeeds) {
  const std::string long_path =
      "/home/someone/a-folder-with-a-rather-long-name/reports-for-the-cost-office/december/QVPRINT.TXT";
  const std::string unbroken(60, 'x');
  struct Case {
    const char* what;
    std::string reason;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a short reason: one line, the box as small as ever", "PRINTER NOT READY", {"PRINTER NOT READY"}},
      {"a long path breaks after a slash, the cause follows it",
       long_path + ": No such file or directory",
       {"/home/someone/a-folder-with-a-rather-long-name/", "reports-for-the-cost-office/december/",
        "QVPRINT.TXT: No such file or directory"}},
      {"words are kept whole",
       "\"lp -d office\" has read nothing of the report for 10 seconds",
       {"\"lp -d office\" has read nothing of the report", "for 10 seconds"}},
      {"a word with no slash breaks where the line is full", unbroken + " gone",
       {std::string(48, 'x'), std::string(12, 'x') + " gone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t;
    PromptLook look;
    t.keys.add({[&] { look = prompt_look(t.ctx.screen); }, 'r'});
    FaultAnswer answer = FaultAnswer::abort;
    t.run([&](Context& ctx) { answer = printer_fault(ctx, c.reason); });
    EXPECT_EQ(answer, FaultAnswer::retry);
    EXPECT_EQ(look.lines, c.lines);
    EXPECT_EQ(look.rows, static_cast<int>(c.lines.size()) + 4);
  }
}

TEST(PrinterFault, AReasonTooLongForTheScreenKeepsItsStartAndItsCause) {
  std::string reason;
  for (int i = 0; i < 200; ++i) reason += "folder-" + std::to_string(i) + "/";
  reason += "QVPRINT.TXT: Permission denied";
  TestContext t;
  PromptLook look;
  t.keys.add({[&] { look = prompt_look(t.ctx.screen); }, 'i'});
  t.run([&](Context& ctx) { printer_fault(ctx, reason); });
  EXPECT_EQ(look.rows, kScreenRows);
  ASSERT_EQ(look.lines.size(), static_cast<std::size_t>(kScreenRows - 4));
  EXPECT_TRUE(reason.starts_with(look.lines.front())) << look.lines.front();
  const std::string end = look.lines[look.lines.size() - 2] + " " + look.lines.back();
  EXPECT_TRUE(end.ends_with("QVPRINT.TXT: Permission denied")) << end;
  EXPECT_NE(std::find(look.lines.begin(), look.lines.end(), "..."), look.lines.end());
}

}  // namespace
