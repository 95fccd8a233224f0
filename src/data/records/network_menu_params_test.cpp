/*
 * Round-trips two menu parameter records through one shared five-byte buffer. The writer and
 * reader carry on from one record to the next, so both sides must handle them in the same order.
 */
#include "data/records/network_menu_params.h"

#include <gtest/gtest.h>

#include <vector>

namespace Prelk::GameEvents::Network::Menu {
namespace {

TEST(NetworkMenuParamsTest, ValuesTravelAsLowBytesAndReadBackSignExtended) {
    EditionParamList params;
    params.values = {2, 300, -1, 127};
    VrimParamList list("CUS");
    EXPECT_EQ(list.GetHeader().GetSize(), 1u);
    EXPECT_EQ(list.GetHeader().GetMinor(), 2);
    // 0x1FE is stored as its low byte 0xFE and comes back as -2, just as 300 (0x12C) becomes 0x2C,
    // which is 44.
    list.value = 0x1FE;
    std::vector<uint8_t> bytes(5, 0);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), 5);
    ASSERT_EQ(params.Serialize(writer), 1);
    ASSERT_EQ(list.Serialize(writer), 1);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0x2C, 0xFF, 0x7F, 0xFE}));
    EditionParamList readParams;
    VrimParamList readList("CUS");
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), 5);
    ASSERT_EQ(readParams.Deserialize(reader), 1);
    ASSERT_EQ(readList.Deserialize(reader), 1);
    EXPECT_EQ(readParams.values, (std::array<int32_t, 4>{2, 44, -1, 127}));
    EXPECT_EQ(readList.value, -2);
    readList.Reset();
    EXPECT_EQ(readList.value, 3);
    // Three bytes cannot fill four values, so the read reports 0.
    reader.Attach(bytes.data(), 3);
    EXPECT_EQ(readParams.Deserialize(reader), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents::Network::Menu
