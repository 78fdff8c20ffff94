// The system clock keeps the day it worked out for as long as that day
// lasts: it must give, at every second, the date worked out afresh.

#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/date.h"

namespace {

std::time_t scripted_now = 0;
std::time_t scripted() { return scripted_now; }

// The time zone for one test, given as a rule so that no zone files are
// needed.
class Zone {
 public:
  explicit Zone(const char* tz) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    if (was_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", was_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string was_;
};

// 2026-10-04 00:00:00 UTC and so on, as system time.
std::time_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

// The day changes at the first second of the next: local midnight, or the
// first second after it when the clocks jump over midnight; and the system
// time set back gives the day before again.
TEST(SystemClock, TheDayChangesAtTheFirstSecondOfTheNextDay) {
  struct Case {
    const char* name;
    const char* tz;
    std::time_t last_second;  // of the day before
    Date before, after;
  };
  const Case cases[] = {
      {"midnight", "UTC0", utc(2026, 12, 20, 23, 59, 59), day_number(2026, 12, 20), day_number(2026, 12, 21)},
      // Sunday 4 October 2026: 23:59:59 on the Saturday is followed by 01:00.
      {"midnight skipped", "<-03>3<-02>,M10.1.0/0,M2.3.0/0", utc(2026, 10, 4, 2, 59, 59), day_number(2026, 10, 3),
       day_number(2026, 10, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zone zone(c.tz);
    SystemClock clock(scripted);
    scripted_now = c.last_second;
    EXPECT_EQ(clock.today(), c.before);
    scripted_now += 1;
    EXPECT_EQ(clock.today(), c.after);
    scripted_now -= 2;
    EXPECT_EQ(clock.today(), c.before);
  }
}

// Across days whose clocks change (one where midnight does not exist, one
// with a 25-hour day), and with the system time set back, the kept day
// agrees every few minutes with a clock that works the date out afresh.
TEST(SystemClock, AgreesWithTheDateWorkedOutAfreshAcrossClockChanges) {
  struct Case {
    const char* name;
    const char* tz;
    std::time_t from;
  };
  const Case cases[] = {
      {"summer time from midnight (no 00:00)", "<-03>3<-02>,M10.1.0/0,M2.3.0/0", utc(2026, 10, 2)},
      {"summer time ends at 03:00", "CET-1CEST,M3.5.0,M10.5.0/3", utc(2026, 10, 23)},
      {"a zone east of UTC", "<+1345>-13:45", utc(2026, 12, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zone zone(c.tz);
    SystemClock kept(scripted);
    for (std::time_t t = c.from; t < c.from + 4 * 86400; t += 7 * 60 + 13) {
      for (std::time_t at : {t, t - 3600}) {  // on, and an hour back
        scripted_now = at;
        SystemClock fresh(scripted);
        ASSERT_EQ(kept.today(), fresh.today()) << "at " << at;
      }
    }
  }
}

}  // namespace
