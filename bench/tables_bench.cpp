// Time from a key press to the finished screen in the scrolling table, on
// files of 1,000,000 records: the group table for the bar, scroll and page
// keys, and the cost item table (whose items share their numbers ten at a
// time) for the locator, PgDn and the opening as a look-up; and the
// transaction table on a full journal of 32,767 transactions, with the time
// of a whole add through the transaction form; and the history tables over
// 1,000,000 posted transactions and 100,000 closed periods: F5 opening an
// item's history from the cost item table and every transaction's from the
// transaction table, and the keys in both, an item with a tenth of the
// history among them.
//
// The keys come from a scripted keyboard; a check step before and after each
// key takes the time, so a figure covers the key's whole work: the list
// field, the table's routine, the file operations and handing the screen to
// the (headless) display.
//
// Usage: tables_bench [records] [history]   (default 1000000; "history": the
// history tables only)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "timed_script.h"
#include "context/context.h"
#include "base/keys.h"
#include "support/test_context.h"
#include "tables_and_forms/grptabl.h"
#include "tables_and_forms/histabl.h"
#include "tables_and_forms/mastabl.h"
#include "tables_and_forms/trantabl.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::report;
using bench::TimedScript;

void fill_groups(TestContext& t, long n) {
  Context& ctx = t.ctx;
  t.engine.begin_batch();
  char name[32];
  for (long i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "GROUP %07ld", i);
    ctx.QVG.DESC = name;
    ctx.QVG.UNIT = "KG";
    ctx.QVGROUP.add();
  }
  t.engine.commit_batch();
}

/// Cost items whose numbers come ten items to a number, spread over the
/// seven digits (0000000, 0000100, ...), each with its own description.
std::string item_number(long i) {
  char num[32];
  std::snprintf(num, sizeof num, "%07ld", (i / 10) * 100 % 10000000);
  return num;
}
std::string item_description(long i) { return "ITEM " + std::to_string(i); }

void fill_items(TestContext& t, long n) {
  Context& ctx = t.ctx;
  t.engine.begin_batch();
  for (long i = 0; i < n; ++i) {
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = item_number(i);
    ctx.QVM.DESC = item_description(i);
    ctx.QVM.GRP = "GROUP";
    ctx.QVM.UNIT = "KG";
    ctx.QVMASTER.add();
  }
  t.engine.commit_batch();
}

enum Series {
  bar_within_page,
  down_at_bottom,
  up_at_top,
  page_down,
  page_up,
  ctrl_page_down,
  ctrl_page_up,
  locate,
  locate_backspace,
  item_page_down,
  journal_locate,
  journal_page_down,
  journal_ctrl_page_down,
  journal_add,
  history_open,
  history_down,
  history_up,
  history_page_down,
  history_page_up,
  history_ctrl_page_down,
  history_ctrl_page_up,
  postings_open,
  postings_down,
  postings_up,
  postings_page_down,
  postings_page_up,
  postings_ctrl_page_down,
  postings_ctrl_page_up,
};

void group_table_keys(TestContext& t, long records) {
  Context& ctx = t.ctx;
  auto t0 = Clock::now();
  fill_groups(t, records);
  std::printf("group file of %ld records built in %.1f s\n", records,
              std::chrono::duration<double>(Clock::now() - t0).count());

  TimedScript s(t.keys);
  const int samples = 2000;
  for (int i = 0; i < samples / 17; ++i) {
    s.key(key::Home, -1);
    for (int r = 0; r < 17; ++r) s.key(key::Down, bar_within_page);
  }
  s.key(key::End, -1);
  for (int i = 0; i < samples; ++i) s.key(key::Down, down_at_bottom);
  for (int i = 0; i < samples; ++i) s.key(key::PgDn, page_down);
  s.key(key::CtrlPgDn, -1);
  for (int i = 0; i < samples; ++i) s.key(key::PgUp, page_up);
  s.key(key::Home, -1);
  for (int i = 0; i < samples; ++i) s.key(key::Up, up_at_top);
  s.key(key::CtrlPgUp, -1);
  for (int i = 0; i < samples / 2; ++i) {
    s.key(key::CtrlPgDn, ctrl_page_down);
    s.key(key::CtrlPgUp, ctrl_page_up);
  }
  t.keys.add(key::Esc);

  ctx.screen.set_current_area({11, 34, 1, 13});
  t.run(GRPTABL);

  report("bar within the page", s.figures(bar_within_page));
  report("Down at the bottom row", s.figures(down_at_bottom));
  report("Up at the top row", s.figures(up_at_top));
  report("PgDn", s.figures(page_down));
  report("PgUp", s.figures(page_up));
  report("Ctrl+PgDn", s.figures(ctrl_page_down));
  report("Ctrl+PgUp", s.figures(ctrl_page_up));
}

void item_table_keys(TestContext& t, long records) {
  Context& ctx = t.ctx;
  auto t0 = Clock::now();
  fill_items(t, records);
  std::printf("cost item file of %ld records built in %.1f s\n", records,
              std::chrono::duration<double>(Clock::now() - t0).count());

  // Seven digits typed (each locates), six Backspaces (each locates again on
  // what is left), then PgDn, the first of which empties the locator.
  TimedScript s(t.keys);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> digit('0', '9');
  for (int i = 0; i < 300; ++i) {
    for (int c = 0; c < 7; ++c) s.key(digit(random), locate);
    for (int c = 0; c < 6; ++c) s.key(key::Backspace, locate_backspace);
    for (int c = 0; c < 7; ++c) s.key(key::PgDn, item_page_down);
  }
  t.keys.add(key::Esc);
  ctx.screen.set_current_area({9, 34, 1, 12});
  t.run(MASTABL);
  report("locate (typed character)", s.figures(locate));
  report("locate (Backspace)", s.figures(locate_backspace));
  report("PgDn (cost item table)", s.figures(item_page_down));

  // The look-up as the transaction form calls it, at an item in the middle
  // half of the file: from the call to the first wait for a key.
  std::vector<double> opening;
  std::uniform_int_distribution<long> middle(records / 4, records - records / 4 - 1);
  for (int i = 0; i < 1000; ++i) {
    const long n = middle(random);
    ctx.QVM.NUM = item_number(n);
    ctx.QVM.DESC = item_description(n);
    ctx.QVMASTER.get(QVM::QVMAST);
    ctx.ACTION = action::lookup;
    ctx.screen.set_current_area({9, 40, 1, 7});
    Clock::time_point called;
    t.keys.add(std::function<void()>([&] { opening.push_back(bench::micros(called, Clock::now())); }));
    t.keys.add(key::Esc);
    called = Clock::now();
    t.run(MASTABL);
  }
  report("look-up opening", opening);
}

// The transaction table on the fullest journal the entry key holds: the
// last 200 of its 32,767 transactions are added through the form, each a
// whole add (Ins, the proposals taken, the item picked in the cost item
// table, quantity and amount, the durable write, the page rebuilt around the
// new transaction); then the keys are timed on the full journal.
void transaction_table_keys(TestContext& t) {
  Context& ctx = t.ctx;
  constexpr int kAdds = 200;
  constexpr int kFull = 32767;
  auto t0 = Clock::now();
  t.engine.begin_batch();
  ctx.QVM.NUM = "A1";
  ctx.QVM.DESC = "DIESEL";
  ctx.QVM.UNIT = "L";
  ctx.QVMASTER.add();
  for (int i = 1; i <= kFull - kAdds; ++i) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = static_cast<std::int16_t>(i);
    ctx.QVT.DAT = kTestToday;
    ctx.QVT.REF = "INV " + std::to_string(i / 10);
    ctx.QVT.ITMNO = "A1";
    ctx.QVT.ITMDSC = "DIESEL";
    ctx.QVT.UNIT = "L";
    ctx.QVT.QTY = i;
    ctx.QVT.AMT = 1.25 * i;
    ctx.QVTRANS.add();
  }
  t.engine.commit_batch();
  std::printf("journal of %d transactions built in %.1f s\n", kFull - kAdds,
              std::chrono::duration<double>(Clock::now() - t0).count());
  // As if the journal had been entered in this run.
  ctx.LAST_ENTRY = static_cast<std::int16_t>(kFull - kAdds);
  ctx.LAST_DATE = kTestToday;
  ctx.LAST_REF = "INV 9999";
  ctx.LAST_ITEM = "A1";

  TimedScript s(t.keys);
  // Ins; entry number, date and reference as proposed; the item table opens
  // on A1, Enter picks it; quantity and amount as they are.
  for (int i = 0; i < kAdds; ++i) {
    s.keys({key::Ins, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter}, journal_add);
  }
  s.key(key::CtrlPgUp, -1);
  // Four digits, each of which locates; then a key that empties the locator.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> digit('0', '9');
  for (int i = 0; i < 500; ++i) {
    for (int c = 0; c < 4; ++c) s.key(digit(random), journal_locate);
    s.key(key::CtrlPgUp, -1);
  }
  // 1,500 pages down from the first: every one a page fill.
  for (int i = 0; i < 1500; ++i) s.key(key::PgDn, journal_page_down);
  for (int i = 0; i < 1000; ++i) {
    s.key(key::CtrlPgUp, -1);
    s.key(key::CtrlPgDn, journal_ctrl_page_down);
  }
  t.keys.add(key::Esc);

  ctx.screen.set_current_area({12, 58, 1, 9});
  t.run(TRANTABL);
  if (ctx.QVTRANS.records() != kFull) std::printf("the journal holds %lld, not %d\n",
                                                  static_cast<long long>(ctx.QVTRANS.records()), kFull);
  report("whole add (Ins to redrawn)", s.figures(journal_add));
  report("locate (journal)", s.figures(journal_locate));
  report("PgDn (journal)", s.figures(journal_page_down));
  report("Ctrl+PgDn (journal)", s.figures(journal_ctrl_page_down));
}

// The history of `posted` transactions: 30,000 to a posting run; each
// transaction's item one of 10,000, but every tenth the first item's, which
// so holds a tenth of the history; and ten closed periods for every item.
void fill_history(TestContext& t, long posted) {
  Context& ctx = t.ctx;
  constexpr long kItems = 10000;
  t.engine.begin_batch();
  for (long i = 0; i < kItems; ++i) {
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = item_number(i * 10);
    ctx.QVM.DESC = item_description(i);
    ctx.QVM.UNIT = "KG";
    ctx.QVMASTER.add();
    for (int run = 1; run <= 10; ++run) {
      ctx.QVCLOSE.clear();
      ctx.QVC.NUM = ctx.QVM.NUM;
      ctx.QVC.DESC = ctx.QVM.DESC;
      ctx.QVC.RUN = run;
      ctx.QVC.RSTDAT = kTestToday - 300 + 30 * run;
      ctx.QVC.PDQTY = run;
      ctx.QVC.PDAMT = 10.0 * run;
      ctx.QVCLOSE.add();
    }
  }
  for (long i = 0; i < posted; ++i) {
    const long item = i % 10 == 0 ? 0 : (i * 7919) % kItems;
    ctx.QVHIST.clear();
    ctx.QVH.RUN = static_cast<std::int32_t>(i / 30000 + 1);
    ctx.QVH.PSTDAT = kTestToday - 400 + ctx.QVH.RUN;
    ctx.QVH.NTRY = static_cast<std::int16_t>(i % 30000 - 15000);
    ctx.QVH.DAT = ctx.QVH.PSTDAT - 1;
    ctx.QVH.REF = "INV " + std::to_string(i / 10);
    ctx.QVH.ITMNO = item_number(item * 10);
    ctx.QVH.ITMDSC = item_description(item);
    ctx.QVH.QTY = 1 + i % 7;
    ctx.QVH.AMT = 1.25 * (i % 100);
    ctx.QVHIST.add();
  }
  // One transaction waiting, so that the transaction table opens as a table.
  ctx.QVTRANS.clear();
  ctx.QVT.NTRY = 1;
  ctx.QVT.ITMNO = item_number(0);
  ctx.QVT.ITMDSC = item_description(0);
  ctx.QVTRANS.add();
  t.engine.commit_batch();
}

void history_table_keys(TestContext& t, long posted) {
  Context& ctx = t.ctx;
  auto t0 = Clock::now();
  fill_history(t, posted);
  std::printf("history of %ld posted transactions built in %.1f s\n", posted,
              std::chrono::duration<double>(Clock::now() - t0).count());
  const int samples = 1000;
  {
    // F5 on each item of the first pages of the item table, the first (a
    // tenth of the history) among them: from F5 to its history on the
    // screen.
    TimedScript s(t.keys);
    for (int i = 0; i < samples; ++i) {
      s.key(key::F(5), history_open);
      s.key(key::Esc, -1);
      s.key(i % 40 == 39 ? key::CtrlPgUp : key::Down, -1);
    }
    t.keys.add(key::Esc);
    ctx.screen.set_current_area({9, 34, 1, 12});
    t.run(MASTABL);
    report("item history: F5 opening", s.figures(history_open));
  }
  // The keys in two histories: the first item's (100,000 transactions and
  // its closed periods) and another's (about 100 and its ten).
  for (long item : {0L, 1234L}) {
    TimedScript s(t.keys);
    for (int i = 0; i < samples / 10; ++i) {
      s.key(key::CtrlPgDn, history_ctrl_page_down);
      s.key(key::CtrlPgUp, history_ctrl_page_up);
    }
    s.key(key::End, -1);
    for (int i = 0; i < samples; ++i) s.key(key::Down, history_down);
    for (int i = 0; i < samples; ++i) s.key(key::PgDn, history_page_down);
    s.key(key::CtrlPgDn, -1);
    for (int i = 0; i < samples; ++i) s.key(key::PgUp, history_page_up);
    s.key(key::CtrlPgDn, -1);
    s.key(key::Home, -1);
    for (int i = 0; i < samples; ++i) s.key(key::Up, history_up);
    t.keys.add(key::Esc);
    ctx.QVM.NUM = item_number(item * 10);
    ctx.QVM.DESC = item_description(item);
    ctx.screen.set_current_area({9, 34, 1, 12});
    t.run(ITEMHIST);
    const std::string of = item == 0 ? " (a tenth)" : " (one item)";
    report(("item history: Down" + of).c_str(), s.figures(history_down));
    report(("item history: Up" + of).c_str(), s.figures(history_up));
    report(("item history: PgDn" + of).c_str(), s.figures(history_page_down));
    report(("item history: PgUp" + of).c_str(), s.figures(history_page_up));
    report(("item history: Ctrl+PgDn" + of).c_str(), s.figures(history_ctrl_page_down));
    report(("item history: Ctrl+PgUp" + of).c_str(), s.figures(history_ctrl_page_up));
  }
  {
    TimedScript s(t.keys);
    for (int i = 0; i < samples; ++i) {
      s.key(key::F(5), postings_open);
      s.key(key::Esc, -1);
    }
    t.keys.add(key::Esc);
    ctx.screen.set_current_area({12, 58, 1, 9});
    t.run(TRANTABL);
    report("every posting: F5 opening", s.figures(postings_open));
  }
  {
    TimedScript s(t.keys);
    for (int i = 0; i < samples / 2; ++i) {
      s.key(key::CtrlPgDn, postings_ctrl_page_down);
      s.key(key::CtrlPgUp, postings_ctrl_page_up);
    }
    s.key(key::End, -1);
    for (int i = 0; i < samples; ++i) s.key(key::Down, postings_down);
    for (int i = 0; i < samples; ++i) s.key(key::PgDn, postings_page_down);
    for (int i = 0; i < samples; ++i) s.key(key::PgUp, postings_page_up);
    s.key(key::Home, -1);
    for (int i = 0; i < samples; ++i) s.key(key::Up, postings_up);
    t.keys.add(key::Esc);
    ctx.screen.set_current_area({12, 58, 1, 9});
    t.run(POSTHIST);
    report("every posting: Down", s.figures(postings_down));
    report("every posting: Up", s.figures(postings_up));
    report("every posting: PgDn", s.figures(postings_page_down));
    report("every posting: PgUp", s.figures(postings_page_up));
    report("every posting: Ctrl+PgDn", s.figures(postings_ctrl_page_down));
    report("every posting: Ctrl+PgUp", s.figures(postings_ctrl_page_up));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (argc > 2 && std::string(argv[2]) == "history") {
    TestContext t;
    t.open_files();
    history_table_keys(t, records);
    return 0;
  }
  {
    TestContext t;
    t.open_files();
    group_table_keys(t, records);
  }
  {
    TestContext t;
    t.open_files();
    item_table_keys(t, records);
  }
  {
    TestContext t;
    t.open_files();
    transaction_table_keys(t);
  }
  {
    TestContext t;
    t.open_files();
    history_table_keys(t, records);
  }
  return 0;
}
