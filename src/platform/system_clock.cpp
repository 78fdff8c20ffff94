#include "platform/system_clock.h"

#include <ctime>

namespace {
// 1 January 1970 as a day number.
constexpr std::int32_t kUnixEpochDay = 61730;
}  // namespace

std::int32_t SystemClock::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The local calendar date, counted in whole days from 1970-01-01.
  std::tm midnight{};
  midnight.tm_year = local.tm_year;
  midnight.tm_mon = local.tm_mon;
  midnight.tm_mday = local.tm_mday;
  return kUnixEpochDay + static_cast<std::int32_t>(timegm(&midnight) / 86400);
}
