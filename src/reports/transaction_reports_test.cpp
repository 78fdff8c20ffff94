// The two transaction reports, byte for byte, on a journal of three
// transactions: two share a reference, one amount is negative and one is half
// a cent, so that the totals show they hold two decimals after each addition.

#include <gtest/gtest.h>

#include "support/golden.h"
#include "reports/reports.h"

namespace {

const std::string kEntryHeader = R"(<LF>
<LF>
<LF>
<CR>                           ***  COST TRANSACTIONS  ***                 12/20/26<LF>
<LF>
<CR>NO.     DATE    REFERENCE             ITEM#    UNIT   DESCRIPTION<LF>
<CR>                                                      QUANTITY           AMOUNT<LF>
<CR>===============================================================================<LF>
<CR><CR>)";

const std::string kReferenceHeader = R"(<LF>
<LF>
<LF>
<CR>                       ***  TRANSACTIONS BY REFERENCE  ***             12/20/26<LF>
<LF>
<CR>REFERENCE<LF>
<CR>    ENTRY  ITEM#    DESCRIPTION               UNIT       QUANTITY        AMOUNT<LF>
<CR>===============================================================================<LF>
<CR><CR>)";

struct TransactionReports : ReportsTest {
  void journal() {
    transaction(12, 0, "INV-100", "A1", "Diesel", "L", 1, 0.005);
    transaction(1, day_number(2026, 12, 1), "INV-100", "A1", "Diesel", "L", 100, 150.25);
    transaction(2, day_number(1990, 1, 5), "INV-099", "B22", "Paint", "KG", 2.5, -20.5);
  }
};

TEST_F(TransactionReports, ByEntryPrintsEveryTransactionInEntryOrderAndTheTotal) {
  journal();
  ENTRYRPT(ctx);
  EXPECT_EQ(printed(), "<CR>" + kEntryHeader + R"(<CR>   1  12/01/26  INV-100               A1       L      Diesel                   <LF>
<CR>                                                        100.00           150.25 <LF>
<CR><CR>   2   1/05/90  INV-099               B22      KG     Paint                    <LF>
<CR>                                                          2.50            20.50-<LF>
<CR><CR>  12    /  /    INV-100               A1       L      Diesel                   <LF>
<CR>                                                          1.00             0.01 <LF>
<CR><CR><CR><LF>
<CR>                                                    ***  TOTAL           129.76 <LF>
<CR><CR>)" + footer(47));
}

TEST_F(TransactionReports, ByReferencePrintsAGroupPerReferenceWithItsTotalAndTheReportTotal) {
  journal();
  TRNREFRPT(ctx);
  // Equal references print in the order they were entered (entry 12 first).
  // INV-100: 0.00 + 0.005 holds 0.01, plus 150.25 holds 150.26. The report
  // total meets the amounts in this order: -20.50 + 0.005 holds -20.50 again,
  // so it ends at 129.75, where the report by entry holds 129.76.
  EXPECT_EQ(printed(), "<CR>" + kReferenceHeader + R"(INV-099             <LF>
<CR><CR>        2  B22      Paint                     KG             2.50         20.50-<LF>
<CR><CR>                                              ***  TOTAL                  20.50-<LF>
<LF>
<CR><CR>INV-100             <LF>
<CR><CR>       12  A1       Diesel                    L              1.00          0.01 <LF>
<CR><CR>        1  A1       Diesel                    L            100.00        150.25 <LF>
<CR><CR>                                              ***  TOTAL                 150.26 <LF>
<LF>
<CR><CR>                                              ***  REPORT TOTAL          129.75 <LF>
<CR><CR>)" + footer(45));
}

TEST_F(TransactionReports, EmptyJournalPrintsOnePageWithZeroTotals) {
  ENTRYRPT(ctx);
  EXPECT_EQ(printed(), "<CR>" + kEntryHeader + R"(<LF>
<CR>                                                    ***  TOTAL             0.00 <LF>
<CR><CR>)" + footer(53));
  EXPECT_EQ(line_feeds(t.printer.out), 66);

  t.printer.out.clear();
  TRNREFRPT(ctx);
  EXPECT_EQ(printed(), "<CR>" + kReferenceHeader + R"(                                              ***  REPORT TOTAL            0.00 <LF>
<CR><CR>)" + footer(54));
  EXPECT_EQ(line_feeds(t.printer.out), 66);
}

TEST_F(TransactionReports, TheTwentyEighthTransactionStartsTheSecondPage) {
  for (int n = 1; n <= 28; ++n) transaction(n, 0, "R", "A1", "Diesel", "L", 1, 1);
  ENTRYRPT(ctx);
  const std::string out = printed();
  EXPECT_EQ(line_feeds(t.printer.out), 2 * 66);
  const std::string page_break = R"(  27    /  /    R                     A1       L      Diesel                   <LF>
<CR>                                                          1.00             1.00 <LF>
<CR><CR>)" + footer(1) + kEntryHeader + "  28 ";
  EXPECT_NE(out.find(page_break), std::string::npos) << out;
  // Page 2: the 28th transaction, the closing CR and the total band.
  EXPECT_NE(out.find("28.00 <LF>\n<CR><CR>" + footer(51)), std::string::npos) << out;
}

TEST_F(TransactionReports, ASecondRunStartsOnAFreshPageWithTotalsAtZero) {
  journal();
  ENTRYRPT(ctx);
  const std::string first = t.printer.out;
  ENTRYRPT(ctx);
  EXPECT_EQ(t.printer.out, first + first);
  EXPECT_EQ(t.printer.runs, 2);
}

TEST_F(TransactionReports, BlankReferencesFormOneGroupWhereTheKeyPlacesThem) {
  transaction(1, 0, "A", "X", "", "", 0, 1);
  transaction(2, 0, "", "X", "", "", 0, 2);
  transaction(3, 0, "", "X", "", "", 0, 3);
  TRNREFRPT(ctx);
  const std::string out = printed();
  // A blank sorts first: its group heading is a line of 20 blanks.
  const std::string blank_group = kReferenceHeader + std::string(20, ' ') + "<LF>\n<CR><CR>        2";
  EXPECT_NE(out.find(blank_group), std::string::npos) << out;
  EXPECT_EQ(occurrences(out, "***  TOTAL "), 2);
}

}  // namespace
