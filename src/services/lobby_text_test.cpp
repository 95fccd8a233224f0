// Bounded number parsing of lobby texts: what "%d" would read, without its overflow, and lobby
// numbers over the whole 64-bit range.
#include "services/lobby_text.h"

#include <gtest/gtest.h>

#include <string>

namespace Prelk::CsSys {
namespace {

TEST(LobbyText, IntegersReadAsPercentDWithinRangeAndBound) {
    struct Case {
        std::string text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"13", true, 13},
        {"  -7", true, -7},
        {"+5", true, 5},
        {"13abc", true, 13},  // what follows the digits is not read
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967309", false, 0},  // 2^32 + 13 never wraps onto 13
        {"99999999999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"x13", false, 0},
        {std::string(63, ' ') + "7", true, 7},
        {std::string(64, ' ') + "7", false, 0},  // past the bound
        {std::string(61, '0') + "1234", false, 0},  // digits running on past the bound
        {std::string(60, '0') + "1234", true, 1234},
    };
    for (const Case& c : cases) {
        int32_t value = -99;
        EXPECT_EQ(ParseLobbyInt(c.text.c_str(), &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int32_t value = 0;
    EXPECT_FALSE(ParseLobbyInt(nullptr, &value));
}

TEST(LobbyText, LobbyNumbersTakeTheWhole64BitRangeAndNoSign) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"109775241011218433", true, 109775241011218433ull},
        {"4294967297", true, 4294967297ull},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"9223372036854775808", true, 9223372036854775808ull},  // past signed 64 bits
        {"+12", true, 12},
        {"-1", false, 0},
        {"12x", true, 12},
        {"", false, 0},
        {"lobby", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(ParseLobbyId(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace Prelk::CsSys
