#pragma once
/// Today's date as a day number, and the time of day. Abstract so tests can
/// fix both.

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  /// Days since 28 December 1800 (1 January 1801 is day 4).
  virtual std::int32_t today() = 0;
  /// The local time of day as hhmmss (101530 is 10:15:30).
  virtual std::int32_t time_of_day() = 0;
};

/// A date and a time of day that never change.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::int32_t day, std::int32_t time = 0) : day_(day), time_(time) {}
  std::int32_t today() override { return day_; }
  std::int32_t time_of_day() override { return time_; }
  void set(std::int32_t day) { day_ = day; }
  void set_time(std::int32_t time) { time_ = time; }

 private:
  std::int32_t day_;
  std::int32_t time_;
};
