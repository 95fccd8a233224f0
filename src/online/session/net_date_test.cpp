// FILETIME dates and their broken-down UTC form.
#include "online/session/net_date.h"

#include <gtest/gtest.h>

namespace Prelk::NetUtil {
namespace {

// Sends Unix times through FromUnixTime and Init and compares each calendar field, covering the
// 1970 epoch, a leap day in a century year, an ordinary time and the first FILETIME instant. A
// fixed 64-bit value then checks the split into halves, and SetNow relies on the machine's clock
// showing 2024 or later.
TEST(NetDate, FileTimesBreakDownToUtc) {
    struct Case {
        int64_t unixSeconds;
        uint16_t year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {951782400, 2000, 2, 29, 0, 0, 0},
        {1700000000, 2023, 11, 14, 22, 13, 20},
        {-11644473600LL, 1601, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Date date;
        date.Init(Date::FromUnixTime(c.unixSeconds));
        EXPECT_EQ(date.year, c.year) << c.unixSeconds;
        EXPECT_EQ(date.month, c.month) << c.unixSeconds;
        EXPECT_EQ(date.day, c.day) << c.unixSeconds;
        EXPECT_EQ(date.hour, c.hour) << c.unixSeconds;
        EXPECT_EQ(date.minute, c.minute) << c.unixSeconds;
        EXPECT_EQ(date.second, c.second) << c.unixSeconds;
    }
    Date date;
    date.Init(0x01D9E3C7A2B3C4D5ULL);
    EXPECT_EQ(date.GetLow(), 0xA2B3C4D5u);
    EXPECT_EQ(date.GetHigh(), 0x01D9E3C7u);
    date.SetNow();
    EXPECT_GE(date.year, 2024);
}

}  // namespace
}  // namespace Prelk::NetUtil
