// What posting and the period reset keep in the history, over several runs
// as a table of cases: each run's number, date and time, the transactions
// each run posted and the periods each reset closed, and the items changed
// by exactly what their history holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/processing_fixture.h"

namespace {

/// One step of a case: an item ('i', with its period quantity and amount,
/// its to-date figures the same), a transaction ('t', charged to `num`), a
/// posting ('P') or a period reset ('R'). Each run is made on the next day
/// and a second later than the one before it.
struct Step {
  char kind;
  const char* num = "";
  int ntry = 0;
  double qty = 0, amt = 0;
};

struct HistoryCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> history;   ///< "RUN|day|NTRY|ITMNO", newest run first
  std::vector<std::string> closings;  ///< "RUN|day|NUM|PDQTY|PDAMT", by item, newest first
  std::vector<std::string> journal;   ///< the entries left, "NTRY|ITMNO"
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

Step item(const char* num, double pdqty = 0, double pdamt = 0) { return {'i', num, 0, pdqty, pdamt}; }
Step entry(int ntry, const char* num, double qty, double amt) { return {'t', num, ntry, qty, amt}; }
const Step post{'P'}, reset{'R'};

const HistoryCase kCases[] = {
    {"each posting run that posts takes the next number",
     {item("A1"), entry(1, "A1", 1, 10), post, entry(2, "A1", 2, 20), post, entry(3, "A1", 3, 30), post},
     {"3|3|3|A1", "2|2|2|A1", "1|1|1|A1"},
     {},
     {}},
    {"a run that posts nothing takes no number",
     {item("A1"), entry(1, "X9", 1, 10), post, entry(2, "A1", 2, 20), post},
     {"1|2|2|A1"},
     {},
     {"1|X9"}},
    {"a transaction left waiting is posted by a later run once its item is on file",
     {item("A1"), entry(1, "B2", 1, 10), entry(2, "A1", 2, 20), post, item("B2"), post},
     {"2|2|1|B2", "1|1|2|A1"},
     {},
     {}},
    {"an item posted to in several runs keeps each run's transactions",
     {item("A1"), item("B2"), entry(1, "A1", 1, 10), entry(2, "B2", 2, 20), entry(3, "A1", 3, 30), post,
      entry(1, "A1", 4, 40), post},
     {"2|2|1|A1", "1|1|1|A1", "1|1|2|B2", "1|1|3|A1"},
     {},
     {}},
    {"a reset closes the items whose period is not zero and skips those at zero",
     {item("A1", 1, 10), item("B2"), item("C3", 0, 5), item("D4", -2, 0), reset},
     {},
     {"1|1|A1|1|10", "1|1|C3|0|5", "1|1|D4|-2|0"},
     {}},
    {"a reset with every item at zero closes nothing and takes no number",
     {item("A1"), item("B2"), reset, entry(1, "A1", 2, 20), post, reset},
     {"1|2|1|A1"},
     {"1|3|A1|2|20"},
     {}},
    {"posting, reset and posting again: the closed period holds the first posting",
     {item("A1", 1, 1), entry(1, "A1", 2, 20), post, reset, entry(2, "A1", 3, 30), post, reset},
     {"2|3|2|A1", "1|1|1|A1"},
     {"2|4|A1|3|30", "1|2|A1|3|21"},
     {}},
};

struct History : ProcessingTest, testing::WithParamInterface<HistoryCase> {
  /// The history as the case writes it: the run's day counted from the
  /// first run's.
  std::vector<std::string> history_seen() {
    std::vector<std::string> out;
    ctx.QVHIST.set(QVH::QVHRUN);
    for (ctx.QVHIST.next(); ctx.QVHIST.error_code() == 0; ctx.QVHIST.next()) {
      EXPECT_EQ(ctx.QVH.PSTTIM, kTestTime + ctx.QVH.PSTDAT - kTestToday);
      out.push_back(std::to_string(ctx.QVH.RUN) + "|" + std::to_string(ctx.QVH.PSTDAT - kTestToday) + "|" +
                    std::to_string(ctx.QVH.NTRY) + "|" + std::string(ctx.QVH.ITMNO.trimmed()));
    }
    return out;
  }
  std::vector<std::string> closings_seen() {
    std::vector<std::string> out;
    ctx.QVCLOSE.set(QVC::QVCITM);
    for (ctx.QVCLOSE.next(); ctx.QVCLOSE.error_code() == 0; ctx.QVCLOSE.next()) {
      EXPECT_EQ(ctx.QVC.RSTTIM, kTestTime + ctx.QVC.RSTDAT - kTestToday);
      EXPECT_EQ(ctx.QVC.GRP.trimmed(), "Fuel");
      out.push_back(std::to_string(ctx.QVC.RUN) + "|" + std::to_string(ctx.QVC.RSTDAT - kTestToday) + "|" +
                    std::string(ctx.QVC.NUM.trimmed()) + "|" + exact(ctx.QVC.PDQTY) + "|" + exact(ctx.QVC.PDAMT));
    }
    return out;
  }
};

TEST_P(History, KeepsEveryPostedTransactionAndClosedPeriod) {
  const HistoryCase& c = GetParam();
  // The to-date totals each item must end with: what it started with and
  // every transaction its history holds.
  int runs = 0;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case 'i':
        item(s.num, "Item", 82000, s.qty, s.amt, s.qty, s.amt);
        break;
      case 't':
        transaction(s.ntry, 82500, s.num, "Item", s.qty, s.amt);
        break;
      default:
        ++runs;
        t.clock.set(kTestToday + runs);
        t.clock.set_time(kTestTime + runs);
        t.run(s.kind == 'P' ? POSTRNS : RESETPD);
        break;
    }
  }
  EXPECT_EQ(history_seen(), c.history);
  EXPECT_EQ(closings_seen(), c.closings);
  std::vector<std::string> left;
  ctx.QVTRANS.set(QVT::QVTRN);
  for (ctx.QVTRANS.next(); ctx.QVTRANS.error_code() == 0; ctx.QVTRANS.next()) {
    left.push_back(std::to_string(ctx.QVT.NTRY) + "|" + std::string(ctx.QVT.ITMNO.trimmed()));
  }
  EXPECT_EQ(left, c.journal);
  // Each item's to-date totals are its opening figures plus its history.
  for (const Step& s : c.steps) {
    if (s.kind != 'i') continue;
    double qty = s.qty, amt = s.amt;
    ctx.QVH.ITMNO = s.num;
    ctx.QVH.ITMDSC = "Item";
    ctx.QVHIST.limit(QVH::QVHITM, 2);
    for (ctx.QVHIST.next(); ctx.QVHIST.error_code() == 0; ctx.QVHIST.next()) {
      qty += ctx.QVH.QTY;
      amt += ctx.QVH.AMT;
    }
    ctx.QVHIST.limit(QVH::QVHITM, 0);
    ctx.QVM.NUM = s.num;
    ctx.QVM.DESC = "Item";
    ctx.QVMASTER.get(QVM::QVMAST);
    ASSERT_EQ(ctx.QVMASTER.error_code(), 0);
    EXPECT_EQ(ctx.QVM.TDQTY, qty) << s.num;
    EXPECT_EQ(ctx.QVM.TDAMT, amt) << s.num;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, History, testing::ValuesIn(kCases), case_name<HistoryCase>);

}  // namespace
