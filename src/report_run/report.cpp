#include "report_run/report.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "base/cp437.h"

namespace {

// Fields read that are not of the file's record are a fault of the
// program, found the first time the report is made (every report is made by
// its tests).
[[noreturn]] void bad_reads(std::string_view file) {
  std::fprintf(stderr, "report reads: a field not of the record of %.*s\n", static_cast<int>(file.size()), file.data());
  std::abort();
}

// What the status line says a run did: its pages and where they went, the
// end of a destination too long for the line kept (a file's name is at the
// end of its path).
std::string printed(int pages, bool whole, const std::string& destination) {
  if (!whole) return "Report not printed in whole: a printer fault was ignored";
  const std::string what = counted(pages, "page") + " printed to ";
  std::string where = cp437::from_utf8(destination, '?');
  const std::size_t room = static_cast<std::size_t>(Screen::kStatusWidth) - what.size();
  if (where.size() > room) where = "..." + where.substr(where.size() - (room - 3));
  return what + where;
}

// A row's cell: see RowColumn.
std::string row_cell(const FieldRef& ref) {
  return std::visit(
      [](auto v) -> std::string {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, FieldRef::TextSpan>) {
          return std::string(trim_right({v.data, static_cast<std::size_t>(v.width)}));
        } else if constexpr (std::is_same_v<T, const std::int16_t*>) {
          return std::to_string(*v);
        } else if constexpr (std::is_same_v<T, const Date*>) {
          return iso_date(*v);
        } else if constexpr (std::is_same_v<T, const double*>) {
          char out[64];
          std::snprintf(out, sizeof out, "%.2f", round2(*v));
          return out;
        } else {
          return "";
        }
      },
      ref.value());
}

}  // namespace

double unit_cost(double amount, double quantity) { return quantity == 0 ? 0 : round2(amount / quantity); }

Report::Report(Context& ctx, int body_length, Band page_header)
    : ctx_(ctx),
      reads_(ctx.engine),
      body_(body_length),
      header_(std::move(page_header)),
      footer_({blank(), blank(), blank()}),
      out_(ctx) {
  // A halt (a data file found damaged as the run reads it) ends the run
  // where it stands, in the middle of a page: the box says so.
  if (ctx_.report_to == nullptr) ctx_.screen.set_halt_note("The report being printed ends here: its last page is cut short");
}

Report::~Report() {
  ctx_.screen.set_halt_note("");
  // Already ending by an exception: a failure of this read must not end it
  // a second time.
  try {
    read_whole();
  } catch (...) {
  }
}

void Report::reads(KeyedFile& file, const std::vector<FieldRef>& fields) {
  std::vector<const void*> addresses;
  for (const FieldRef& f : fields) {
    std::visit(
        [&](auto v) {
          using T = decltype(v);
          if constexpr (std::is_same_v<T, FieldRef::TextSpan>) {
            addresses.push_back(v.data);
          } else if constexpr (!std::is_same_v<T, std::monostate>) {
            addresses.push_back(v);
          }
        },
        f.value());
  }
  if (addresses.size() != fields.size() || !file.read_only(addresses)) bad_reads(file.name());
  narrowed_ = &file;
}

void Report::read_whole() {
  if (narrowed_) narrowed_->read_all();
  narrowed_ = nullptr;
}

void Report::date_page() { page_date = ctx_.clock.today(); }

void Report::send(Band& band) { out_.put(band, page_date); }

void Report::open() {
  if (open_) return;
  lines_ = 0;
  open_ = true;
  header();
}

void Report::header() {
  send(header_);
  lines_ = 0;
}

void Report::footer() {
  const int k = (body_ == 0 || lines_ >= body_) ? 0 : body_ - lines_;
  // Sent as single characters: the filler stands the footer at the same
  // place on every page, full or not.
  out_.put('\r');
  for (int i = 0; i < k; ++i) out_.put('\n');
  send(footer_);
  lines_ += footer_.lines();
  ++pages_;
}

void Report::print(Band& band) {
  if (!open_) open();
  const int n = band.lines();
  if (body_ != 0 && lines_ + n > body_) {
    footer();
    header();
  }
  out_.put(band, page_date);
  lines_ += n;
  if (row_sink_) take_row(band);
}

void Report::rows(std::vector<RowPart> parts) {
  row_sink_ = ctx_.printer.rows();
  if (!row_sink_) return;
  row_parts_ = std::move(parts);
  std::vector<std::string> names;
  for (const RowPart& part : row_parts_)
    for (const RowColumn& c : part.columns) names.emplace_back(c.name);
  row_cells_.assign(names.size(), "");
  row_sink_->columns(names);
}

void Report::take_row(const Band& band) {
  std::size_t at = 0;
  for (std::size_t p = 0; p < row_parts_.size(); ++p) {
    const RowPart& part = row_parts_[p];
    if (part.band == &band) {
      for (std::size_t i = 0; i < part.columns.size(); ++i) row_cells_[at + i] = row_cell(part.columns[i].source);
      if (p + 1 == row_parts_.size()) row_sink_->row(row_cells_);
    }
    at += part.columns.size();
  }
}

void Report::close() {
  ctx_.screen.set_halt_note("");
  if (open_) footer();
  open_ = false;
  read_whole();
  // The printer's end may wait on a command or on the fault prompt.
  reads_.release();
  out_.finish();
  // A report shown on the screen goes to its spool, and the viewer says
  // what there is to say.
  if (ctx_.report_to == nullptr) ctx_.screen.set_status(printed(pages_, out_.whole(), ctx_.printer.destination()));
}

bool Report::start(KeyedFile& file, KeyId key) {
  send(single_cr_);
  file.set(key);
  date_page();
  const bool more = read_ahead(file);
  date_page();
  open();
  return more;
}

bool Report::advance(KeyedFile& file) {
  date_page();
  return read_ahead(file);
}

bool Report::read_ahead(KeyedFile& file) {
  // Often enough that Esc stops a long report at once, seldom enough to
  // cost nothing beside the reads.
  constexpr unsigned kRecordsBetweenAsks = 256;
  if (++records_read_ % kRecordsBetweenAsks == 0) out_.ask_printer();
  if (out_.given_up()) return false;
  file.next();
  return file.error_code() == 0;
}
