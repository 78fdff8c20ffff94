#pragma once
/// Test support for the reports: a context with its three files open, small
/// builders for the records of a fixture, and the pieces of the printed
/// stream that every report shares, in the marks of `visible` (CR as "<CR>",
/// LF as "<LF>" and a line break).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/date.h"
#include "support/test_context.h"

/// The end of a page in visible marks: one CR, `filler` line feeds, then the
/// footer's three blank lines and its two CRs.
inline std::string footer(int filler) {
  std::string s = "<CR>";
  for (int i = 0; i < filler; ++i) s += "<LF>\n";
  return s + "<LF>\n<LF>\n<LF>\n<CR><CR>";
}

inline int line_feeds(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

inline int occurrences(std::string_view s, std::string_view what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

struct ReportsTest : testing::Test {
  ReportsTest() { t.open_files(); }

  void transaction(int ntry, Date dat, std::string_view ref, std::string_view item, std::string_view desc,
                   std::string_view unit, double qty, double amt) {
    ctx.QVTRANS.clear();
    ctx.QVT.NTRY = static_cast<std::int16_t>(ntry);
    ctx.QVT.DAT = dat;
    ctx.QVT.REF = ref;
    ctx.QVT.ITMNO = item;
    ctx.QVT.ITMDSC = desc;
    ctx.QVT.UNIT = unit;
    ctx.QVT.QTY = qty;
    ctx.QVT.AMT = amt;
    ctx.QVTRANS.add();
    ASSERT_EQ(ctx.QVTRANS.error_code(), 0) << ctx.QVTRANS.error();
  }

  void item(std::string_view num, std::string_view desc, std::string_view grp, std::string_view unit, Date dat,
            double pdqty, double pdamt, double tdqty, double tdamt) {
    ctx.QVMASTER.clear();
    ctx.QVM.NUM = num;
    ctx.QVM.DESC = desc;
    ctx.QVM.GRP = grp;
    ctx.QVM.UNIT = unit;
    ctx.QVM.DAT = dat;
    ctx.QVM.PDQTY = pdqty;
    ctx.QVM.PDAMT = pdamt;
    ctx.QVM.TDQTY = tdqty;
    ctx.QVM.TDAMT = tdamt;
    ctx.QVMASTER.add();
    ASSERT_EQ(ctx.QVMASTER.error_code(), 0) << ctx.QVMASTER.error();
  }

  void group(std::string_view desc, std::string_view unit) {
    ctx.QVGROUP.clear();
    ctx.QVG.DESC = desc;
    ctx.QVG.UNIT = unit;
    ctx.QVGROUP.add();
    ASSERT_EQ(ctx.QVGROUP.error_code(), 0) << ctx.QVGROUP.error();
  }

  std::string printed() const { return visible(t.printer.out); }

  /// Each character of `text` as its key.
  void type(std::string_view text) { t.keys.type(text); }

  TestContext t;
  Context& ctx = t.ctx;
};
