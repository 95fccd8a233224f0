#include "input/em_device_id.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace Prelk::Eva {
namespace {

TEST(EmDeviceIdTest, ExtractsUpToSeventeenCharactersAfterTheFirstHash) {
    const struct {
        const char16_t* name;
        bool found;
        const char16_t* id;
    } cases[] = {
        {u"\\\\?\\HID#VID_046D&PID_C52B&MI_01#7&2a", true, u"VID_046D&PID_C52B"},
        {u"A#0123456789abcdefghij", true, u"0123456789abcdefg"},
        {u"A#01234#56789abcdefghij", true, u"0123456789abcdefg"},  // a second '#' is skipped
        {u"A#abc", true, u"abc"},
        {u"#", true, u""},
        {u"no hash here", false, u""},
        {u"", false, u""},
    };
    for (const auto& c : cases) {
        std::array<char16_t, 32> out{};
        EXPECT_EQ(EmExtractDeviceId(c.name, out.data()), c.found);
        EXPECT_EQ(std::u16string(out.data()), c.id);
    }
}

TEST(EmDeviceIdTest, ComparesIdentifiersExactly) {
    EXPECT_EQ(EmIsDeviceId(u"x#VID_046D&PID_C52B&MI_00", u"VID_046D&PID_C52B"), 1);
    EXPECT_EQ(EmIsDeviceId(u"x#VID_046D&PID_C52B&MI_00", u"vid_046d&pid_c52b"), 0);
    EXPECT_EQ(EmIsDeviceId(u"x#VID_046D", u"VID_046D&PID_C52B"), 0);
    EXPECT_EQ(EmIsDeviceId(u"no hash", u""), 1);
    EXPECT_EQ(EmIsDeviceId(u"no hash", u"no hash"), 0);
}

}  // namespace
}  // namespace Prelk::Eva
