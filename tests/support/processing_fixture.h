#pragma once
/// The processing tests' fixture: a context with its five files open, whose
/// builders (the reports' fixture) put cost items and transactions into the
/// files directly, and what a file holds read back whole, one line a record,
/// so that a comparison shows every field of every record; and the two runs
/// as a table of cases.

#include <charconv>
#include <string>
#include <vector>

#include "data/keyed_file.h"
#include "processing/postrns.h"
#include "processing/resetpd.h"
#include "support/golden.h"
#include "support/screen_checks.h"

/// A number to its last bit, in as few digits as that takes ("25", "0.1",
/// "0.6000000000000001").
inline std::string exact(double v) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

/// "NUM|DESC|GRP|UNIT|DAT|PDQTY|PDAMT|TDQTY|TDAMT|FUTRL|FUT", texts without
/// their trailing blanks.
inline std::string item_line(const QVM& m) {
  return std::string(m.NUM.trimmed()) + "|" + std::string(m.DESC.trimmed()) + "|" +
         std::string(m.GRP.trimmed()) + "|" + std::string(m.UNIT.trimmed()) + "|" + std::to_string(m.DAT) +
         "|" + exact(m.PDQTY) + "|" + exact(m.PDAMT) + "|" + exact(m.TDQTY) + "|" + exact(m.TDAMT) + "|" +
         exact(m.FUTRL) + "|" + std::string(m.FUT.trimmed());
}

/// "NTRY|DAT|REF|ITMNO|ITMDSC|UNIT|QTY|AMT".
inline std::string entry_line(const QVT& t) {
  return std::to_string(t.NTRY) + "|" + std::to_string(t.DAT) + "|" + std::string(t.REF.trimmed()) + "|" +
         std::string(t.ITMNO.trimmed()) + "|" + std::string(t.ITMDSC.trimmed()) + "|" +
         std::string(t.UNIT.trimmed()) + "|" + exact(t.QTY) + "|" + exact(t.AMT);
}

/// "RUN|PSTDAT|PSTTIM|" and the transaction's entry_line, as it was kept.
inline std::string kept_line(const QVH& h) {
  return std::to_string(h.RUN) + "|" + std::to_string(h.PSTDAT) + "|" + std::to_string(h.PSTTIM) + "|" +
         std::to_string(h.NTRY) + "|" + std::to_string(h.DAT) + "|" + std::string(h.REF.trimmed()) + "|" +
         std::string(h.ITMNO.trimmed()) + "|" + std::string(h.ITMDSC.trimmed()) + "|" +
         std::string(h.UNIT.trimmed()) + "|" + exact(h.QTY) + "|" + exact(h.AMT);
}

/// "RUN|RSTDAT|RSTTIM|NUM|DESC|GRP|PDQTY|PDAMT".
inline std::string closing_line(const QVC& c) {
  return std::to_string(c.RUN) + "|" + std::to_string(c.RSTDAT) + "|" + std::to_string(c.RSTTIM) + "|" +
         std::string(c.NUM.trimmed()) + "|" + std::string(c.DESC.trimmed()) + "|" + std::string(c.GRP.trimmed()) +
         "|" + exact(c.PDQTY) + "|" + exact(c.PDAMT);
}

/// Every record of `file` in the order of its first key, read into `buffer`.
template <class R>
std::vector<std::string> lines_of(KeyedFile& file, R& buffer, std::string (*line)(const R&)) {
  std::vector<std::string> out;
  file.set(0);
  for (file.next(); file.error_code() == 0; file.next()) out.push_back(line(buffer));
  EXPECT_EQ(file.error_code(), file_error::not_available) << file.error();
  return out;
}

struct ProcessingTest : ReportsTest {
  /// A cost item of the group "Fuel" with its period and to-date figures.
  void item(std::string_view num, std::string_view desc, Date dat, double pdqty, double pdamt, double tdqty,
            double tdamt) {
    ReportsTest::item(num, desc, "Fuel", "L", dat, pdqty, pdamt, tdqty, tdamt);
  }
  /// A transaction charged to an item, under the reference "R<entry>".
  void transaction(int ntry, Date dat, std::string_view num, std::string_view desc, double qty, double amt) {
    ReportsTest::transaction(ntry, dat, "R" + std::to_string(ntry), num, desc, "L", qty, amt);
  }

  std::vector<std::string> items() { return lines_of(ctx.QVMASTER, ctx.QVM, item_line); }
  std::vector<std::string> journal() { return lines_of(ctx.QVTRANS, ctx.QVT, entry_line); }
  /// The posted transactions, newest run first, in entry order within one.
  std::vector<std::string> history() { return lines_of(ctx.QVHIST, ctx.QVH, kept_line); }
  /// The closed periods, by item, newest reset first within one.
  std::vector<std::string> closings() { return lines_of(ctx.QVCLOSE, ctx.QVC, closing_line); }
};

/// The two runs, as cases of a test that holds for both.
struct RunCase {
  const char* name;
  void (*run)(Context&);
};

inline void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

inline const RunCase kRuns[] = {{"posting", POSTRNS}, {"period reset", RESETPD}};

/// A case of a table of cases (a struct with a `name`) as the name of its
/// test: letters and digits, each run of other characters one "_".
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string out;
  for (const char* p = info.param.name; *p; ++p) {
    const bool word = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    if (word)
      out += *p;
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}
