#pragma once
/// The body of a report without groups: when the file holds records, a
/// single-CR band, the detail band of every record in key order and a
/// closing single-CR band; nothing at all over an empty file. And the whole
/// run of a listing, which is that body and one more single-CR band.

#include "report_run/report.h"

/// `more` is what Report::start returned; `each()` runs after every detail
/// band, with the record in its buffer (to add it into the report's totals).
template <class Each>
void print_details(Report& report, KeyedFile& file, bool more, Band& detail, Each each) {
  if (!more) return;
  Band cr;
  report.print(cr);
  while (more) {
    report.print(detail);
    each();
    more = report.advance(file);
  }
  report.print(cr);
}

inline void print_details(Report& report, KeyedFile& file, bool more, Band& detail) {
  print_details(report, file, more, detail, [] {});
}

/// A listing: every record of `file` in the order of `key`, one detail band
/// each, then a last single-CR band. `fields` are those the detail shows;
/// `columns` the listing's rows (Report::rows), one for each detail band.
inline void run_listing(Context& ctx, KeyedFile& file, KeyId key, const std::vector<FieldRef>& fields,
                        int body_length, Band page_header, Band& detail, std::vector<RowColumn> columns) {
  Report report(ctx, body_length, std::move(page_header));
  report.reads(file, fields);
  report.rows({{&detail, std::move(columns)}});
  const bool more = report.start(file, key);
  print_details(report, file, more, detail);
  Band cr;
  report.print(cr);
  report.close();
}
