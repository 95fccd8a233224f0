// DDS header reading: blocks too short for the header or with another magic are refused
// without reading past their end; the mip count and cube flag as texture creation uses them.
#include "render/assets/em_dds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "render/assets/em_texture_test_support.h"

namespace Prelk::Eva {
namespace {

// A heap block of exactly the bytes given, so that a read past its end is caught by the
// address sanitiser.
std::unique_ptr<uint8_t[]> Exact(const std::string& bytes) {
    auto block = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

TEST(EmDdsTest, ShortOrForeignBlocksAreRefusedWithoutReadingPastTheirEnd) {
    const std::string whole = Testing::MakeDds(4, 2);
    struct Case {
        const char* what;
        std::string bytes;
        bool isDds;
        bool header;
    };
    const Case cases[] = {
        {"three bytes", whole.substr(0, 3), false, false},
        {"magic only", whole.substr(0, 4), true, false},
        {"header cut by one byte", whole.substr(0, 127), true, false},
        {"another magic", "XDS " + whole.substr(4), false, false},
        {"whole header without pixels", whole.substr(0, 128), true, true},
        {"whole image", whole, true, true},
    };
    for (const Case& c : cases) {
        const auto block = Exact(c.bytes);
        EmDdsInfo info;
        EXPECT_EQ(EmIsDds(block.get(), c.bytes.size()), c.isDds) << c.what;
        EXPECT_EQ(EmReadDdsInfo(block.get(), c.bytes.size(), &info), c.header) << c.what;
    }
    EXPECT_FALSE(EmIsDds(nullptr, 128));
    EXPECT_FALSE(EmReadDdsInfo(nullptr, 128, nullptr));
}

TEST(EmDdsTest, MipLevelsCountOnlyWithTheirFlagAndCubeComesFromTheSecondCapabilities) {
    struct Case {
        uint32_t flags;
        uint32_t count;
        uint32_t caps2;
        uint32_t levels;
        bool cube;
    };
    const Case cases[] = {
        {kDdsFlagMipCountValid, 5, 0, 5, false},
        {kDdsFlagMipCountValid, 0, 0, 1, false},  // a valid count of 0 still means one level
        {0, 5, 0, 1, false},                      // a count without its flag is not read
        {0, 0, kDdsCaps2CubeMap, 1, true},
    };
    for (const Case& c : cases) {
        std::string bytes = Testing::MakeDds(8, 8);
        Testing::PutWord(bytes, kDdsFlagsOffset, c.flags);
        Testing::PutWord(bytes, kDdsMipCountOffset, c.count);
        Testing::PutWord(bytes, kDdsCaps2Offset, c.caps2);
        EmDdsInfo info;
        ASSERT_TRUE(EmReadDdsInfo(bytes.data(), bytes.size(), &info));
        EXPECT_EQ(info.MipLevels(), c.levels) << c.flags << " " << c.count;
        EXPECT_EQ(info.IsCube(), c.cube);
        EXPECT_EQ(info.width, 8u);
    }
}

}  // namespace
}  // namespace Prelk::Eva
