// The render state's sampler filter words (with and without the texture-filter option), texture
// binding and the kept states (depth, blend, stencil, colour write, cull), read back from the
// recorded commands.
#include "render/core/em_render_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/assets/em_texture_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::RecordedCommand;

class EmRenderStateTest : public Testing::TextureDeviceTest {};

TEST_F(EmRenderStateTest, SamplerFilterWordsFollowTheAskedFiltersUnlessTheOptionOverrides) {
    struct Case {
        int32_t filterOverride;
        int32_t anisotropyLevel;
        uint32_t min, mag, mip, maxAnisotropy;
        uint32_t word;
        uint32_t anisotropy;
    };
    const Case cases[] = {
        {0, 0, 2, 2, 0, 1, 0x00000202u, 1},  // linear, no mip filter
        {0, 0, 1, 1, 2, 1, 0x00020101u, 1},
        {0, 0, 3, 2, 2, 8, 0x01020202u, 8},  // anisotropic minification
        {1, 1, 3, 2, 2, 8, 0x01020202u, 1},  // the option's level replaces the asked one
        {1, 1, 2, 2, 0, 1, 0x00020202u, 1},  // the option makes every filter linear
        {1, 4, 1, 1, 0, 1, 0x01020202u, 4},  // and anisotropic above level 1
    };
    EmRenderState* state = State();
    for (const Case& c : cases) {
        state->SetTextureFilterOverride(c.filterOverride);
        state->SetAnisotropyLevel(c.anisotropyLevel);
        state->SetSamplerFilter(5, c.min, c.mag, c.mip, c.maxAnisotropy);
    }
    const std::vector<RecordedCommand> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RecordedCommand& filter = recorded[2 * i];
        const RecordedCommand& anisotropy = recorded[2 * i + 1];
        EXPECT_EQ(filter.opcode, Afx::CommandOp::kSamplerFilter) << i;
        EXPECT_EQ(filter.operands, (std::vector<uint32_t>{5, cases[i].word})) << i;
        EXPECT_EQ(anisotropy.opcode, Afx::CommandOp::kSamplerMaxAnisotropy) << i;
        EXPECT_EQ(anisotropy.operands, (std::vector<uint32_t>{5, cases[i].anisotropy})) << i;
    }
}

TEST(EmSortKeyTest, PartsPackToTheirWidthsAndSplitBack) {
    struct Case {
        EmSortKeyParts parts;
        uint32_t key;
    };
    const Case cases[] = {
        {{3, 0, 12, 512}, 0xC0C00200u},
        {{1, 63, 15, 0xFFFFF}, 0x7FFFFFFFu},
        {{4, 64, 16, 0x100000}, 0u},  // every part is cut to its width
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EmPackSortKey(c.parts), c.key) << c.key;
        const EmSortKeyParts back = EmSplitSortKey(c.key);
        EXPECT_EQ(EmPackSortKey(back), c.key);
    }
}

TEST(EmSortKeyTest, TheKeyStackDropsPushesBeyondThirtyOneAndReusesItsBottom) {
    EmRenderState state;
    for (uint32_t i = 0; i < 32; ++i) {
        state.SetSortOrder(i + 1);
        EXPECT_EQ(state.PushSortKey(), i + 1);  // the 32nd is returned but not kept
    }
    for (uint32_t i = 0; i < 30; ++i) state.PopSortKey();
    state.PopSortKey();
    EXPECT_EQ(state.GetSortKeyParts().order, 1u);  // the 31st pop gives the first key
    state.SetSortOrder(77);
    state.PopSortKey();
    EXPECT_EQ(state.GetSortKeyParts().order, 1u);  // an empty stack gives its bottom again
    EXPECT_EQ(state.GetWriter()->GetSortKey(), 1u);
}

TEST_F(EmRenderStateTest, SortKeysOpenListsAndStatesAreRecordedAndKept) {
    EmRenderState* state = State();
    state->SetSortKeyParts(3, 1, 12, 512);
    state->SetDepthState(0, 0);
    state->SetBlendState(0, kEmBlendAlpha);
    state->SetSortKey(0x40000000u);  // opens no list: the next one uses it
    uint32_t z = 9;
    uint32_t zw = 9;
    state->GetDepthState(&z, &zw);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(zw, 0u);
    EXPECT_EQ(state->GetBlendState(0), kEmBlendAlpha);
    EXPECT_EQ(state->GetSortKeyParts().layer, 1u);
    EXPECT_EQ(state->GetSortKeyParts().order, 0u);

    ASSERT_EQ(arena_.GetListCount(), 2u);  // the fixture's list, then the one under the new key
    EXPECT_EQ(arena_.GetListBegin()[1].sortKey, EmPackSortKey({3, 1, 12, 512}));
    const std::vector<RecordedCommand> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kZEnable);
    EXPECT_EQ(recorded[1].opcode, Afx::CommandOp::kZWriteEnable);
    EXPECT_EQ(recorded[2].opcode, Afx::CommandOp::kBlendState);
    EXPECT_EQ(recorded[2].operands, (std::vector<uint32_t>{0, kEmBlendAlpha}));
    state->SetSortKeyParts(0, 0, 0, 0);
    state->SetDepthState(1, 1);
    state->SetBlendState(0, kEmBlendOff);
}

TEST_F(EmRenderStateTest, StencilColourWriteCullAndAddressStatesAreRecordedAndKept) {
    EmRenderState* state = State();
    state->SetStencilEnable(1);
    state->SetStencilFunc(252, kEmCompareAlways, 7, 6);
    state->SetStencilOp(kEmStencilKeep, 2, kEmStencilReplace);
    state->SetColorWriteMaskAt(7, 1);
    state->SetColorWriteMaskAt(3, 2);  // recorded, not kept
    state->SetCullMode(kEmCullNone);
    state->SetSamplerAddress(7, kEmAddressClamp, 2);
    const std::vector<RecordedCommand> expected = {
        {Afx::CommandOp::kStencilEnable, {1}},
        {Afx::CommandOp::kStencilFunc, {kEmCompareAlways, 252, 7}},  // function first
        {Afx::CommandOp::kStencilWriteMask, {6}},
        {Afx::CommandOp::kStencilOp, {kEmStencilKeep, 2, kEmStencilReplace}},
        {Afx::CommandOp::kColorWriteEnable, {1, 7}},
        {Afx::CommandOp::kColorWriteEnable, {2, 3}},
        {Afx::CommandOp::kCullMode, {kEmCullNone}},
        {Afx::CommandOp::kSamplerAddress, {7, 0x010203u}},  // w wraps
    };
    const std::vector<RecordedCommand> recorded = Recorded();
    ASSERT_EQ(recorded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorded[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(recorded[i].operands, expected[i].operands) << i;
    }
    uint32_t v[4] = {};
    EXPECT_EQ(state->GetStencilEnable(), 1u);
    state->GetStencilFunc(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ((std::vector<uint32_t>(v, v + 4)), (std::vector<uint32_t>{252, 8, 7, 6}));
    state->GetStencilOp(&v[0], &v[1], &v[2]);
    EXPECT_EQ((std::vector<uint32_t>(v, v + 3)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(state->GetColorWriteMask(0), 15u);
    EXPECT_EQ(state->GetColorWriteMask(1), 7u);
    EXPECT_EQ(state->GetCullMode(), kEmCullNone);
    state->SetStencilEnable(0);
    state->SetStencilFunc(0, kEmCompareAlways, 0xFFFFFFFFu, 0xFFFFFFFFu);
    state->SetStencilOp(kEmStencilKeep, kEmStencilKeep, kEmStencilKeep);
    state->SetColorWriteMaskAt(15, 1);
    state->SetCullMode(kEmCullCounterClockwise);
}

// A vertex constant goes to the device as one vector at its register and is kept; a register
// beyond the device's 256 is neither recorded nor kept.
TEST_F(EmRenderStateTest, VertexConstantsAreRecordedAndKeptWithinTheDevicesRegisters) {
    EmRenderState* state = State();
    const float value[4] = {2.5f, 0.0f, -1.0f, 8.0f};
    state->SetVertexConstant(58, value);
    state->SetVertexConstant(256, value);
    const std::vector<RecordedCommand> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kVertexShaderConstantF);
    ASSERT_GE(recorded[0].operands.size(), 6u);
    EXPECT_EQ(recorded[0].operands[0], 1u | 58u << 16);  // one vector at register 58
    float played[4];
    std::memcpy(played, recorded[0].operands.data() + recorded[0].operands.size() - 4,
                sizeof(played));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(played[i], value[i]) << i;
        EXPECT_EQ(state->GetVertexConstant(58)[i], value[i]) << i;
        EXPECT_EQ(state->GetVertexConstant(256)[i], 0.0f) << i;
    }
}

TEST_F(EmRenderStateTest, WithoutAnArenaNothingIsRecorded) {
    EmRenderState state;
    EXPECT_FALSE(state.CanRecord());
    state.SetSamplerFilter(4, 2, 2, 0, 1);
    state.SetTexture(4, nullptr);
    EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace Prelk::Eva
