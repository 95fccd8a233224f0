// The render state's sampler filter words (with and without the texture-filter option), texture
// binding and the kept states (depth, blend, stencil, colour write, cull), read back from the
// recorded commands.
#include "render/core/em_render_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/assets/em_texture_test_support.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {
namespace {

using Testing::RecordedCommand;

// Adds nothing to its base, which supplies State(), Recorded() and arena_. The two tests of kept
// states below finish by setting the states they changed back to the defaults of the cached block.
class EmRenderStateTest : public Testing::TextureDeviceTest {};

// A call to SetSamplerFilter records two commands, the packed filter word and then the maximum
// anisotropy. The word holds the mip filter in its third byte and the other two filters in the
// lower bytes. An anisotropic minification is not packed as 3: it becomes 2 with bit 24 set, so 3,
// 2, 2 gives 0x01020202.
TEST_F(EmRenderStateTest, SamplerFilterWordsFollowTheAskedFiltersUnlessTheOptionOverrides) {
    struct Case {
        int32_t filterOverride;
        int32_t anisotropyLevel;
        uint32_t min, mag, mip, maxAnisotropy;
        uint32_t word;
        uint32_t anisotropy;
    };
    // With the override at 0 the asked values pass through: 1, 1, 2 packs to 0x00020101. With it
    // at 1 the asked mip filter 0 becomes 2, and the anisotropy operand is the option's level. In
    // the fourth row bit 24 stays set although the level is 1, because the call itself asked for
    // anisotropic minification.
    const Case cases[] = {
        {0, 0, 2, 2, 0, 1, 0x00000202u, 1},  // linear, no mip filter
        {0, 0, 1, 1, 2, 1, 0x00020101u, 1},
        {0, 0, 3, 2, 2, 8, 0x01020202u, 8},  // anisotropic minification
        {1, 1, 3, 2, 2, 8, 0x01020202u, 1},  // the option's level replaces the asked one
        {1, 1, 2, 2, 0, 1, 0x00020202u, 1},  // the option makes every filter linear
        {1, 4, 1, 1, 0, 1, 0x01020202u, 4},  // and anisotropic above level 1
    };
    EmRenderState* state = State();
    // The option values are kept in the state and read while recording, so both are set before
    // each call; otherwise a row would run under the option of the row before it.
    for (const Case& c : cases) {
        state->SetTextureFilterOverride(c.filterOverride);
        state->SetAnisotropyLevel(c.anisotropyLevel);
        state->SetSamplerFilter(5, c.min, c.mag, c.mip, c.maxAnisotropy);
    }
    const std::vector<RecordedCommand> recorded = Recorded();
    // Six rows give twelve commands. The check is fatal because the loop below indexes up to 2 * i
    // + 1 and would read past a shorter list.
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

// The layer takes the top 2 bits, then come 6 bits of group, 4 of sub-group and 20 of order. For
// 3, 0, 12, 512 that is 0xC0000000 | 0x00C00000 | 0x200 = 0xC0C00200. An oversized part loses its
// high bits and does not spill into its neighbour, so 4, 64, 16, 0x100000 packs to 0.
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
        // The split is checked by packing it again, not against the row's parts: the last row's
        // parts exceed their widths and cannot come back from key 0.
        const EmSortKeyParts back = EmSplitSortKey(c.key);
        EXPECT_EQ(EmPackSortKey(back), c.key);
    }
}

TEST(EmSortKeyTest, TheKeyStackDropsPushesBeyondThirtyOneAndReusesItsBottom) {
    // No arena is attached: storing parts, pushing and popping work on the state's own members and
    // the writer's key word.
    EmRenderState state;
    // Layer, group and sub-group stay 0, so the packed key equals the order. The stack ends up
    // holding keys 1 to 31, and the push of 32 leaves it unchanged.
    for (uint32_t i = 0; i < 32; ++i) {
        state.SetSortOrder(i + 1);
        EXPECT_EQ(state.PushSortKey(), i + 1);  // the 32nd is returned but not kept
    }
    // Thirty pops take keys 31 down to 2 and leave key 1 for the pop that follows.
    for (uint32_t i = 0; i < 30; ++i) state.PopSortKey();
    state.PopSortKey();
    EXPECT_EQ(state.GetSortKeyParts().order, 1u);  // the 31st pop gives the first key
    // A different order is stored first, so that a pop which did nothing on an empty stack would
    // be noticed.
    state.SetSortOrder(77);
    state.PopSortKey();
    EXPECT_EQ(state.GetSortKeyParts().order, 1u);  // an empty stack gives its bottom again
    // A pop restores the writer's key word as well as the split parts, so the next list opened
    // uses the restored key.
    EXPECT_EQ(state.GetWriter()->GetSortKey(), 1u);
}

TEST_F(EmRenderStateTest, SortKeysOpenListsAndStatesAreRecordedAndKept) {
    EmRenderState* state = State();
    // Unlike the single part setters, this one applies the key and so opens a list; the three
    // state commands below land in it.
    state->SetSortKeyParts(3, 1, 12, 512);
    state->SetDepthState(0, 0);
    state->SetBlendState(0, kEmBlendAlpha);
    state->SetSortKey(0x40000000u);  // opens no list: the next one uses it
    // The start value 9 is one the state never holds here, so an output left unwritten would fail
    // the checks.
    uint32_t z = 9;
    uint32_t zw = 9;
    state->GetDepthState(&z, &zw);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(zw, 0u);
    EXPECT_EQ(state->GetBlendState(0), kEmBlendAlpha);
    // 0x40000000 has just bit 30 set, which is the lowest layer bit: layer 1, all other parts 0.
    EXPECT_EQ(state->GetSortKeyParts().layer, 1u);
    EXPECT_EQ(state->GetSortKeyParts().order, 0u);

    // The count of 2 also shows that SetSortKey opened no list. It must hold before the second
    // entry is read.
    ASSERT_EQ(arena_.GetListCount(), 2u);  // the fixture's list, then the one under the new key
    EXPECT_EQ(arena_.GetListBegin()[1].sortKey, EmPackSortKey({3, 1, 12, 512}));
    const std::vector<RecordedCommand> recorded = Recorded();
    // The depth state accounts for two of the three commands, enable and write enable; the key
    // changes add none to the command stream.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kZEnable);
    EXPECT_EQ(recorded[1].opcode, Afx::CommandOp::kZWriteEnable);
    EXPECT_EQ(recorded[2].opcode, Afx::CommandOp::kBlendState);
    EXPECT_EQ(recorded[2].operands, (std::vector<uint32_t>{0, kEmBlendAlpha}));
    // Restoring comes after the checks, since these calls open another list and record more
    // commands.
    state->SetSortKeyParts(0, 0, 0, 0);
    state->SetDepthState(1, 1);
    state->SetBlendState(0, kEmBlendOff);
}

TEST_F(EmRenderStateTest, StencilColourWriteCullAndAddressStatesAreRecordedAndKept) {
    EmRenderState* state = State();
    state->SetStencilEnable(1);
    // The reference comes first in the call, but the recorded command carries the function first.
    // The write mask goes out as a command of its own, so this call yields two commands.
    state->SetStencilFunc(252, kEmCompareAlways, 7, 6);
    state->SetStencilOp(kEmStencilKeep, 2, kEmStencilReplace);
    state->SetColorWriteMaskAt(7, 1);
    state->SetColorWriteMaskAt(3, 2);  // recorded, not kept
    state->SetCullMode(kEmCullNone);
    // u sits in the lowest byte, v in the second and w in the third. With u = 3, v = 2 and the
    // implied wrap value 1 for w, the word is 0x010203.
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
    // The getter hands values back in the setter's order, reference before function, and not in
    // the order of the recorded command.
    state->GetStencilFunc(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ((std::vector<uint32_t>(v, v + 4)), (std::vector<uint32_t>{252, 8, 7, 6}));
    state->GetStencilOp(&v[0], &v[1], &v[2]);
    EXPECT_EQ((std::vector<uint32_t>(v, v + 3)), (std::vector<uint32_t>{1, 2, 3}));
    // Target 0 still has its default 15, so the writes to targets 1 and 2 did not reach its slot.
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
    // The kept array has 256 rows, 0 to 255, so register 256 is the first that would fall outside
    // it.
    state->SetVertexConstant(256, value);
    const std::vector<RecordedCommand> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kVertexShaderConstantF);
    ASSERT_GE(recorded[0].operands.size(), 6u);
    // The first operand packs the vector count into the low half and the start register into the
    // high half: 1 and 58 give 0x003A0001.
    EXPECT_EQ(recorded[0].operands[0], 1u | 58u << 16);  // one vector at register 58
    float played[4];
    // The vector is taken from the end of the operands, because the size check gives just a lower
    // bound and does not fix how many words precede it. The words are raw float bits, hence the
    // copy instead of a conversion.
    std::memcpy(played, recorded[0].operands.data() + recorded[0].operands.size() - 4,
                sizeof(played));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(played[i], value[i]) << i;
        EXPECT_EQ(state->GetVertexConstant(58)[i], value[i]) << i;
        EXPECT_EQ(state->GetVertexConstant(256)[i], 0.0f) << i;
    }
}

// The setters are called on a local state that has no arena, while Recorded() reads the fixture's
// recording, which must stay empty.
TEST_F(EmRenderStateTest, WithoutAnArenaNothingIsRecorded) {
    EmRenderState state;
    EXPECT_FALSE(state.CanRecord());
    state.SetSamplerFilter(4, 2, 2, 0, 1);
    state.SetTexture(4, nullptr);
    EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace Prelk::Eva

namespace Prelk::Eva {
namespace {

using Lines = std::vector<std::string>;

// A render state of its own recording into an arena of the test's own, read back decoded.
class RecordingTest : public ::testing::Test {
protected:
    // Init returns 0 on success. It runs before the arena is attached, and a failure ends the
    // set-up there.
    void SetUp() override {
        ASSERT_EQ(arena_.Init(16384, 64), 0);
        state_.AttachArena(&arena_);
    }
    void TearDown() override { state_.AttachArena(nullptr); }
    // Commands land in a list only while one is open, so tests call this first and again after
    // each arena reset.
    void OpenList() { state_.GetWriter()->Begin(0); }
    // Gives a "key" line for each list followed by its commands, in the order of recording. It
    // does not sort by key: the frame test below sees sub-group 6 ahead of sub-group 5.
    Lines Decoded() const { return Testing::DecodeArena(arena_); }
    // Commands only, without the key lines.
    Lines Commands() const {
        Lines out;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        for (const std::string& line : Decoded())
            if (line.rfind("key ", 0) != 0) out.push_back(line);
        return out;
    }

    // Declared before the state so that it is destroyed after it.
    Afx::CommandArena arena_;
    EmRenderState state_;
};

TEST(EmSortOrderByDepthTest, NearGivesTheLargestOrderAndFarAndBeyondTheSmallest) {
    struct Case {
        float depth, nearDepth, farDepth;
        uint32_t order;
    };
    // The order is (far - depth) / (far - near), limited to 0..1, times 1048573, truncated, plus
    // 1. For 0.75 between 0 and 1 that is 262143.25, cut to 262143, giving 262144. The results run
    // from 1 to 0xFFFFE, which leaves 0 and 0xFFFFF free for the head and tail lists.
    const Case cases[] = {
        {0.1f, 0.1f, 1000.0f, 0xFFFFEu},   // at near
        {-5.0f, 0.1f, 1000.0f, 0xFFFFEu},  // in front of near
        {1000.0f, 0.1f, 1000.0f, 1u},      // at far
        {5000.0f, 0.1f, 1000.0f, 1u},      // beyond far
        {0.5f, 0.0f, 1.0f, 524287u},       // halfway: 1048573 / 2 truncated, + 1
        {0.75f, 0.0f, 1.0f, 262144u},
    };
    EmRenderState state;
    for (const Case& c : cases) {
        EXPECT_EQ(state.SetSortOrderByDepth(c.depth, c.nearDepth, c.farDepth), c.order)
            << c.depth;
        EXPECT_EQ(state.GetSortKeyParts().order, c.order);
    }
}

// A frame with nothing drawn still holds the head and tail lists of the blend sub-groups of
// layers 0 to 3; what follows lands under (0, passGroups[0], 0, 0).
TEST_F(RecordingTest, AnEmptyFrameHoldsTheBlendSubGroupsOfEveryLayer) {
    // Group 9 differs from the default 0, so the key lines show that the group comes from the pass
    // table.
    state_.SetPassGroup(0, 9);
    OpenList();
    // Depth test off with writes on is not the default pair, so the tail lists can be seen to
    // restore the scene's own values and not fixed ones.
    state_.SetDepthState(0, 1);  // the scene's depth state at the frame's start
    state_.BeginFrame();
    state_.SetCullMode(kEmCullNone);
    state_.EndCommandList();

    // The first key line is the list opened by the test, the second the one BeginFrame opens under
    // key 0.
    Lines expected = {"key 0 0 0 0", "ZEnable 0", "ZWrite 1", "key 0 0 0 0"};
    for (int layer = 0; layer < 4; ++layer) {
        const std::string l = std::to_string(layer);
        // The additive and subtractive heads turn depth writes off but keep the scene's depth
        // test; their tails switch blending off and bring the writes back. The alpha pair changes
        // blending alone. Order 1048575 is 0xFFFFF, the tail. The closing key opens a fresh list
        // for each layer, and the first three of these stay empty.
        const Lines lists = {
            "key " + l + " 9 6 0",       "Blend 0 0x02250225", "ZEnable 0", "ZWrite 0",
            "key " + l + " 9 6 1048575", "Blend 0 0x01220122", "ZEnable 0", "ZWrite 1",
            "key " + l + " 9 7 0",       "Blend 0 0x02650265", "ZEnable 0", "ZWrite 0",
            "key " + l + " 9 7 1048575", "Blend 0 0x01220122", "ZEnable 0", "ZWrite 1",
            "key " + l + " 9 5 0",       "Blend 0 0x06250625",
            "key " + l + " 9 5 1048575", "Blend 0 0x01220122",
            "key 0 9 0 0",
        };
        expected.insert(expected.end(), lists.begin(), lists.end());
    }
    expected.push_back("Cull 1");
    EXPECT_EQ(Decoded(), expected);
    uint32_t z = 9;
    uint32_t zw = 9;
    // The set-up goes through the caching setters, so the cache must end on the scene's depth
    // values and with blending off, matching what the last tails recorded.
    state_.GetDepthState(&z, &zw);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(zw, 1u);
    EXPECT_EQ(state_.GetBlendState(0), kEmBlendOff);
    EXPECT_EQ(EmPackSortKey(state_.GetSortKeyParts()), EmPackSortKey({0, 9, 0, 0}));
}

TEST_F(RecordingTest, ApplyDefaultStatesRecordsEveryStateInOrder) {
    struct Case {
        int32_t filterOverride;
        int32_t anisotropyLevel;
        std::string filter;
        std::string anisotropy;
    };
    // The defaults ask for a maximum anisotropy of 1, and with the override at 0 the level 8 plays
    // no part. With the override at 1 the level counts: 4 sets bit 24 and is recorded as the
    // anisotropy.
    const Case cases[] = {
        {0, 8, "0x00020101", "1"},  // point, point, linear mips; the level is not asked
        {1, 1, "0x00020202", "1"},  // the option: linear
        {1, 4, "0x01020202", "4"},  // and anisotropic above level 1
    };
    // The default viewport is read from this shared instance. A size other than the cached 1280 by
    // 720 proves where it comes from, and it is put back at the end for later tests.
    EmRenderSystem::GetInstance()->SetViewportSize(1600, 900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        arena_.Reset();
        OpenList();
        state_.SetTextureFilterOverride(c.filterOverride);
        state_.SetAnisotropyLevel(c.anisotropyLevel);
        // Two states are moved off their defaults first, to show that the defaults replace both
        // the recorded and the cached values.
        state_.SetStencilEnable(1);
        state_.SetCullMode(kEmCullNone);
        state_.ApplyDefaultStates();
        // Blend word and colour mask are recorded for target 0 alone. After the test's own two
        // commands come 12 states, 16 samplers with 3 commands each and the viewport: 63 lines in
        // all.
        Lines expected = {"StencilEnable 1", "Cull 1",  // the test's own
                          "ZEnable 1", "ZWrite 1", "ZFunc 4", "StencilEnable 0",
                          "StencilFunc 8 0 0xFFFFFFFF", "StencilWriteMask 0xFFFFFFFF",
                          "StencilOp 1 1 1", "Blend 0 0x01220122", "AlphaTest 0",
                          "AlphaFunc 8 0", "ColorWrite 0 15", "Cull 3"};
        for (int s = 0; s < 16; ++s) {
            const std::string n = std::to_string(s);
            expected.push_back("SamplerFilter " + n + " " + c.filter);
            expected.push_back("SamplerAnisotropy " + n + " " + c.anisotropy);
            expected.push_back("SamplerAddress " + n + " 0x00010101");
        }
        expected.push_back("Viewport 0 0 1600 900 0 1");
        EXPECT_EQ(Commands(), expected);
        EXPECT_EQ(state_.GetStencilEnable(), 0u);
        EXPECT_EQ(state_.GetCullMode(), kEmCullCounterClockwise);
        EXPECT_EQ(state_.GetViewport().width, 1600u);
    }
    EmRenderSystem::GetInstance()->SetViewportSize(1280, 720);
}

// Each cached state reads back in its setter's order and records itself again unchanged.
TEST_F(RecordingTest, CachedStatesReadBackAndReapply) {
    OpenList();
    // Within a setter the arguments differ from one another, so a Reapply that swapped two of them
    // would record a different line.
    state_.SetDepthState(0, 1);
    state_.SetDepthFunc(7);
    state_.SetStencilEnable(1);
    state_.SetStencilFunc(3, 5, 0xF0, 0x0F);
    state_.SetStencilOp(2, 4, 6);
    state_.SetBlendState(1, kEmBlendAdd);
    state_.SetAlphaTestEnable(1);
    state_.SetAlphaFunc(6, 128);
    state_.SetColorWriteMaskAt(7, 1);
    state_.SetCullMode(2);
    // The first recording is itself the expected result. The Reapply calls below must keep the
    // order of the setters, since the lines are compared in sequence.
    const Lines set = Commands();
    arena_.Reset();
    OpenList();
    state_.ReapplyDepthState();
    state_.ReapplyDepthFunc();
    state_.ReapplyStencilEnable();
    state_.ReapplyStencilFunc();
    state_.ReapplyStencilOp();
    state_.ReapplyBlendState(1);
    state_.ReapplyAlphaTestEnable();
    state_.ReapplyAlphaFunc();
    state_.ReapplyColorWriteMask(1);
    state_.ReapplyCullMode();
    EXPECT_EQ(Commands(), set);
    uint32_t v[2] = {};
    state_.GetAlphaFunc(&v[0], &v[1]);
    EXPECT_EQ(v[0], 6u);
    EXPECT_EQ(v[1], 128u);
    EXPECT_EQ(state_.GetDepthFunc(), 7u);
    EXPECT_EQ(state_.GetAlphaTestEnable(), 1u);
}

// Blend words, colour masks and render targets are kept for targets 0 and 1 only; other
// targets are recorded as they are and touch no cache.
TEST_F(RecordingTest, TargetsBeyondOneAreRecordedButNotKept) {
    OpenList();
    // A made-up non-null address, not a real surface. It makes the later null checks meaningful:
    // had the pointer been cached, a slot would no longer read null.
    auto* surface = reinterpret_cast<D3D9::Surface*>(uintptr_t{0x1000});
    for (uint32_t target : {2u, 3u}) {
        state_.SetBlendState(target, kEmBlendAlpha);
        state_.SetColorWriteMaskAt(1, target);
        state_.SetRenderTarget(target, surface);
    }
    // The last number of the surface lines goes from 1 to 2 for the same pointer, so it does not
    // identify the surface.
    EXPECT_EQ(Commands(), (Lines{"Blend 2 0x06250625", "ColorWrite 2 1", "RenderTargetSurface 2 1",
                                 "Blend 3 0x06250625", "ColorWrite 3 1",
                                 "RenderTargetSurface 3 2"}));
    // Targets 0 and 1 must still show their defaults, and target 2 the getters' fallback of 0 or
    // null.
    for (uint32_t target : {0u, 1u, 2u}) {
        EXPECT_EQ(state_.GetBlendState(target), target < 2 ? kEmBlendOff : 0u) << target;
        EXPECT_EQ(state_.GetColorWriteMask(target), target < 2 ? 15u : 0u) << target;
        EXPECT_EQ(state_.GetRenderTarget(target), nullptr) << target;
    }
}

// The copying draws: vertex (and index) counts follow the primitive type; a point list, an
// arena without room and a state without an arena record nothing.
TEST_F(RecordingTest, CopiedDrawsFollowThePrimitiveTypeAndRecordNothingWithoutRoom) {
    struct Case {
        uint32_t type;
        uint32_t vertices;  // for 3 primitives; 0: nothing recorded
    };
    // For 3 primitives a line list (2) takes 2 * 3 = 6 vertices, a line strip (3) 3 + 1 = 4, a
    // triangle list (4) 3 * 3 = 9, and a strip or fan (5, 6) 3 + 2 = 5.
    const Case cases[] = {{1, 0}, {2, 6}, {3, 4}, {4, 9}, {5, 5}, {6, 5}, {7, 0}};
    // Sized for the largest row: 9 vertices with a stride of 8 bytes, or two floats each.
    float source[9 * 2];
    for (int i = 0; i < 18; ++i) source[i] = static_cast<float>(i) + 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        arena_.Reset();
        OpenList();
        state_.DrawPrimitiveUPCopy(c.type, 3, source, 8);
        const uint32_t* words = arena_.GetWords();
        const uint32_t count = arena_.GetWordCount();
        if (c.vertices == 0) {
            // Not a single word may be written, so the type has to be rejected before any vertices
            // are copied.
            EXPECT_EQ(count, 0u);
            continue;
        }
        // The draw is the last command; its data lies before it, 16-byte aligned.
        const uint32_t* draw = words + count - 5;
        ASSERT_EQ(Afx::CommandOpcode(draw[0]), Afx::CommandOp::kDrawPrimitiveUP);
        EXPECT_EQ(draw[1], c.type);
        EXPECT_EQ(draw[2], 3u);
        EXPECT_EQ(draw[3], 8u);
        // The last operand is a signed offset in words, counted from the draw's own first word. It
        // is negative because the data comes earlier in the stream.
        const auto* data = draw + static_cast<int32_t>(draw[4]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
        EXPECT_EQ(std::memcmp(data, source, c.vertices * 8), 0);
        // The block holds exactly the vertices: the draw follows right after it.
        EXPECT_EQ(draw - data, static_cast<std::ptrdiff_t>(c.vertices * 2));
    }

    // Indexed: 2 triangles of a list take 6 indices of 4 vertices.
    arena_.Reset();
    OpenList();
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The call takes the vertex count before the primitive count; the command holds type 4, 2
    // primitives, stride 8 and then 4 vertices. The text after these is not compared.
    state_.DrawIndexedPrimitiveUPCopy(4, 4, 2, indices, source, 8);
    const Lines drawn = Commands();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rfind("DrawIndexedPrimitiveUP 4 2 8 4 ", 0), 0u) << drawn[0];
    state_.DrawIndexedPrimitiveUPCopy(1, 4, 2, indices, source, 8);
    EXPECT_EQ(Commands().size(), 1u);

    // No room: the vertices do not fit the arena, nothing is written through a null block.
    Afx::CommandArena small;
    ASSERT_EQ(small.Init(32, 4), 0);
    state_.AttachArena(&small);
    state_.GetWriter()->Begin(0);
    static const float big[256] = {};
    // Three listed triangles with a stride of 32 need 9 * 32 = 288 bytes, more than this arena can
    // hold. The source has 1024 bytes, so it is large enough for the copy itself.
    state_.DrawPrimitiveUPCopy(4, 3, big, 32);
    EXPECT_EQ(state_.BeginVsConstants(0, 16), 0u);
    // The header just promised 0 vectors, so writing the vectors anyway must leave the stream
    // untouched; a caller need not branch on the result.
    state_.WriteConstantData(big, 16);
    state_.GetWriter()->End();
    EXPECT_EQ(Testing::DecodeArena(small), (Lines{"key 0 0 0 0"}));
    // No arena at all.
    EmRenderState detached;
    EXPECT_EQ(detached.AllocCommandData(16, 16), nullptr);
    detached.DrawPrimitiveUPCopy(4, 3, source, 8);
    detached.DrawIndexedPrimitiveUPCopy(4, 4, 2, indices, source, 8);
    EXPECT_EQ(detached.BeginVsConstants(0, 1), 0u);
    detached.WriteConstantData(source, 1);
}

TEST_F(RecordingTest, ConstantsDrawsAndDeviceObjectsAreRecordedWithTheirOperands) {
    OpenList();
    const float vectors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int32_t flags[2] = {1, 0};
    const float plane[4] = {0.0f, 1.0f, 0.0f, -2.5f};
    // One header may be filled in several pieces: the two single-vector writes below decode as one
    // command of 2 vectors at register 20. The pieces must add up to the promised count.
    ASSERT_EQ(state_.BeginVsConstants(20, 2), 2u);
    state_.WriteConstantData(vectors, 1);
    state_.WriteConstantData(vectors + 4, 1);
    state_.SetVsConstants(8, vectors, 1);
    state_.SetVsBoolConstants(12, flags, 2);
    state_.SetPsConstants(98, vectors + 4, 1);
    state_.SetPsBoolConstants(3, flags + 1, 1);
    // The colour is split into bytes and divided by 255: 0x33, 0x66 and 0x99 become 0.2, 0.4 and
    // 0.6, and alpha 0xFF becomes 1. Depth and stencil follow the colour.
    state_.Clear(7, 0xFF336699u, 1.0f, 0);
    // With w given as 4 the word is 4 << 16 | 2 << 8 | 3 = 0x00040203.
    state_.SetSamplerAddressUVW(3, 3, 2, 4);
    state_.SetSamplerBorderColor(3, 0xFF00FF00u);
    state_.SetClipPlaneEnable(1);
    state_.SetClipPlane(0, plane);
    state_.SetDepthBias(0.5f, 2.0f);
    state_.SetAlphaToCoverage(1);
    state_.RestoreDefaultTargets();
    state_.DrawPrimitive(5, 2);
    // The recorded operands put the 12 primitives ahead of the 24 vertices, the reverse of the
    // call.
    state_.DrawIndexedPrimitive(4, 24, 12);
    EXPECT_EQ(Commands(),
              (Lines{"VsFloat 20 2: 1 2 3 4 5 6 7 8", "VsFloat 8 1: 1 2 3 4", "VsBool 12 2: 1 0",
                     "PsFloat 98 1: 5 6 7 8", "PsBool 3 1: 0",
                     "Clear 7 0.2 0.4 0.6 1 1 0", "SamplerAddress 3 0x00040203",
                     "SamplerParam 3 0xFF00FF00", "ClipPlaneEnable 1", "ClipPlane 0 0 1 0 -2.5",
                     "DepthBias 0.5 2", "AlphaToCoverage 1", "RestoreDefaultTargets",
                     "DrawPrimitive 5 2 0", "DrawIndexedPrimitive 4 12 0 24 0"}));
}

TEST(EmRenderStateCopyTest, AViewCopyTakesTheCachedStatesButKeepsItsWriter) {
    Afx::CommandArena arena;
    ASSERT_EQ(arena.Init(1024, 8), 0);
    // The source has no arena. Its setters still update the cached values, which is all the copy
    // needs.
    EmRenderState source;
    source.SetDepthState(0, 0);
    source.SetStencilFunc(1, 2, 3, 4);
    source.SetViewport(1, 2, 3, 4, 0.25f, 0.5f);
    source.SetPassGroup(0, 17);
    source.SetTextureFilterOverride(1);
    source.SetSortKeyParts(2, 3, 4, 5);
    source.PushSortKey();
    EmRenderState copy;
    // Attached before the copy, so that a copy which also took the source's writer would lose this
    // arena and fail the next check.
    copy.AttachArena(&arena);
    copy.CopyStatesFrom(source);
    EXPECT_EQ(copy.GetWriter()->GetArena(), &arena);
    uint32_t z = 9;
    // The getters accept null for outputs the caller does not want.
    copy.GetDepthState(&z, nullptr);
    EXPECT_EQ(z, 0u);
    uint32_t ref = 0;
    copy.GetStencilFunc(&ref, nullptr, nullptr, nullptr);
    EXPECT_EQ(ref, 1u);
    EXPECT_EQ(copy.GetViewport().maxZ, 0.5f);
    EXPECT_EQ(copy.GetPassGroup(0), 17u);
    EXPECT_EQ(copy.GetTextureFilterOverride(), 1);
    EXPECT_EQ(copy.GetSortKeyParts().order, 5u);
    // Clearing the order first means that the 5 read afterwards can come only from the copied key
    // stack, not from the copied parts.
    copy.SetSortOrder(0);
    copy.PopSortKey();
    EXPECT_EQ(copy.GetSortKeyParts().order, 5u);  // the stack came along
    copy.AttachArena(nullptr);
}

}  // namespace
}  // namespace Prelk::Eva
