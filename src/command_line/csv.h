#pragma once
/// CSV as RFC 4180 has it, over libcsv: records ended by CRLF, fields
/// separated by commas, a field in double quotes (inner quotes doubled) when
/// it holds a comma, a quote, a line break, or a blank at either end; every
/// other field as it is.
///
/// `CsvWriter` collects records into a buffer and writes it to a file
/// descriptor as it fills, so that memory stays the same however many
/// records are written. `CsvReader` reads a file in pieces, hands over each
/// record with the number of the line it starts on, and reads what RFC 4180
/// allows and spreadsheets write besides: a UTF-8 byte order mark at the
/// start, CRLF, LF or CR line ends, quoted fields holding commas, quotes and
/// line breaks, and blank lines, which hold no record. Blanks around a field
/// are the field's.

#include <csv.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CsvWriter {
 public:
  /// Writes to `fd`, which the caller owns.
  explicit CsvWriter(int fd);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  /// The next field of the record (UTF-8).
  void field(std::string_view text);
  /// Ends the record.
  void end_record();
  /// A whole record.
  void record(const std::vector<std::string>& fields);
  /// Writes what is buffered. False with `error` set when a write failed (and
  /// every later one then fails the same way).
  bool flush(std::string* error);

 private:
  void write_out();

  int fd_;
  std::string buffer_;
  bool first_ = true;
  int errno_ = 0;
};

/// One record as read: its fields and the line it starts on (1 for the
/// first line of the file).
struct CsvRecord {
  long line = 0;
  std::vector<std::string> fields;
};

class CsvReader {
 public:
  CsvReader();
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  /// Reads the whole of `fd`, calling `each` with every record; `each`
  /// returns false to stop. False with `error` set when the file cannot be
  /// read or is not CSV (a quote left open at its end, a quote in the middle
  /// of a field that does not start with one).
  bool read(int fd, const std::function<bool(const CsvRecord&)>& each, std::string* error);
  /// The same over text in memory.
  bool read(std::string_view text, const std::function<bool(const CsvRecord&)>& each, std::string* error);

 private:
  static void take_field(void* data, std::size_t size, void* self);
  static void take_end(int terminator, void* self);
  bool feed(std::string_view piece, std::string* error);
  bool finish(std::string* error);

  csv_parser parser_{};
  const std::function<bool(const CsvRecord&)>* each_ = nullptr;
  CsvRecord record_;
  std::size_t fields_ = 0;
  long line_ = 1;          ///< the line being fed
  bool between_ = true;    ///< no record has begun since the last ended
  bool stopped_ = false;
  bool bom_checked_ = false;
  std::string partial_bom_;
};
