/*
 * Turns records into CSV bytes on a descriptor and CSV bytes back into records, with libcsv doing
 * the quoting and parsing. The writer gathers text in a buffer that empties at record ends, so the
 * last records reach the descriptor only through `flush`. The reader passes input through `feed`,
 * then `finish`; libcsv calls back `take_field` for a field and `take_end` for a record's end, and
 * these fill the one `record_` lent to the caller's function. Line count, byte order mark and stop
 * state are not reset, so a reader serves one input.
 */
#include "command_line/csv.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kWriteBlock = 256 * 1024;

bool needs_quotes(std::string_view s) {
  if (s.empty()) return false;
  if (s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t') return true;
  for (char c : s)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

// No blank is trimmed: a field's blanks are its own.
int no_space(unsigned char) { return 0; }

}  // namespace

// The buffer is checked only at a record's end, so it may pass the block size; the spare 4096
// bytes take a usual last record without reallocation.
CsvWriter::CsvWriter(int fd) : fd_(fd) { buffer_.reserve(kWriteBlock + 4096); }

void CsvWriter::field(std::string_view text) {
  if (!first_) buffer_ += ',';
  first_ = false;
  if (!needs_quotes(text)) {
    buffer_.append(text);
  } else {
    // csv_write quotes the field and doubles its quotes; it needs at most
    // twice the field and the two quotes.
    const std::size_t at = buffer_.size();
    // For `a"b` this makes room for 8 bytes; csv_write fills 6 (`"a""b"`) and the second resize
    // cuts the other 2.
    buffer_.resize(at + 2 * text.size() + 2);
    const std::size_t n = csv_write(buffer_.data() + at, buffer_.size() - at, text.data(), text.size());
    buffer_.resize(at + n);
  }
}

void CsvWriter::end_record() {
  buffer_ += "\r\n";
  first_ = true;
  if (buffer_.size() >= kWriteBlock) write_out();
}

void CsvWriter::record(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) field(f);
  end_record();
}

void CsvWriter::write_out() {
  std::size_t done = 0;
  // After a failure the loop is skipped but the buffer still cleared, so later records are dropped
  // and memory stays bounded.
  while (errno_ == 0 && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno != EINTR) errno_ = errno;
    } else {
      // A write may take only part of the buffer; the next turn goes on from there.
      done += static_cast<std::size_t>(n);
    }
  }
  buffer_.clear();
}

bool CsvWriter::flush(std::string* error) {
  write_out();
  if (errno_ != 0) *error = std::strerror(errno_);
  return errno_ == 0;
}

CsvReader::CsvReader() {
  csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL);
  csv_set_space_func(&parser_, no_space);
}

CsvReader::~CsvReader() { csv_free(&parser_); }

void CsvReader::take_field(void* data, std::size_t size, void* self) {
  auto* r = static_cast<CsvReader*>(self);
  // libcsv still parses the rest of the piece it was given after the caller has stopped, so later
  // callbacks must do nothing.
  if (r->stopped_) return;
  if (r->fields_ == r->record_.fields.size()) r->record_.fields.emplace_back();
  r->record_.fields[r->fields_++].assign(static_cast<const char*>(data), size);
}

void CsvReader::take_end(int, void* self) {
  auto* r = static_cast<CsvReader*>(self);
  if (r->stopped_) return;
  // The strings are reused from record to record: after one of five fields, a record of three must
  // drop the two left over.
  r->record_.fields.resize(r->fields_);
  if (!(*r->each_)(r->record_)) r->stopped_ = true;
  r->fields_ = 0;
  r->between_ = true;
}

// Fed one line at a time (each piece ends with its LF, but the last), so
// that a record's first line is the line fed when the record begins.
bool CsvReader::feed(std::string_view piece, std::string* error) {
  if (!bom_checked_) {
    partial_bom_.append(piece);
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // A first piece such as the single byte EF may be the start of a mark, so it is held until
    // more bytes decide.
    if (partial_bom_.size() < kBom.size() && kBom.starts_with(partial_bom_)) return true;
    bom_checked_ = true;
    std::string_view all = partial_bom_;
    if (all.starts_with(kBom)) all.remove_prefix(kBom.size());
    // A copy, because `all` looks into `partial_bom_`, which is cleared before the text is fed.
    const std::string whole(all);
    partial_bom_.clear();
    return feed(whole, error);
  }
  while (!piece.empty() && !stopped_) {
    const std::size_t lf = piece.find('\n');
    const std::string_view line = piece.substr(0, lf == std::string_view::npos ? piece.size() : lf + 1);
    piece.remove_prefix(line.size());
    if (between_ && line.find_first_not_of("\r\n") != std::string_view::npos) {
      record_.line = line_;
      between_ = false;
    }
    if (csv_parse(&parser_, line.data(), line.size(), take_field, take_end, this) != line.size()) {
      *error = "line " + std::to_string(line_) + ": " + csv_strerror(csv_error(&parser_));
      return false;
    }
    if (!line.empty() && line.back() == '\n') ++line_;
  }
  return true;
}

bool CsvReader::finish(std::string* error) {
  if (!bom_checked_ && !partial_bom_.empty()) {
    bom_checked_ = true;
    const std::string rest = partial_bom_;
    if (!feed(rest, error)) return false;
  }
  if (stopped_) return true;
  // A last record without a line end is handed over here.
  if (csv_fini(&parser_, take_field, take_end, this) != 0) {
    *error = "line " + std::to_string(record_.line) + ": a quoted field is not closed by the end of the file";
    return false;
  }
  return true;
}

bool CsvReader::read(int fd, const std::function<bool(const CsvRecord&)>& each, std::string* error) {
  each_ = &each;
  std::string block(256 * 1024, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    if (!feed({block.data(), static_cast<std::size_t>(n)}, error)) return false;
    if (stopped_) return true;
  }
  return finish(error);
}

bool CsvReader::read(std::string_view text, const std::function<bool(const CsvRecord&)>& each, std::string* error) {
  each_ = &each;
  return feed(text, error) && finish(error);
}
