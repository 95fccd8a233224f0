// FILETIME dates.
#include "online/session/net_date.h"

#include <chrono>

namespace Prelk::NetUtil {

namespace {

// Converts between Unix seconds, FILETIME ticks and calendar fields. Init does the breakdown: it
// reduces ticks to seconds since 1970, splits them into days and a rest, and lets CivilFromDays
// turn the days into a date. SetNow goes through Init as well.
constexpr int64_t kUnixEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr int64_t kLastYear = 30827;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t* y, unsigned* m, unsigned* d) {
    // Counts from 1 March of year 0, which puts the leap day at the end of a year. 2000-02-29 is
    // day 11016, here 730484: era 4, day 146096 of it, year 399, day 365, month 11 from March,
    // hence 29 February of 1999 + 1.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t year = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = year + (*m <= 2 ? 1 : 0);
}

}  // namespace

uint64_t Date::FromUnixTime(int64_t seconds) {
    return static_cast<uint64_t>(seconds + kUnixEpochSeconds) * kTicksPerSecond;
}

void Date::Init(uint64_t fileTime) {
    fileTime_ = fileTime;
    const int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kUnixEpochSeconds;
    // Rounds down for times before 1970, so that the rest is never negative: -1 second gives day
    // -1 and rest 86399, which is 23:59:59.
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t rest = seconds - days * 86400;
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, &y, &m, &d);
    // The raw time is already stored here, so only the calendar fields keep their earlier values.
    if (y < 1601 || y > kLastYear) return;
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(m);
    day = static_cast<uint16_t>(d);
    hour = static_cast<uint16_t>(rest / 3600);
    minute = static_cast<uint16_t>(rest / 60 % 60);
    second = static_cast<uint16_t>(rest % 60);
}

void Date::SetNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    Init(static_cast<uint64_t>(ticks + kUnixEpochSeconds * static_cast<int64_t>(kTicksPerSecond)));
}

}  // namespace Prelk::NetUtil
