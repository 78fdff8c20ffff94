#include "scrolling_table/table_source.h"

void TwoFiles::set() {
  first_.set();
  second_.set();
  in_second_ = false;
  at_start_ = true;
  error_ = 0;
}

void TwoFiles::set_at() {
  first_.set_at();
  second_.set();
  in_second_ = false;
  at_start_ = false;
  error_ = first_.error_code();
}

void TwoFiles::next() {
  at_start_ = false;
  if (in_second_) {
    second_.next();
    error_ = second_.error_code();
    return;
  }
  first_.next();
  error_ = first_.error_code();
  if (error_ != file_error::not_available) return;
  // Past the first file's last record: the second file's first, if it has
  // one; else the position stays where the failed read left it.
  second_.set();
  second_.next();
  if (second_.error_code() == 0) {
    in_second_ = true;
    error_ = 0;
  } else if (second_.error_code() != file_error::not_available) {
    error_ = second_.error_code();
  }
}

void TwoFiles::previous() {
  if (at_start_) {
    at_start_ = false;
    if (!empty(second_)) {
      in_second_ = true;
      second_.set();
      second_.previous();
      error_ = second_.error_code();
      return;
    }
  }
  if (!in_second_) {
    first_.previous();
    error_ = first_.error_code();
    return;
  }
  second_.previous();
  error_ = second_.error_code();
  if (error_ != file_error::not_available) return;
  // Before the second file's first record: the first file's last.
  first_.set();
  first_.previous();
  if (first_.error_code() == 0) {
    in_second_ = false;
    error_ = 0;
  } else if (first_.error_code() != file_error::not_available) {
    error_ = first_.error_code();
  }
}

int TwoFiles::back_into_first(int places) {
  if (empty(first_)) return 0;  // the second file stays in front of its first record
  in_second_ = false;
  first_.set();
  if (places > 0) return first_.skip(-places);  // from start, counted from the last record
  first_.skip(-1);
  first_.skip(1);
  return 0;
}

int TwoFiles::skip(int n) {
  error_ = 0;
  if (n == 0) return 0;
  const bool from_start = at_start_;
  at_start_ = false;
  if (n > 0) {
    if (in_second_) return second_.skip(n);
    const int moved = first_.skip(n);
    if (moved == n || empty(second_)) return moved;
    // On the first file's last record: the rest of the way in the second.
    second_.set();
    const int more = second_.skip(n - moved);
    if (more > 0) in_second_ = true;
    return moved + more;
  }
  if (from_start && !empty(second_)) {
    in_second_ = true;
    second_.set();
  } else if (!in_second_) {
    return first_.skip(n);
  }
  // In front of the second file's first record is on the first file's
  // last: the places left are counted from there.
  const int moved = second_.skip(n);
  if (!second_.in_front()) return moved;
  return moved + back_into_first(-n - moved);
}

bool TwoFiles::eof() {
  if (in_second_) return second_.eof();
  return first_.eof() && empty(second_);
}

bool TwoFiles::bof() {
  if (at_start_) return empty(first_) && empty(second_);
  if (in_second_) return second_.bof() && empty(first_);
  return first_.bof();
}

RecordNumber TwoFiles::pointer() const { return in_second_ ? -second_.pointer() : first_.pointer(); }

void TwoFiles::get(RecordNumber n) {
  at_start_ = false;
  in_second_ = n < 0;
  if (in_second_) {
    second_.get(-n);
    error_ = second_.error_code();
  } else {
    first_.get(n);
    error_ = first_.error_code();
  }
}

std::int64_t TwoFiles::records_up_to(std::int64_t most) {
  const std::int64_t in_first = first_.records_up_to(most);
  return in_first >= most ? in_first : in_first + second_.records_up_to(most - in_first);
}

void TwoFiles::clear() {
  first_.clear();
  second_.clear();
}
