// The sample effects of the game's data (data-src/vfx/*.eme.txt): each compiles, passes the
// load check and plays with a fixed seed; the draws of its 30th frame are compared with the
// vertices recorded when the effects were made, and every node and particle goes back to the
// pools once the effect is stopped and has run out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_test_support.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "shim/d3d9/d3d9_call_log.h"

namespace Prelk::Eva {
namespace {

struct Golden {
    const char* name;
    uint32_t draws;
    uint32_t triangles;
    uint32_t stride;
    float x, y, z;
    uint32_t color;
    uint32_t vertexHash;  // FNV-1a of every vertex byte of every draw, in draw order
};

// Frame 30 of each effect with seed 1234 at the origin, identity camera: the number of draws,
// their triangles, the first draw's stride, its first vertex and a hash of every vertex drawn.
constexpr Golden kGolden[] = {
#include "render/assets/em_effect_samples_golden.inc"
};

class EffectSamplesTest : public Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        View()->SetScreenSize(1280, 720);
        State()->BeginFrame();
        EmShaderGlobals* g = View()->GetShaderGlobals();
        g->SetWorld(Testing::IdentityMatrix());
        g->SetView(Testing::IdentityMatrix());
        g->SetProjection(Testing::IdentityMatrix());
    }
    void TearDown() override {
        graphics_.FreeMergedArena();
        EmVertexFormatTable::GetInstance()->Release();
        PlayedFrameTest::TearDown();
    }
    std::vector<D3D9::CallRecord> PlayDraws() {
        State()->EndCommandList();
        EXPECT_TRUE(graphics_.MergeArenas({System()->GetCommandArena()}));
        D3D9::Device* raw = Device().GetD3DDevice();
        raw->Log().Clear();
        graphics_.ExecuteFrame(true);
        std::vector<D3D9::CallRecord> draws;
        for (const D3D9::CallRecord& r : raw->Log().Records())
            if (r.call == D3D9::Call::DrawPrimitiveUP) draws.push_back(r);
        State()->BeginFrame();
        return draws;
    }
};

TEST_F(EffectSamplesTest, SampleEffectsDrawTheirRecordedVertices) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    for (const Golden& g : kGolden) {
        const std::string path = std::string(root) + "/data-src/vfx/" + g.name + ".eme.txt";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        Testing::PlayingEffect e(text, 1234);
        ASSERT_EQ(EmeValidate(e.data.data(), e.data.size()), EmeCheck::kOk) << g.name;
        ASSERT_EQ(e.initResult, 1) << g.name;
        e.instance.SetPosition({0.0f, 0.0f, 5.0f, 1.0f});
        std::vector<D3D9::CallRecord> draws;
        for (int frame = 1; frame <= 30; ++frame) {
            e.Update();
            e.instance.Draw(View(), false, nullptr, EmEffectDrawSettings{});
            draws = PlayDraws();
        }
        uint32_t triangles = 0;
        for (const D3D9::CallRecord& d : draws) triangles += d.args[1];
        ASSERT_FALSE(draws.empty()) << g.name;
        float first[3];
        uint32_t color;
        const uint32_t stride = draws[0].args[2];
        std::memcpy(first, draws[0].data.data(), 12);
        // The colour follows the position, or the normal in the lit layouts.
        std::memcpy(&color, draws[0].data.data() + (stride == 28 || stride == 36 ? 6 : 3), 4);
        uint32_t hash = 2166136261u;
        for (const D3D9::CallRecord& d : draws) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(d.data.data());
            for (size_t i = 0; i < d.data.size() * sizeof(uint32_t); ++i)
                hash = (hash ^ bytes[i]) * 16777619u;
        }
        // What this run drew, as a line of the golden table.
        char line[192];
        std::snprintf(line, sizeof line,
                      "{\"%s\", %zu, %u, %u, %.6ff, %.6ff, %.6ff, 0x%08Xu, 0x%08Xu},", g.name,
                      draws.size(), triangles, stride, first[0], first[1], first[2], color, hash);
        SCOPED_TRACE(line);
        EXPECT_EQ(draws.size(), g.draws) << g.name;
        EXPECT_EQ(triangles, g.triangles) << g.name;
        EXPECT_EQ(stride, g.stride) << g.name;
        EXPECT_NEAR(first[0], g.x, 1e-4f) << g.name;
        EXPECT_NEAR(first[1], g.y, 1e-4f) << g.name;
        EXPECT_NEAR(first[2], g.z, 1e-4f) << g.name;
        EXPECT_EQ(color, g.color) << g.name;
        EXPECT_EQ(hash, g.vertexHash) << g.name;
        // Stopped, every effect runs out and gives back what it took.
        e.instance.Stop();
        for (int frame = 0; frame < 600 && !e.instance.IsFinished(); ++frame) e.Update();
        EXPECT_TRUE(e.instance.IsFinished()) << g.name;
        EXPECT_EQ(e.NodesUsed(), 0u) << g.name;
        EXPECT_EQ(e.ParticlesUsed(), 0u) << g.name;
    }
}

}  // namespace
}  // namespace Prelk::Eva
