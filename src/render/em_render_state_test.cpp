// The render state's sampler filter words (with and without the texture-filter option) and
// texture binding, read back from the recorded commands.
#include "render/em_render_state.h"

#include <gtest/gtest.h>

#include "render/em_texture_test_support.h"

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

TEST_F(EmRenderStateTest, WithoutAnArenaNothingIsRecorded) {
    EmRenderState state;
    EXPECT_FALSE(state.CanRecord());
    state.SetSamplerFilter(4, 2, 2, 0, 1);
    state.SetTexture(4, nullptr);
    EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace Prelk::Eva
