#include "platform/system_clock.h"

namespace {
// 1 January 1970 as a day number.
constexpr std::int32_t kUnixEpochDay = 61730;

// The first second of local day `tm` plus `days`: midnight, or the first
// second that exists when the clocks jump over midnight.
std::time_t start_of_day(const std::tm& local, int days) {
  std::tm start{};
  start.tm_year = local.tm_year;
  start.tm_mon = local.tm_mon;
  start.tm_mday = local.tm_mday + days;
  start.tm_isdst = -1;
  return std::mktime(&start);
}
}  // namespace

std::int32_t SystemClock::today() {
  const std::time_t now = now_ ? now_() : std::time(nullptr);
  if (now >= from_ && now < until_) return day_;
  std::tm local{};
  localtime_r(&now, &local);
  // The local calendar date, counted in whole days from 1970-01-01.
  std::tm midnight{};
  midnight.tm_year = local.tm_year;
  midnight.tm_mon = local.tm_mon;
  midnight.tm_mday = local.tm_mday;
  day_ = kUnixEpochDay + static_cast<std::int32_t>(timegm(&midnight) / 86400);
  from_ = start_of_day(local, 0);
  until_ = start_of_day(local, 1);
  // A zone whose day cannot be bounded (mktime fails) is worked out every
  // time.
  if (from_ == -1 || until_ == -1 || now < from_ || now >= until_) {
    from_ = 1;
    until_ = 0;
  }
  return day_;
}

std::int32_t SystemClock::time_of_day() {
  const std::time_t now = now_ ? now_() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}
