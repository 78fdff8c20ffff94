#pragma once
/// What a table's page reads (table_page.h): the records of one file in the
/// order of one key (`KeyOrder`), or those of two files, the second's after
/// the first's (`TwoFiles`). Both offer the few operations of a keyed file
/// that the page uses, with the same meaning (data/keyed_file.h): a position
/// at start, in front of the first record or on a record; reads forward and
/// backward; counted skips; eof and bof worked out from the position.
///
/// A limit set on a file (`KeyedFile::limit`) holds for its part: a view of
/// one item's history is its entries in a key that starts with the item.

#include <cstdint>

#include "data/keyed_file.h"

class TableSource {
 public:
  virtual ~TableSource() = default;
  /// At start: a forward read or skip begins at the first record, a
  /// backward one counts from the last.
  virtual void set() = 0;
  /// Between records, before the first at or after the key value in the
  /// buffer (the first file's, for two files).
  virtual void set_at() = 0;
  virtual void next() = 0;
  virtual void previous() = 0;
  /// As KeyedFile::skip, the places moved returned.
  virtual int skip(int n) = 0;
  virtual bool eof() = 0;
  virtual bool bof() = 0;
  /// The current record, named so that `get` finds it again.
  virtual RecordNumber pointer() const = 0;
  virtual void get(RecordNumber n) = 0;
  /// The records, or `most` when there are more.
  virtual std::int64_t records_up_to(std::int64_t most) = 0;
  /// Every buffer blank.
  virtual void clear() = 0;
  virtual int error_code() const = 0;
  /// Which file the current record is from: 0 the first, 1 the second.
  virtual int part() const = 0;
};

/// The records of one file in the order of one key.
class KeyOrder : public TableSource {
 public:
  KeyOrder(KeyedFile& file, KeyId key) : file_(file), key_(key) {}
  void set() override { file_.set(key_); }
  void set_at() override { file_.set_at(key_); }
  void next() override { file_.next(); }
  void previous() override { file_.previous(); }
  int skip(int n) override { return file_.skip(n); }
  bool in_front() const { return file_.in_front(); }
  bool eof() override { return file_.eof(); }
  bool bof() override { return file_.bof(); }
  RecordNumber pointer() const override { return file_.pointer(); }
  void get(RecordNumber n) override { file_.get(n); }
  std::int64_t records_up_to(std::int64_t most) override { return file_.records_up_to(most); }
  void clear() override { file_.clear(); }
  int error_code() const override { return file_.error_code(); }
  int part() const override { return 0; }

 private:
  KeyedFile& file_;
  KeyId key_;
};

/// The records of two files as one list: the first's in the order of its
/// key, then the second's in the order of its own. Each file keeps its own
/// position; the list's position is on the one whose record is current.
/// A record of the second file is named by its record number negated.
class TwoFiles : public TableSource {
 public:
  TwoFiles(KeyedFile& first, KeyId first_key, KeyedFile& second, KeyId second_key)
      : first_(first, first_key), second_(second, second_key) {}
  void set() override;
  void set_at() override;
  void next() override;
  void previous() override;
  int skip(int n) override;
  bool eof() override;
  bool bof() override;
  RecordNumber pointer() const override;
  void get(RecordNumber n) override;
  std::int64_t records_up_to(std::int64_t most) override;
  void clear() override;
  int error_code() const override { return error_; }
  int part() const override { return in_second_ ? 1 : 0; }

 private:
  bool empty(KeyOrder& part) { return part.records_up_to(1) == 0; }
  /// From in front of the second file's first record, `places` places back
  /// into the first file (0: onto its last record); the places moved.
  int back_into_first(int places);

  KeyOrder first_, second_;
  bool in_second_ = false;
  /// Both files at start: a backward read or skip counts from the second
  /// file's last record.
  bool at_start_ = true;
  int error_ = 0;
};
