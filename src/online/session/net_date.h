// The date value of results and replays: a FILETIME (100-ns intervals since 1601-01-01 UTC, in
// low and high 32-bit halves) with its broken-down UTC form.
#pragma once

#include <cstdint>

namespace Prelk::NetUtil {

class Date {
public:
    virtual ~Date() = default;
    // Stores the time and its broken-down form (left as it was when the time lies before 1601
    // or beyond the year 30827).
    virtual void Init(uint64_t fileTime);
    // The current UTC time.
    virtual void SetNow();

    uint64_t GetFileTime() const { return fileTime_; }
    uint32_t GetLow() const { return static_cast<uint32_t>(fileTime_); }
    uint32_t GetHigh() const { return static_cast<uint32_t>(fileTime_ >> 32); }
    uint16_t year = 1601;
    uint16_t month = 1;
    uint16_t day = 1;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;

    static uint64_t FromUnixTime(int64_t seconds);

private:
    uint64_t fileTime_ = 0;
};

}  // namespace Prelk::NetUtil
