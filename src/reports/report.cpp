#include "reports/report.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <variant>

namespace {

// A layout that does not fit its own lines, or fields read that are not of
// the file's record, are faults of the program, found the first time the
// report is made (every report is made by its tests).
[[noreturn]] void bad_layout(const char* why, int col) {
  std::fprintf(stderr, "report layout: %s at column %d\n", why, col);
  std::abort();
}

[[noreturn]] void bad_reads(std::string_view file) {
  std::fprintf(stderr, "report reads: a field not of the record of %.*s\n", static_cast<int>(file.size()), file.data());
  std::abort();
}

// A report prints every value in the format of its own kind.
bool source_fits(const BandItem& item) {
  const FieldRef::Value& v = item.source.value();
  switch (item.format.kind) {
    case FormatKind::text:
      return std::holds_alternative<FieldRef::TextSpan>(v);
    case FormatKind::num4:
      return std::holds_alternative<const std::int16_t*>(v);
    case FormatKind::date8:
      return std::holds_alternative<const Date*>(v) || item.page_date;
    case FormatKind::dec12:
    case FormatKind::dec13:
    case FormatKind::dec14:
    case FormatKind::dec15:
      return std::holds_alternative<const double*>(v);
    case FormatKind::none:
      return false;
  }
  return false;
}

}  // namespace

double unit_cost(double amount, double quantity) { return quantity == 0 ? 0 : round2(amount / quantity); }

// ---------------------------------------------------------------------------

Band::Band() : bytes_("\r") {}

Band::Band(std::vector<Line> lines) : lines_(static_cast<int>(lines.size())) {
  std::size_t i = 0;
  while (i < lines.size() && lines[i].length == 0) {
    bytes_ += '\n';
    ++i;
  }
  if (i > 0) bytes_ += '\r';
  while (i < lines.size()) {
    const Line& l = lines[i++];
    if (l.length > 80) bad_layout("line longer than 80", l.length);
    const std::size_t start = bytes_.size();
    bytes_.append(static_cast<std::size_t>(l.length), ' ');
    for (const BandItem& item : l.items) {
      const int width = item.format.kind == FormatKind::none ? static_cast<int>(item.text.size()) : item.format.width;
      if (item.col < 1 || item.col + width - 1 > l.length) bad_layout("item beyond the line's length", item.col);
      const std::size_t at = start + static_cast<std::size_t>(item.col - 1);
      if (item.format.kind == FormatKind::none) {
        bytes_.replace(at, item.text.size(), item.text);
      } else {
        if (!source_fits(item)) bad_layout("field without a fitting source", item.col);
        slots_.push_back({at, FieldWriter(item.source, item.format), item.page_date});
      }
    }
    bytes_ += '\n';
    while (i < lines.size() && lines[i].length == 0) {
      bytes_ += '\n';
      ++i;
    }
    bytes_ += '\r';
  }
  bytes_ += '\r';
}

const std::string& Band::fill(Date page_date) {
  // Each value is written straight into its place in the laid-out bytes.
  for (const Slot& s : slots_) {
    char* at = bytes_.data() + s.offset;
    if (s.page_date) {
      write_date8(page_date, at);
    } else {
      s.field.write(at);
    }
  }
  return bytes_;
}

// ---------------------------------------------------------------------------

Report::Report(Context& ctx, int body_length, Band page_header)
    : ctx_(ctx),
      reads_(ctx.engine),
      body_(body_length),
      header_(std::move(page_header)),
      footer_({blank(), blank(), blank()}),
      out_(ctx) {}

Report::~Report() {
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

void Report::send(Band& band) { out_.put(band.fill(page_date)); }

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
}

void Report::print(Band& band) {
  if (!open_) open();
  const std::string& bytes = band.fill(page_date);
  const int n = band.lines();
  if (body_ != 0 && lines_ + n > body_) {
    footer();
    header();
  }
  out_.put(bytes);
  lines_ += n;
}

void Report::close() {
  if (open_) footer();
  open_ = false;
  read_whole();
  // The printer's end may wait on a command or on the fault prompt.
  reads_.release();
  out_.finish();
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

bool read_ahead(KeyedFile& file) {
  file.next();
  return file.error_code() == 0;
}
