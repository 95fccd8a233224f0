// File times and dates: a FileTime counts 100-nanosecond intervals since 1601-01-01 00:00 UTC
// (or, for a local file time, since that moment on the local clock). Results of the conversion
// calls are nonzero on success.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

using FileTime = uint64_t;

constexpr uint64_t kFileTimeTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600;

struct DateTime {
    uint16_t year = 0;
    uint16_t month = 0;  // 1-12
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t millisecond = 0;
};

void GetSystemFileTime(FileTime* out);
void GetLocalFileTime(FileTime* out);
int32_t FileTimeToLocal(FileTime utc, FileTime* out);
int32_t LocalToFileTime(FileTime local, FileTime* out);
// Fails (0) on fields out of range (month 1-12, a day of that month, hour < 24, minute and
// second < 60, millisecond < 1000, year 1601-30827).
int32_t DateTimeToFileTime(const DateTime& date, FileTime* out);
// Fails (0) for values with the top bit set.
int32_t FileTimeToDateTime(FileTime time, DateTime* out);
// Seconds since 1970 to the local date; all fields 0 when the conversion fails.
void TimeToLocalDateTime(int64_t seconds, DateTime* out);
// Whole seconds between two file times, whichever is larger.
uint64_t FileTimeDiffSeconds(FileTime a, FileTime b);

}  // namespace Prelk::Afx
