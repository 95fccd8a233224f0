// File-time arithmetic on the proleptic Gregorian calendar; local time through the C library.
#include "platform/file_time.h"

#include <ctime>

namespace Prelk::Afx {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr uint64_t kFileTimeMax = 0x7FFFFFFFFFFFFFFFull;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: 2000-02-29 belongs to year 1999
    // here.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years: -1 falls in era -1,
    // not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year. (153 * n + 2) / 5 gives the days before month n: 31 for April
    // (n = 1), 337 for February (n = 11).
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2000-02-29: 4 * 146097 + 146096 - 719468 = 11016.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based eras.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing; the last one keeps day 146096, the end
    // of an era, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // March is 0 here, so 10 and 11 are January and February of the next civil year.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Seconds since 1970 of a file time (floor), and the ticks left over.
int64_t FileTimeToUnixSeconds(FileTime time, uint64_t* remainderTicks) {
    // The ticks left over count forward even before 1970: one millisecond earlier gives second -1
    // and 9990000 ticks.
    if (remainderTicks != nullptr) *remainderTicks = time % kFileTimeTicksPerSecond;
    return static_cast<int64_t>(time / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
}

bool UnixSecondsToFileTime(int64_t seconds, uint64_t remainderTicks, FileTime* out) {
    int64_t sinceEpoch = seconds + kFileTimeUnixEpochSeconds;
    // Moments before 1601 have no file time; the output stays untouched then.
    if (sinceEpoch < 0) return false;
    *out = static_cast<uint64_t>(sinceEpoch) * kFileTimeTicksPerSecond + remainderTicks;
    return true;
}

// Offset of local time from UTC, in seconds, at the given moment.
bool LocalOffsetAt(int64_t seconds, int64_t* offset) {
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return false;
    *offset = local.tm_gmtoff;
    return true;
}

}  // namespace

void GetSystemFileTime(FileTime* out) {
    if (out == nullptr) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    *out = static_cast<uint64_t>(ts.tv_sec + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

void GetLocalFileTime(FileTime* out) {
    if (out == nullptr) return;
    FileTime system = 0;
    GetSystemFileTime(&system);
    // Without a local offset, the caller still gets a usable time: UTC.
    if (FileTimeToLocal(system, out) == 0) *out = system;
}

int32_t FileTimeToLocal(FileTime utc, FileTime* out) {
    if (out == nullptr) return 0;
    uint64_t remainder = 0;
    int64_t seconds = FileTimeToUnixSeconds(utc, &remainder);
    int64_t offset = 0;
    if (!LocalOffsetAt(seconds, &offset)) return 0;
    // The ticks below a second travel separately, as the offset is in whole seconds.
    return UnixSecondsToFileTime(seconds + offset, remainder, out) ? 1 : 0;
}

int32_t LocalToFileTime(FileTime local, FileTime* out) {
    if (out == nullptr) return 0;
    uint64_t remainder = 0;
    int64_t localSeconds = FileTimeToUnixSeconds(local, &remainder);
    // Read the local clock reading as a broken-down time and let mktime find the UTC moment.
    time_t asIfUtc = static_cast<time_t>(localSeconds);
    tm fields{};
    if (gmtime_r(&asIfUtc, &fields) == nullptr) return 0;
    // A negative value makes mktime decide whether daylight saving applies at that local time.
    fields.tm_isdst = -1;
    time_t utc = mktime(&fields);
    if (utc == static_cast<time_t>(-1)) {
        // -1 is also a valid moment (one second before 1970); check it round-trips.
        int64_t offset = 0;
        // In a zone two hours ahead of UTC, only local second 7199 passes, since -1 + 7200 = 7199.
        if (!LocalOffsetAt(-1, &offset) || localSeconds != -1 + offset) return 0;
    }
    return UnixSecondsToFileTime(static_cast<int64_t>(utc), remainder, out) ? 1 : 0;
}

int32_t DateTimeToFileTime(const DateTime& date, FileTime* out) {
    if (out == nullptr) return 0;
    // The month is checked before DaysInMonth uses it as an index, so the order of these tests
    // matters.
    if (date.year < 1601 || date.year > 30827 || date.month < 1 || date.month > 12 ||
        date.day < 1 || date.day > DaysInMonth(date.year, date.month) || date.hour > 23 ||
        date.minute > 59 || date.second > 59 || date.millisecond > 999) {
        return 0;
    }
    int64_t days = DaysFromCivil(date.year, date.month, date.day);
    int64_t seconds = days * kSecondsPerDay + date.hour * 3600 + date.minute * 60 + date.second;
    return UnixSecondsToFileTime(seconds, date.millisecond * kTicksPerMillisecond, out) ? 1 : 0;
}

int32_t FileTimeToDateTime(FileTime time, DateTime* out) {
    if (out == nullptr || time > kFileTimeMax) return 0;
    uint64_t remainder = 0;
    int64_t seconds = FileTimeToUnixSeconds(time, &remainder);
    // Rounds down so the second of the day is never negative: -1 gives day -1 and second 86399, or
    // 23:59:59.
    int64_t days = seconds >= 0 ? seconds / kSecondsPerDay
                                : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    int64_t secondOfDay = seconds - days * kSecondsPerDay;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, &year, &month, &day);
    out->year = static_cast<uint16_t>(year);
    out->month = static_cast<uint16_t>(month);
    out->day = static_cast<uint16_t>(day);
    out->hour = static_cast<uint16_t>(secondOfDay / 3600);
    out->minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    out->second = static_cast<uint16_t>(secondOfDay % 60);
    out->millisecond = static_cast<uint16_t>(remainder / kTicksPerMillisecond);
    return 1;
}

void TimeToLocalDateTime(int64_t seconds, DateTime* out) {
    if (out == nullptr) return;
    *out = DateTime{};
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return;
    // The source has whole seconds only, so millisecond stays 0.
    out->year = static_cast<uint16_t>(local.tm_year + 1900);
    out->month = static_cast<uint16_t>(local.tm_mon + 1);
    out->day = static_cast<uint16_t>(local.tm_mday);
    out->hour = static_cast<uint16_t>(local.tm_hour);
    out->minute = static_cast<uint16_t>(local.tm_min);
    out->second = static_cast<uint16_t>(local.tm_sec);
}

uint64_t FileTimeDiffSeconds(FileTime a, FileTime b) {
    // Subtracting the smaller from the larger avoids unsigned wrap-around; a part second is
    // dropped.
    return (a > b ? a - b : b - a) / kFileTimeTicksPerSecond;
}

}  // namespace Prelk::Afx
