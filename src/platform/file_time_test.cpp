/*
 * Tests the conversions against fixed dates and tick counts, in both directions where an inverse
 * exists. Tests of local time fix the zone through TZ for their own scope, so their results do not
 * depend on the machine's zone. The clock test brackets the file time between two readings of the
 * same clock.
 */
#include "platform/file_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Prelk::Afx {
namespace {

// Sets the time zone for the scope of a test and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // Copied into a string at once, since setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ; localtime_r need not do so itself.
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // An empty optional means TZ was not set, which differs from set to an empty text, so the
    // destructor then unsets it.
    std::optional<std::string> saved_;
};

// 11644473600 seconds from 1601 to 1970, times 10000000 ticks.
constexpr FileTime kUnixEpoch = 116444736000000000ull;

TEST(FileTime, DiffSecondsIsSymmetricAndTruncates) {
    struct Case {
        FileTime a;
        FileTime b;
        uint64_t seconds;
    } cases[] = {
        {kUnixEpoch, kUnixEpoch + 15000000, 1},  // 1.5 s apart
        {kUnixEpoch, kUnixEpoch + 9999999, 0},
        {0, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull / 10000000},
        {5, 5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTimeDiffSeconds(c.a, c.b), c.seconds);
        // Swapped arguments must give the same result, not a wrapped difference.
        EXPECT_EQ(FileTimeDiffSeconds(c.b, c.a), c.seconds);
    }
}

TEST(FileTime, DateTimeConversionsBothWays) {
    struct Case {
        DateTime date;
        FileTime time;
    } cases[] = {
        {{1601, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 1, 0, 0, 0, 0}, kUnixEpoch},
        // 2000-02-29 is 11016 days after 1970-01-01.
        {{2000, 2, 29, 12, 34, 56, 789},
         kUnixEpoch + ((11016ull * 86400 + 12 * 3600 + 34 * 60 + 56) * 1000 + 789) * 10000},
        {{1969, 12, 31, 23, 59, 59, 999}, kUnixEpoch - 10000},
    };
    for (const Case& c : cases) {
        // Starts at 1 so that the 1601 case, which expects 0, proves the value was written.
        FileTime time = 1;
        EXPECT_EQ(DateTimeToFileTime(c.date, &time), 1);
        EXPECT_EQ(time, c.time);
        DateTime back;
        EXPECT_EQ(FileTimeToDateTime(c.time, &back), 1);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
        EXPECT_EQ(back.hour, c.date.hour);
        EXPECT_EQ(back.minute, c.date.minute);
        EXPECT_EQ(back.second, c.date.second);
        EXPECT_EQ(back.millisecond, c.date.millisecond);
    }
}

// Each date breaks a single limit by the smallest step, such as year 1600, hour 24 or 29 February
// in the common year 2001.
TEST(FileTime, InvalidDatesAreRefused) {
    const DateTime invalid[] = {
        {1600, 12, 31, 0, 0, 0, 0}, {2001, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
        {2024, 0, 1, 0, 0, 0, 0},   {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0},  {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000},
    };
    for (const DateTime& date : invalid) {
        FileTime time = 0;
        EXPECT_EQ(DateTimeToFileTime(date, &time), 0)
            << date.year << "-" << date.month << "-" << date.day;
    }
    DateTime date;
    // Just the top bit set: the smallest value refused.
    EXPECT_EQ(FileTimeToDateTime(0x8000000000000000ull, &date), 0);
}

TEST(FileTime, LocalConversionsFollowTheTimeZone) {
    ScopedTimeZone zone("XST-2");  // two hours ahead of UTC, no daylight saving
    // The odd 1234567 ticks, about 0.12 s, must survive the shift by whole hours.
    const FileTime utc = kUnixEpoch + 1234567;
    FileTime local = 0;
    ASSERT_EQ(FileTimeToLocal(utc, &local), 1);
    EXPECT_EQ(local, utc + 2 * 3600 * kFileTimeTicksPerSecond);
    FileTime back = 0;
    ASSERT_EQ(LocalToFileTime(local, &back), 1);
    EXPECT_EQ(back, utc);

    DateTime date;
    TimeToLocalDateTime(0, &date);
    EXPECT_EQ(date.year, 1970);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.hour, 2);
    EXPECT_EQ(date.millisecond, 0);
}

TEST(FileTime, SystemTimeMatchesTheClock) {
    // time() may read a coarse clock that lags the precise one by a tick, so the bounds come
    // from the same precise clock the file time is read from.
    auto wallSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    FileTime now = 0;
    const time_t before = wallSeconds();
    GetSystemFileTime(&now);
    const time_t after = wallSeconds();
    const int64_t seconds =
        static_cast<int64_t>(now / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    ScopedTimeZone zone("XST-2");
    FileTime local = 0;
    GetLocalFileTime(&local);
    // The local reading is taken later than now, so the tolerance covers the time between the two
    // calls.
    EXPECT_NEAR(static_cast<double>(FileTimeDiffSeconds(local, now)), 7200.0, 5.0);
}

}  // namespace
}  // namespace Prelk::Afx
