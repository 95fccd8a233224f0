#include "engine/em_crc32.h"

#include <gtest/gtest.h>

namespace Prelk::Eva {
namespace {

TEST(EmCrc32, StandardCrcOfBytesAndInvalidForNothing) {
    const char check[] = "123456789";
    EXPECT_EQ(EmCrc32(check, 9), 0xCBF43926u);  // the CRC-32 check value of zip and PNG
    EXPECT_EQ(EmCrc32("a", 1), 0xE8B7BE43u);
    EXPECT_EQ(EmCrc32(nullptr, 9), kEmCrc32Invalid);
    EXPECT_EQ(EmCrc32(check, 0), kEmCrc32Invalid);
    EXPECT_EQ(EmCrc32(check, -4), kEmCrc32Invalid);
}

}  // namespace
}  // namespace Prelk::Eva
