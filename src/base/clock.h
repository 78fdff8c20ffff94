#pragma once
/// Today's date as a day number. Abstract so tests can fix the date.

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  /// Days since 28 December 1800 (1 January 1801 is day 4).
  virtual std::int32_t today() = 0;
};

/// A date that never changes.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::int32_t day) : day_(day) {}
  std::int32_t today() override { return day_; }
  void set(std::int32_t day) { day_ = day; }

 private:
  std::int32_t day_;
};
