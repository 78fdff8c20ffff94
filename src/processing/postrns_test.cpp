// Posting driven through the headless screen, checked against the files:
// what it adds to which cost item, which transactions it leaves, its window,
// and a write the engine refuses part-way.

#include "processing/postrns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "base/keys.h"
#include "base/program_end.h"
#include "support/keyed_file_fixture.h"
#include "support/processing_fixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ItemIn {
  const char* num;
  const char* desc;
  Date dat;
  double pdqty, pdamt, tdqty, tdamt;
};

struct EntryIn {
  int ntry;
  Date dat;
  const char* num;
  const char* desc;
  double qty, amt;
};

struct PostingCase {
  const char* name;
  std::vector<ItemIn> items;
  std::vector<EntryIn> entries;
  std::vector<std::string> items_after;  ///< item_line of every item, in item order
  std::vector<int> left;                 ///< the entries still in the journal
  const char* says;                      ///< on the status line afterwards
  /// SQL run on the item file from outside before the posting, if any.
  const char* outside = nullptr;
};

// An item of the fixture after posting: group "Fuel", unit "L", reserved
// fields untouched.
std::string posted(const char* num, const char* desc, Date dat, const char* pdqty, const char* pdamt,
                   const char* tdqty, const char* tdamt) {
  return std::string(num) + "|" + desc + "|Fuel|L|" + std::to_string(dat) + "|" + pdqty + "|" + pdamt + "|" +
         tdqty + "|" + tdamt + "|0|";
}

const PostingCase kCases[] = {
    {"an empty journal changes nothing",
     {{"A1", "Diesel", 82000, 1, 2, 3, 4}},
     {},
     {posted("A1", "Diesel", 82000, "1", "2", "3", "4")},
     {},
     "0 transactions posted, 0 left in the journal"},
    {"two transactions for one item add up in both totals",
     {{"A1", "Diesel", 82000, 1, 10, 7, 70}},
     {{1, 82500, "A1", "Diesel", 2, 10}, {2, 82501, "A1", "Diesel", 3, 15}},
     {posted("A1", "Diesel", 82501, "6", "35", "12", "95")},
     {},
     "2 transactions posted, 0 left in the journal"},
    {"a description that no longer matches leaves the transaction",
     {{"A1", "Diesel", 82000, 1, 2, 3, 4}},
     {{1, 82500, "A1", "Diesel oil", 2, 10}},
     {posted("A1", "Diesel", 82000, "1", "2", "3", "4")},
     {1},
     "0 transactions posted, 1 left in the journal"},
    {"an item number not on file leaves the transaction",
     {{"A1", "Diesel", 82000, 1, 2, 3, 4}},
     {{1, 82500, "B9", "Diesel", 2, 10}},
     {posted("A1", "Diesel", 82000, "1", "2", "3", "4")},
     {1},
     "0 transactions posted, 1 left in the journal"},
    {"a negative quantity and amount lower both totals",
     {{"A1", "Diesel", 82000, 5, 50, 9, 90}},
     {{1, 82500, "A1", "Diesel", -2, -20}},
     {posted("A1", "Diesel", 82500, "3", "30", "7", "70")},
     {},
     "1 transaction posted, 0 left in the journal"},
    {"the item takes the date of its highest entry, not the latest date",
     {{"A1", "Diesel", 82000, 0, 0, 0, 0}},
     {{-3, 82600, "A1", "Diesel", 1, 1}, {4, 82400, "A1", "Diesel", 1, 1}},
     {posted("A1", "Diesel", 82400, "2", "2", "2", "2")},
     {},
     "2 transactions posted, 0 left in the journal"},
    {"the item is found whatever the letter case, and keeps its own",
     {{"A1", "Diesel", 82000, 0, 0, 0, 0}},
     {{1, 82500, "a1", "DIESEL", 2, 10}},
     {posted("A1", "Diesel", 82500, "2", "10", "2", "10")},
     {},
     "1 transaction posted, 0 left in the journal"},
    {"transactions left between posted ones keep their place and none is passed over",
     {{"A1", "Diesel", 82000, 0, 0, 0, 0}, {"B2", "Paint", 82000, 0, 0, 0, 0}},
     {{1, 82501, "A1", "Diesel", 1, 10},
      {2, 82502, "X9", "Gone", 5, 50},
      {3, 82503, "B2", "Paint", 2, 20},
      {4, 82504, "A1", "Diesel", 3, 30},
      {5, 82505, "B2", "Varnish", 7, 70}},
     {posted("A1", "Diesel", 82504, "4", "40", "4", "40"),
      posted("B2", "Paint", 82503, "2", "20", "2", "20")},
     {2, 5},
     "3 transactions posted, 2 left in the journal"},
    // Added one transaction at a time: (0.1 + 0.2) + 0.3, not 0.1 + (0.2 + 0.3).
    {"the sums are made one transaction at a time, in entry order",
     {{"A1", "Diesel", 82000, 0, 0.1, 0, 0.1}},
     {{1, 82500, "A1", "Diesel", 0, 0.2}, {2, 82500, "A1", "Diesel", 0, 0.3}},
     {posted("A1", "Diesel", 82500, "0", "0.6000000000000001", "0", "0.6000000000000001")},
     {},
     "2 transactions posted, 0 left in the journal"},
    // A sum that is no finite number: the transaction stays, and so do its
    // item's later ones; the other items are posted as ever.
    {"an infinite total and a transaction of minus infinity, whose sum is NaN, leave the transaction",
     {{"A1", "Diesel", 82000, 1, kInf, 3, kInf}, {"B2", "Paint", 82000, 0, 0, 0, 0}},
     {{1, 82500, "A1", "Diesel", 1, -kInf}, {2, 82501, "B2", "Paint", 2, 20}},
     {posted("A1", "Diesel", 82000, "1", "inf", "3", "inf"), posted("B2", "Paint", 82501, "2", "20", "2", "20")},
     {1},
     "1 transaction posted, 1 left in the journal (1: sum out of range)"},
    {"an infinite total is no finite sum either: every transaction of its item stays",
     {{"A1", "Diesel", 82000, 0, 0, 0, -kInf}},
     {{1, 82500, "A1", "Diesel", 1, 10}, {2, 82501, "A1", "Diesel", 0, 0}},
     {posted("A1", "Diesel", 82000, "0", "0", "0", "-inf")},
     {1, 2},
     "0 transactions posted, 2 left in the journal (2: sum out of range)"},
    {"an infinite amount stays, whatever the total",
     {{"A1", "Diesel", 82000, 0, 0, 0, 0}},
     {{1, 82500, "A1", "Diesel", 1, kInf}},
     {posted("A1", "Diesel", 82000, "0", "0", "0", "0")},
     {1},
     "0 transactions posted, 1 left in the journal (1: sum out of range)"},
    // 1e308 + 1e308 is beyond the largest number; 1e308 + 1e308 - 1e308
    // would not be, but adding it after the one left would change the sum.
    {"the first sum out of range stops its item there, and its later transactions stay",
     {{"A1", "Diesel", 82000, 0, 1e308, 0, 0}, {"B2", "Paint", 82000, 0, 0, 0, 0}},
     {{1, 82501, "A1", "Diesel", 1, 2},
      {2, 82502, "A1", "Diesel", 1, 1e308},
      {3, 82503, "B2", "Paint", 1, 1e308},
      {4, 82504, "A1", "Diesel", 1, -1e308},
      {5, 82505, "X9", "Gone", 1, 1},
      {6, 82506, "B2", "Paint", 1, 1e308}},
     {posted("A1", "Diesel", 82501, "1", "1e+308", "1", "2"), posted("B2", "Paint", 82503, "1", "1e+308", "1", "1e+308")},
     {2, 4, 5, 6},
     "2 transactions posted, 4 left in the journal (3: sum out of range)"},
    // A NaN cannot be stored as a number: the file keeps the text, which
    // reads as 0.
    {"a NaN written from outside reads as 0",
     {{"A1", "Diesel", 82000, 1, 2, 3, 4}},
     {{1, 82500, "A1", "Diesel", 1, 10}},
     {posted("A1", "Diesel", 82500, "2", "10", "4", "14")},
     {},
     "1 transaction posted, 0 left in the journal",
     "UPDATE QVM SET PDAMT = 'NaN'"},
};

void PrintTo(const PostingCase& c, std::ostream* os) { *os << c.name; }

struct Posting : ProcessingTest, testing::WithParamInterface<PostingCase> {};
struct PostingRun : ProcessingTest {};

TEST_P(Posting, PostsTheJournalIntoItsItems) {
  const PostingCase& c = GetParam();
  for (const ItemIn& i : c.items) item(i.num, i.desc, i.dat, i.pdqty, i.pdamt, i.tdqty, i.tdamt);
  if (c.outside) run_sql(t.dir.file("QVMASTER.DAT"), c.outside);
  std::vector<std::string> left, kept;
  for (const EntryIn& e : c.entries) {
    transaction(e.ntry, e.dat, e.num, e.desc, e.qty, e.amt);
    const bool stays = std::find(c.left.begin(), c.left.end(), e.ntry) != c.left.end();
    // Every transaction posted is kept as it stood, under the first run.
    (stays ? left : kept).push_back((stays ? "" : "1|82537|101530|") + entry_line(ctx.QVT));
  }
  t.run(POSTRNS);
  EXPECT_EQ(items(), c.items_after);
  EXPECT_EQ(journal(), left);
  EXPECT_EQ(history(), kept);
  EXPECT_EQ(ctx.screen.status(), c.says);
  EXPECT_FALSE(ctx.engine.in_batch());
}

INSTANTIATE_TEST_SUITE_P(Cases, Posting, testing::ValuesIn(kCases), case_name<PostingCase>);

TEST_F(PostingRun, ASecondRunPostsWhatTheFirstCouldNotMatch) {
  item("A1", "Diesel", 82000, 0, 0, 0, 0);
  transaction(1, 82500, "B2", "Paint", 2, 20);
  transaction(2, 82501, "C3", "Nails", 1, 5);
  t.run(POSTRNS);
  ASSERT_EQ(journal().size(), 2u);
  item("B2", "Paint", 82000, 1, 1, 1, 1);
  t.run(POSTRNS);
  EXPECT_EQ(items(), (std::vector<std::string>{posted("A1", "Diesel", 82000, "0", "0", "0", "0"),
                                               posted("B2", "Paint", 82500, "3", "21", "3", "21")}));
  EXPECT_EQ(journal(), std::vector<std::string>{"2|82501|R2|C3|Nails|L|1|5"});
}

// The window is on the display while the run goes on (it reads no key, so it
// must be sent to the display itself) and is gone when it returns. With the
// whole screen as the current area it opens at row 2, centred at column 28.
TEST_F(PostingRun, ThePostingWindowShowsWhileTheRunGoesOn) {
  constexpr int kTop = 2, kLeft = 28;
  item("A1", "Diesel", 82000, 0, 0, 0, 0);
  transaction(1, 82500, "A1", "Diesel", 2, 20);
  t.run(POSTRNS);
  ASSERT_EQ(t.display.presents, 1);
  const ScreenBuffer& shown = t.display.last;
  auto text = [&](int row, int col, int width) {
    std::string s;
    for (int c = col; c < col + width; ++c) s += static_cast<char>(shown.at(row, c).ch);
    return s;
  };
  EXPECT_EQ(text(kTop, kLeft, 26), "\xC9" + std::string(24, '\xCD') + "\xBB");
  EXPECT_EQ(text(kTop + 1, kLeft, 26), "\xBA  POSTING TRANSACTIONS  \xBA");
  EXPECT_EQ(text(kTop + 2, kLeft, 26), "\xC8" + std::string(24, '\xCD') + "\xBC");
  EXPECT_EQ(shown.at(kTop, kLeft).attr, on(black, red));
  EXPECT_EQ(shown.at(kTop + 1, kLeft + 1).attr, on(yellow, red));
  EXPECT_EQ(shown.at(kTop + 1, kLeft + 2).attr, on(yellow, red));
  for (int col = kLeft + 3; col <= kLeft + 23; ++col)
    EXPECT_EQ(shown.at(kTop + 1, col).attr, on(yellow, red, true));
  EXPECT_EQ(shown.at(kTop + 1, kLeft + 24).attr, on(yellow, red));
  EXPECT_FALSE(t.display.last_cursor.visible);
  EXPECT_FALSE(screen_shows(ctx.screen, "POSTING TRANSACTIONS"));
}

// A write the engine refuses at any point of the run (it cannot happen to a
// rewrite that keeps its keys, but a run must not take it for done): nothing
// is posted, the stop box shows the error, and Enter goes back to the menu;
// Esc there ends the program, with nothing posted either.
TEST_F(PostingRun, AWriteRefusedPartWayPostsNothing) {
  item("A1", "Diesel", 82000, 1, 2, 3, 4);
  item("B2", "Paint", 82000, 0, 0, 0, 0);
  transaction(1, 82500, "A1", "Diesel", 2, 20);
  transaction(2, 82501, "B2", "Paint", 1, 10);
  transaction(3, 82502, "A1", "Diesel", 5, 50);
  const std::vector<std::string> items_before = items(), journal_before = journal();
  for (int quit = 0; quit < 2; ++quit) {
    // A rewrite of each item, the history's adds, the journal's deletes.
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(testing::Message() << "write " << n << (quit ? ", Esc" : ", Enter"));
      t.engine.inject_write_error(n, file_error::duplicate_key);
      t.keys.add({[&] {
                    EXPECT_TRUE(screen_shows(ctx.screen, "Program Stop"));
                    EXPECT_TRUE(screen_shows(ctx.screen, "'CREATES DUPLICATE KEY'"));
                    EXPECT_FALSE(ctx.engine.in_batch());
                  },
                  quit ? key::Esc : key::Enter});
      if (quit) {
        EXPECT_THROW(t.run(POSTRNS), ProgramEnd);
      } else {
        t.run(POSTRNS);
      }
      EXPECT_EQ(items(), items_before);
      EXPECT_EQ(journal(), journal_before);
    }
  }
}

}  // namespace
