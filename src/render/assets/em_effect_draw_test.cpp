// Particle drawing, read back from the graphics device stand-in's call log: quad vertices per
// kind and layout, depth offsets, blend words, sampler set-up, lit normals, the filtered draw's
// outlines, shrink and colours, emitter shapes, blocks split past one inline block, and a
// snapshot that draws the same frames again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "shim/d3d9/d3d9_call_log.h"

namespace Prelk::Eva {
namespace {

using Testing::PlayingEffect;
using Testing::Quad;

// Plays short effect scripts for a few frames, records their drawing into the command arena and
// checks what comes out. The fixture owns the cycle: Draw records commands, Decoded reads them as
// text while they are still in the arena, and PlayDraws replays them on the device and returns the
// logged user-pointer draws, then begins a new frame. Expected values are either worked out by
// hand for a camera at the origin or taken from BuildQuad. The view and the shader tables are
// shared with other tests, so what a test changes there has to be put back.
struct VertexA {
    float x, y, z;
    uint32_t color;
};
// Nine 32-bit words, 36 bytes, the stride that the lit textured draw reports in args[2]. The
// member order is the order in the stream, because Vertices copies raw bytes into this type.
struct VertexG {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};

// Sets up the shader tables and an identity camera for each test and holds the helpers that
// record, decode and replay a frame.
class EffectDrawTest : public Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        EmVertexShaderTable::GetInstance()->Initialize();
        EmPixelShaderTable::GetInstance()->Initialize();
        EmShaderTable::GetInstance()->Initialize();
        View()->SetScreenSize(1280, 720);
        State()->BeginFrame();
        EmShaderGlobals* g = View()->GetShaderGlobals();
        // With identity matrices the camera stands at the world origin and its axes are the
        // world's, so tests can write expected corners as plain world coordinates.
        g->SetWorld(Testing::IdentityMatrix());
        g->SetView(Testing::IdentityMatrix());
        g->SetProjection(Testing::IdentityMatrix());
    }
    void TearDown() override {
        graphics_.FreeMergedArena();
        // Tests point this at lists they own, one of them a local variable that is gone by now.
        // The view lives on, so the pointer must not stay behind.
        View()->overrideTextureList = nullptr;
        // The program table goes before the vertex and pixel shader tables, as it was set up after
        // them; the vertex formats, set up first, go last.
        EmShaderTable::GetInstance()->Release();
        EmVertexShaderTable::GetInstance()->Release();
        EmPixelShaderTable::GetInstance()->Release();
        EmVertexFormatTable::GetInstance()->Release();
        PlayedFrameTest::TearDown();
    }

    // Only records. Nothing shows in the device's log until PlayDraws, so two calls in a row would
    // end up in the same played frame.
    void Draw(PlayingEffect& e, const EmEffectDrawSettings& settings = {}) {
        e.instance.Draw(View(), false, nullptr, settings);
    }
    // One node under a camera of the test's own.
    void Draw(EmEffectNode& node, EmEffectDrawContext& context) { node.Draw(context); }
    // Reads the arena as it stands: call it after drawing and before PlayDraws, which merges the
    // arena away and begins a new frame.
    std::vector<std::string> Decoded() {
        return Testing::DecodeArena(*System()->GetCommandArena());
    }
    // The user-pointer draws of the played frame.
    std::vector<D3D9::CallRecord> PlayDraws() {
        // The list has to be ended before its arena is merged, and merged before the frame is
        // executed.
        State()->EndCommandList();
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this function returns a vector.
        EXPECT_TRUE(graphics_.MergeArenas({System()->GetCommandArena()}));
        D3D9::Device* raw = Device().GetD3DDevice();
        // Cleared right before the replay, so the records below come from this frame and not from
        // set-up or an earlier case.
        raw->Log().Clear();
        graphics_.ExecuteFrame(true);
        std::vector<D3D9::CallRecord> draws;
        for (const D3D9::CallRecord& r : raw->Log().Records())
            if (r.call == D3D9::Call::DrawPrimitiveUP) draws.push_back(r);
        // Leaves a list open for recording, so that a test can draw and play again in a loop.
        State()->BeginFrame();
        return draws;
    }
    // Vertex must match the draw's stride in args[2]; the conversion is by size alone. The log
    // keeps the data as 32-bit words, hence the factor 4: 24 words read as VertexA are 96 / 16 = 6
    // vertices, one quad.
    template <typename Vertex>
    static std::vector<Vertex> Vertices(const D3D9::CallRecord& r) {
        std::vector<Vertex> out(r.data.size() * 4 / sizeof(Vertex));
        std::memcpy(out.data(), r.data.data(), out.size() * sizeof(Vertex));
        return out;
    }
};

TEST_F(EffectDrawTest, TenTexturedParticlesMakeOneListOfTwentyTriangles) {
    PlayingEffect e(
        "effect\nnode sphere\n lifetime -1\n rate 10\n maximum 10\n"
        " node billboard\n flags textured\n" +
        Quad() + " end\nend\n");
    e.Update(3);
    // The rate and the maximum are both 10, so the count stays at 10 over the three updates and
    // the sizes below are exact.
    ASSERT_EQ(e.instance.CountParticles(), 10u);
    Draw(e);
    const std::vector<D3D9::CallRecord> draws = PlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], 4u);   // triangle list
    EXPECT_EQ(draws[0].args[1], 20u);  // triangles
    EXPECT_EQ(draws[0].args[2], 24u);  // stride
    // 10 particles of 6 vertices of 24 bytes: three position floats, a colour word and two texture
    // coordinates.
    EXPECT_EQ(draws[0].data.size() * 4, 1440u);
}

// An effect drawn without a material set (the sample stage's smoke) draws its particles with the
// built-in program of their vertices and uploads the matrices that program reads, whatever
// program the draws before it left in force: plain quads take the colour program, textured ones
// with a texture list the texture-and-colour program, textured ones without a list the colour
// program. Left to the program in force, the smoke drew as opaque black blocks.
TEST_F(EffectDrawTest, WithoutAMaterialSetParticlesDrawWithTheProgramOfTheirVertices) {
    const uint32_t flags = View()->viewFlags;  // the view outlives the test
    EmTextureList* list = EmTextureList::Create(nullptr, -1);
    ASSERT_NE(list, nullptr);
    const struct {
        const char* flags;
        bool withList;
        int32_t program;
    } cases[] = {
        {"", false, kEmPublicPrograms[1]},
        {" flags textured\n", true, kEmPublicPrograms[3]},
        {" flags textured\n", false, kEmPublicPrograms[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + (c.withList ? " with a texture list" : ""));
        PlayingEffect e("effect\nnode sphere\n lifetime -1\n rate 10\n maximum 10\n"
                        " node billboard\n" + std::string(c.flags) + Quad() + " end\nend\n");
        e.Update(3);
        ASSERT_GT(e.instance.CountParticles(), 0u);
        View()->overrideTextureList = c.withList ? list : nullptr;
        // The list pointer and the view flag are switched together, so a case without a list has
        // neither of them left from the case before.
        if (c.withList) View()->viewFlags |= kEmViewTextureOverride;
        else View()->viewFlags &= ~kEmViewTextureOverride;
        // Another program in force before the effect draws.
        EmShaderTable::GetInstance()->Apply(View(), 6);
        Draw(e);
        const std::vector<std::string> lines = Decoded();
        const Afx::CommandArena& arena = *System()->GetCommandArena();
        const void* pixel = nullptr;
        bool matrix = false, drawn = false;
        // Walks the commands up to the first draw, keeping the last pixel shader set and whether
        // the matrices were uploaded after it. Stopping at the draw keeps state set for later
        // commands out of the result.
        for (const std::string& line : lines) {
            unsigned object = 0;
            if (std::sscanf(line.c_str(), "PixelShaderResource %u", &object) == 1 ||
                std::sscanf(line.c_str(), "PixelShader %u", &object) == 1) {
                pixel = arena.GetObject(object);
                // A new program voids an upload made before it, so matrices sent for the program
                // applied earlier do not count.
                matrix = false;
            }
            matrix = matrix || line.rfind("VsFloat 0 4:", 0) == 0;
            if (line.rfind("DrawPrimitiveUP", 0) == 0) {
                drawn = true;
                break;
            }
        }
        // Played for its side effect: it empties the recorded frame, so the next case decodes its
        // own commands alone. It runs before the assertion, which may leave the test.
        PlayDraws();
        ASSERT_TRUE(drawn);
        EXPECT_EQ(pixel, EmShaderTable::GetInstance()->GetProgram(c.program)->pixelShaderObject);
        EXPECT_TRUE(matrix) << "the program's matrices were not uploaded after it";
    }
    View()->viewFlags = flags;
    // The last case set the view's list pointer to null, so the view no longer refers to the list
    // when it is destroyed.
    list->Destroy();
}

TEST_F(EffectDrawTest, QuadCornersAndDepthOffsets) {
    const struct {
        const char* fields;
        float z;
    } cases[] = {
        {" depth-offset 0\n", 10.0f}, {" depth-offset -2\n", 8.0f}, {" depth-offset 3\n", 13.0f}};
    // The offset moves the quad along the line from the camera to the particle. The particle is on
    // the z axis, so only z changes: 10 - 2 = 8 is nearer and 10 + 3 = 13 is farther, while x and
    // y keep the full corner values.
    for (const auto& c : cases) {
        PlayingEffect e(std::string("effect\nnode billboard\n position 0 0 10 1\n lifetime 100\n"
                                    " size 1 0\n width 1 1\n height 2 2\n"
                                    " color 0xFF102030 0xFF102030\n") +
                        c.fields + "end\n");
        e.Update(2);
        Draw(e);
        const std::vector<D3D9::CallRecord> draws = PlayDraws();
        ASSERT_EQ(draws.size(), 1u) << c.fields;
        EXPECT_EQ(draws[0].args[2], 16u);
        const std::vector<VertexA> v = Vertices<VertexA>(draws[0]);
        ASSERT_EQ(v.size(), 6u);
        // Corners 0, 1, 2, 2, 1, 3 of a quad 2 wide and 4 high.
        const float want[6][2] = {{-1, 2}, {1, 2}, {-1, -2}, {-1, -2}, {1, 2}, {1, -2}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << c.fields << i;
            EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << c.fields << i;
            EXPECT_FLOAT_EQ(v[i].z, c.z) << c.fields << i;
            EXPECT_EQ(v[i].color, 0xFF102030u);
        }
    }
}

TEST_F(EffectDrawTest, StretchedQuadsRunAlongTheirMotionWithNearAndFarColours) {
    PlayingEffect e(
        "effect\nnode sphere\n lifetime -1\n rate 1\n maximum 1\n"
        " node cone\n  lifetime -1\n rate 1\n maximum 1\n angle 0\n speed 60 0\n"
        "  node stretched\n   position 0 0 5 1\n lifetime 100\n length 2 2\n"
        "   width 0.5 0.5\n height 1 1\n near-color 0xFF0000FF 0xFF0000FF\n"
        "   far-color 0xFFFF0000 0xFFFF0000\n  end\n end\nend\n");
    e.Update(6);
    Draw(e);
    const std::vector<D3D9::CallRecord> draws = PlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    // In the order 0, 1, 2, 2, 1, 3, v[0] and v[1] are the far corners, v[2] is corner 2 and v[5]
    // corner 3, the near ones. This kind takes width as the near half-width and height as the far
    // one: 0.5 gives an edge 1 long, 1 gives an edge 2 long. Differences are compared because the
    // particle itself moves, and absolute ones because the side of corner 0 is not fixed here.
    const std::vector<VertexA> v = Vertices<VertexA>(draws[0]);
    ASSERT_EQ(v.size(), 6u);
    // Far corners 0 and 1 two units up the motion (y), near ones at the particle.
    EXPECT_NEAR(v[0].y - v[2].y, 2.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(v[1].x - v[0].x), 2.0f, 1e-4f);  // far width 1 each side
    EXPECT_NEAR(std::fabs(v[5].x - v[2].x), 1.0f, 1e-4f);  // near width 0.5 each side
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    EXPECT_EQ(v[2].color, 0xFF0000FFu);
}

TEST_F(EffectDrawTest, BlendWordsFollowThePresetAndTheLowResolutionFlags) {
    // Drawing at low resolution changes only the upper 16 bits, 0x0625 to 0x0621 for preset 50,
    // and leaves preset 674 as it is. An unlisted preset such as 7 and a node without the blend
    // flag both end in kEmBlendOff.
    const struct {
        const char* flags;
        int32_t preset;
        bool lowRez;
        uint32_t word;
    } cases[] = {
        {"blend", 50, false, 0x06250625u},  {"blend", 50, true, 0x06210625u},
        {"blend", 162, false, 0x02250225u}, {"blend", 162, true, 0x02210225u},
        {"blend", 674, false, 0x02650265u}, {"blend", 674, true, 0x02650265u},
        {"blend", 7, false, kEmBlendOff},   {"", 50, false, kEmBlendOff},
    };
    for (const auto& c : cases) {
        PlayingEffect e(std::string("effect\nnode billboard\n flags ") + c.flags + " depth-test\n" +
                        Quad() + " blend " + std::to_string(c.preset) + "\nend\n");
        // The cast is unchecked; it holds because the script's top node is a billboard, which is a
        // particle node.
        auto* node = static_cast<EmEffectParticles*>(e.Top());
        // A value none of the cases expects, so a set-up that left the blend word alone would
        // fail, the cases that turn blending off included.
        State()->SetBlendState(0, 0x12345678u);
        node->SetupDraw(View(), c.lowRez);
        EXPECT_EQ(State()->GetBlendState(0), c.word) << c.flags << c.preset << c.lowRez;
        uint32_t test = 0, write = 0;
        State()->GetDepthState(&test, &write);
        EXPECT_EQ(test, 1u);
        EXPECT_EQ(write, 1u);
    }
}

TEST_F(EffectDrawTest, SamplerCodesOutsideTheTableEndTheSamplerSetUp) {
    EmTextureList textures;
    View()->overrideTextureList = &textures;
    // Samplers are handled in script order and the first bad code stops the rest. In the second
    // case address code 3 on sampler 0 also keeps the valid sampler 1 from being set, giving 0; in
    // the third, sampler 0 is already set when filter code 9 is met, giving 1.
    const struct {
        const char* sampler;
        int addresses;
    } cases[] = {{"sampler 0 linear point wrap clamp\n sampler 5 point point mirror wrap", 2},
                 {"sampler 0 linear point 3 clamp\n sampler 1 point point wrap wrap", 0},
                 {"sampler 0 linear linear wrap wrap\n sampler 1 point 9 wrap wrap", 1}};
    for (const auto& c : cases) {
        PlayingEffect e(std::string("effect\nnode billboard\n flags textured\n") + Quad() + " " +
                        c.sampler + "\nend\n");
        // Starts the case on a fresh frame, so that the count below sees just this set-up's
        // commands.
        State()->BeginFrame();
        static_cast<EmEffectParticles*>(e.Top())->SetupDraw(View(), false);
        int addresses = 0;
        for (const std::string& line : Decoded())
            if (line.rfind("SamplerAddress", 0) == 0) ++addresses;
        EXPECT_EQ(addresses, c.addresses) << c.sampler;
        // The commands are dropped without being played: the arena is merged and the merged copy
        // freed, with no ExecuteFrame between.
        graphics_.MergeArenas({System()->GetCommandArena()});
        graphics_.FreeMergedArena();
    }
}

TEST_F(EffectDrawTest, LitLayoutsBendTheirNormalsTowardTheCamera) {
    for (float bend : {0.0f, 1.0f}) {
        PlayingEffect e("effect\nflags lit\nnode billboard\n flags textured\n position 0 0 10 1\n" +
                        Quad() + " bend " + std::to_string(bend) + "\nend\n");
        e.Update(2);
        Draw(e);
        const std::vector<D3D9::CallRecord> draws = PlayDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[2], 36u);  // 'G'
        const std::vector<VertexG> v = Vertices<VertexG>(draws[0]);
        // Corner 0 lies up and left of the centre.
        const float s = 1.0f / std::sqrt(2.0f);
        // Without bend the normal faces straight back to the camera, along -z. With bend 1 the
        // unit direction from the centre to the corner is added before normalising: (-0.707,
        // 0.707, -1) has length 1.414, which gives (-0.5, 0.5, -0.707).
        const EmVector4 want =
            bend == 0.0f ? EmVector4{0, 0, -1, 0} : EmFx::Normalize3({-s, s, -1.0f, 0.0f});
        EXPECT_NEAR(v[0].nx, want.x, 1e-5f) << bend;
        EXPECT_NEAR(v[0].ny, want.y, 1e-5f) << bend;
        EXPECT_NEAR(v[0].nz, want.z, 1e-5f) << bend;
        // v[0] is corner 0 at the start of the texture and v[5] is corner 3 at its far end in both
        // directions.
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[5].u, 1.0f);
        EXPECT_EQ(v[5].v, 1.0f);
    }
}

TEST_F(EffectDrawTest, TheFilteredDrawOutlinesShrinksAndRecolours) {
    const std::string text = "effect\nnode billboard\n position 0 0 10 1\n" + Quad() + "end\n";
    EmEffectDrawSettings s;
    s.flags = EmDrawSetting::kFiltered | EmDrawSetting::kParticles | EmDrawSetting::kOutlines |
              EmDrawSetting::kShrink | EmDrawSetting::kOverride;
    s.shrink = 0.5f;
    s.overrideColor = 0xFF00FF00u;
    PlayingEffect e(text);
    e.Update(2);
    e.instance.Draw(View(), false, nullptr, s);
    bool outlineList = false;
    for (const std::string& line : Decoded()) {
        if (line.rfind("key 3 ", 0) == 0 && line.find(" 11 0") != std::string::npos)
            outlineList = true;
    }
    EXPECT_TRUE(outlineList);
    const std::vector<D3D9::CallRecord> draws = PlayDraws();
    ASSERT_EQ(draws.size(), 2u);
    // The quads and their outlines may be played in either order, so each is found by its
    // primitive type: 4 is a triangle list, 2 a line list.
    const D3D9::CallRecord* quads = draws[0].args[0] == 4 ? &draws[0] : &draws[1];
    const D3D9::CallRecord* lines = draws[0].args[0] == 2 ? &draws[0] : &draws[1];
    const std::vector<VertexA> q = Vertices<VertexA>(*quads);
    EXPECT_FLOAT_EQ(q[0].x, -0.5f);  // pulled halfway to the centre
    EXPECT_FLOAT_EQ(q[0].y, 0.5f);
    EXPECT_EQ(q[0].color, 0xFF00FF00u);
    EXPECT_EQ(lines->args[1], 4u);  // four lines per particle
    // Four separate lines take two vertices each, hence 8, in the same 16-byte layout as the plain
    // quads.
    const std::vector<VertexA> l = Vertices<VertexA>(*lines);
    ASSERT_EQ(l.size(), 8u);
    EXPECT_FLOAT_EQ(l[0].x, -1.0f);  // outlines are not shrunk
    EXPECT_EQ(l[0].color, 0xFF00FF00u);
    // The kind mask leaves plain quads out; debug colours without the override.
    EmEffectDrawSettings masked = s;
    // Clears bit 0, the billboard's. The outline flag is still set in this copy, so the empty
    // result shows that the mask removes outlines along with the quads.
    masked.kindMask = ~1u;
    e.instance.Draw(View(), false, nullptr, masked);
    EXPECT_TRUE(PlayDraws().empty());
    EmEffectDrawSettings debug;
    debug.flags =
        EmDrawSetting::kFiltered | EmDrawSetting::kParticles | EmDrawSetting::kDebugColors;
    e.instance.Draw(View(), false, nullptr, debug);
    const std::vector<D3D9::CallRecord> coloured = PlayDraws();
    ASSERT_EQ(coloured.size(), 1u);
    // Plain quads take entry 0 of the debug colours; the script's own colour is replaced even
    // though the override flag is off.
    EXPECT_EQ(Vertices<VertexA>(coloured[0])[0].color, debug.debugColors[0]);
}

TEST_F(EffectDrawTest, EmitterShapesDrawAsLinesOnTheDebugLayer) {
    for (const char* kind : {"sphere", "cone", "rectangle", "ring"}) {
        // No update runs before the draw, so what is drawn is the emitter's shape and no
        // particles.
        PlayingEffect e(std::string("effect\nnode ") + kind + "\n lifetime -1\nend\n");
        EmEffectDrawSettings s;
        s.flags = EmDrawSetting::kFiltered | EmDrawSetting::kShapes | EmDrawSetting::kDebugColors;
        e.instance.Draw(View(), false, nullptr, s);
        const std::vector<D3D9::CallRecord> draws = PlayDraws();
        // Checked first, because the loop below would pass on an empty list without testing
        // anything.
        ASSERT_FALSE(draws.empty()) << kind;
        for (const D3D9::CallRecord& d : draws) {
            EXPECT_NE(d.args[0], 4u) << kind;  // lines only
            // Emitter colours begin at entry 5 and follow the kind codes from kEmeSphere on, so a
            // sphere uses debugColors[5]. The kind is read from the effect's bytes, where the
            // first node comes right after the header.
            EXPECT_EQ(Vertices<VertexA>(d)[0].color,
                      s.debugColors[5 + (EmeKind(reinterpret_cast<const uint8_t*>(e.data.data()) +
                                                 kEmeHeaderSize) -
                                         kEmeSphere)])
                << kind;
        }
        // Without the shapes bit nothing is drawn.
        s.flags &= ~EmDrawSetting::kShapes;
        e.instance.Draw(View(), false, nullptr, s);
        EXPECT_TRUE(PlayDraws().empty()) << kind;
    }
}

// A node's vertices beyond one inline block go out in several draws, each block as full as the
// block's size field allows once its start is aligned.
TEST_F(EffectDrawTest, ANodeBeyondOneInlineBlockDrawsInSeveral) {
    // Chosen to need more than one block but no more than two: 1300 x 6 x 36 = 280800 bytes and
    // 1900 x 6 x 24 = 273600 bytes.
    const struct {
        const char* flags;
        uint32_t particles, stride;
    } cases[] = {{"flags lit\n", 1300, 36}, {"", 1900, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stride);
        const std::string count = std::to_string(c.particles);
        PlayingEffect e(std::string("effect\n") + c.flags + "node sphere\n lifetime -1\n rate " +
                            count + "\n maximum " + count + "\n node billboard\n flags textured\n" +
                            Quad() + " end\nend\n",
                        1, 64, 2048);
        e.Update(3);
        ASSERT_EQ(e.instance.CountParticles(), c.particles);
        // Each start of the stream within a cache line, so that one block takes the most padding.
        for (uint32_t words = 0; words < 16; ++words) {
            SCOPED_TRACE(words);
            // Shifts the start of the vertex data by 0 to 60 bytes, one word at a time. The first
            // round asks for 0 bytes and still has to get a pointer.
            ASSERT_NE(State()->AllocCommandData(words * 4, 4), nullptr);
            Draw(e);
            const std::vector<D3D9::CallRecord> draws = PlayDraws();
            ASSERT_EQ(draws.size(), 2u);
            // Two triangles per particle over both draws together, so none is lost or drawn twice
            // where the data is split.
            EXPECT_EQ(draws[0].args[1] + draws[1].args[1], 2 * c.particles);
            EXPECT_EQ(draws[0].args[2], c.stride);
        }
    }
}

TEST_F(EffectDrawTest, ARestoredSnapshotDrawsTheSameFramesAgain) {
    PlayingEffect e(
        "effect\nnode cone\n lifetime -1\n rate 0.7\n maximum 40\n angle 30\n"
        " speed 2 1\n node rotating\n" +
            Quad("45") + " turn 0 3 2\n  node billboard\n" + Quad("10") +
            "  end\n end\n"
            " node jitter\n vector 1 1 1\n strength 3\n end\nend\n",
        99);
    e.Update(20);
    std::vector<uint8_t> saved(e.instance.GetStateSize());
    uint8_t* out = saved.data();
    e.instance.SaveState(out);
    // SaveState advances the pointer it is given, so this checks that it wrote exactly
    // GetStateSize bytes; RestoreState is held to the same size below.
    ASSERT_EQ(out, saved.data() + saved.size());
    std::vector<std::vector<uint32_t>> first, second;
    // The first pass goes on from the live state and the second from the restored one. Both start
    // at the same moment, after 20 updates, so any state that the snapshot left out would show as
    // a difference in the vertex words.
    for (std::vector<std::vector<uint32_t>>* pass : {&first, &second}) {
        for (int f = 0; f < 60; ++f) {
            e.Update();
            Draw(e);
            for (const D3D9::CallRecord& d : PlayDraws()) pass->push_back(d.data);
        }
        const uint8_t* in = saved.data();
        e.instance.RestoreState(in);
        ASSERT_EQ(in, saved.data() + saved.size());
    }
    // Two empty or nearly empty recordings would also be equal; more than one draw per frame on
    // average shows that there was something to compare.
    ASSERT_GT(first.size(), 60u);
    EXPECT_EQ(first, second);
}

// The plain draw of camera-facing quads writes its vertices four or eight floats at a time (two
// particles side by side where it can); every vertex must be, bit for bit, the corner BuildQuad
// gives for its particle under the same camera, heading and depth offset, including particles at
// the camera (no direction to offset along), with negative zeros, far enough for the squared
// distance to overflow, and at infinity.
TEST_F(EffectDrawTest, PlainQuadVerticesAreTheCornersBuildQuadGives) {
    // Covers both layouts, with the depth offset and the heading speed at zero and not, and an
    // offset of negative zero.
    const struct {
        const char* kind;
        bool textured;
        const char* depth;
        float headingSpeed;
    } cases[] = {
        {"billboard", true, "0", 0.0f},     {"billboard", false, "0", 0.5f},
        {"billboard", true, "-0.75", 0.5f}, {"rotating", true, "0", 0.25f},
        {"rotating", false, "1.5", 0.0f},   {"billboard", false, "-0", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.textured ? " textured" : "") + " depth " + c.depth);
        PlayingEffect e(std::string("effect\nnode sphere\n lifetime -1\n rate 24\n maximum 24\n"
                                    " size 0.5 2\n speed 1 3\n node ") +
                        c.kind + "\n flags" + (c.textured ? " textured" : "") +
                        " random-flip-u\n lifetime 1000\n size 0.5 1\n width 0.2 0.6\n"
                        " height 0.3 0.1\n color 0xFF204080 0x10FFC000\n depth-offset " +
                        c.depth + "\n" + (std::string(c.kind) == "rotating" ? " turn 0 6 2\n" : "") +
                        " end\nend\n");
        e.Update(4);
        auto* node = static_cast<EmEffectParticles*>(e.Top()->children.head);
        ASSERT_NE(node, nullptr);
        // Required before the edits below, which follow the list as far as its fifth particle.
        ASSERT_EQ(node->live.count, 24u);
        // A particle at the camera, one with negative zeros and one very far away.
        EmEffectDrawContext context;
        context.view = View();
        const EmMatrix turn = EmFx::FromQuaternion(0.2f, -0.4f, 0.1f, 0.9f);
        // The last row of this matrix is the camera's position. The first particle is put at the
        // same point, (1, -2, -5), which makes its direction from the camera zero.
        context.invWv = turn;
        context.invWv.m[3][0] = 1.0f;
        context.invWv.m[3][1] = -2.0f;
        context.invWv.m[3][2] = -5.0f;
        context.heading = {0.6f, -0.3f, 0.2f, 0.0f};
        context.headingSpeed = c.headingSpeed;
        EmEffectParticle* p = node->live.head;
        p->position = {1.0f, -2.0f, -5.0f, 1.0f};
        p->next->position = {-0.0f, -0.0f, 0.0f, 1.0f};
        // 3e19 squared is 9e38, above the largest float of about 3.4e38, so the squared distance
        // overflows although the position is finite.
        p->next->next->position = {3e19f, -2e19f, 1e19f, 1.0f};
        // This is the fifth particle; the fourth keeps its simulated position, so an ordinary
        // particle stands between the two extreme ones.
        p->next->next->next->next->position = {std::numeric_limits<float>::infinity(), 1.0f,
                                               2.0f, 1.0f};
        Draw(*node, context);
        const std::vector<D3D9::CallRecord> draws = PlayDraws();
        ASSERT_EQ(draws.size(), 1u);
        const uint32_t floats = c.textured ? 6 : 4;
        ASSERT_EQ(draws[0].data.size(), 24u * 6 * floats);
        const uint32_t* words = draws[0].data.data();
        uint32_t index = 0;
        // The vertices are expected in the order of the live list, six per particle, so index
        // finds a particle's place in the stream.
        for (const EmEffectParticle* q = node->live.head; q != nullptr; q = q->next, ++index) {
            EmVector4 corners[4];
            uint32_t colors[4];
            node->BuildQuad(corners, colors, nullptr, context, *q);
            static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
            for (int v = 0; v < 6; ++v) {
                // Bit 0 of the corner number picks the right side and bit 1 the lower one: corner
                // 1 takes rect[2] and rect[1], corner 3 takes rect[2] and rect[3].
                const int k = kOrder[v];
                const float u = (k & 1) != 0 ? q->rect[2] : q->rect[0];
                const float w = (k & 2) != 0 ? q->rect[3] : q->rect[1];
                // Compared as words, not floats: a float comparison would accept 0 for -0 and
                // would reject two identical NaNs, which the particles at extreme positions may
                // produce.
                uint32_t expected[6];
                std::memcpy(&expected[0], &corners[k].x, 4);
                std::memcpy(&expected[1], &corners[k].y, 4);
                std::memcpy(&expected[2], &corners[k].z, 4);
                expected[3] = colors[k];
                std::memcpy(&expected[4], &u, 4);
                std::memcpy(&expected[5], &w, 4);
                // Words 4 and 5 of expected are left out of the comparison when the layout has no
                // texture coordinates.
                const uint32_t* got = words + (index * 6 + v) * floats;
                for (uint32_t f = 0; f < floats; ++f)
                    ASSERT_EQ(got[f], expected[f])
                        << "particle " << index << " vertex " << v << " word " << f;
            }
        }
    }
}

// The lit layout without textures ('C', format 11): 28-byte vertices of position, the normal
// bent toward the camera and colour, in the corner order 0, 1, 2, 2, 1, 3, for every particle of
// the node in one list of two triangles each.
TEST_F(EffectDrawTest, TheUntexturedLitLayoutDrawsPositionNormalAndColour) {
    for (const char* kind : {"billboard", "rotating", "stretched"}) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        // Stretched nodes take a length and separate near and far colours where the other two
        // kinds take a size and one colour, so the script differs by kind.
        const std::string fields =
            k == "stretched" ? " length 2 1\n near-color 0xFF204080 0x10FFC000\n"
                               " far-color 0xFFFF0000 0xFF00FF00\n"
                             : " size 0.5 1\n color 0xFF204080 0x10FFC000\n";
        PlayingEffect e("effect\nflags lit\nnode sphere\n lifetime -1\n rate 5\n maximum 5\n"
                        " speed 1 3\n node " + k + "\n lifetime 1000\n width 0.2 0.6\n"
                        " height 0.3 0.1\n bend 0.5\n" + fields +
                        (k == "rotating" ? " turn 0 6 2\n" : "") + " end\nend\n");
        e.Update(4);
        auto* node = static_cast<EmEffectParticles*>(e.Top()->children.head);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->live.count, 5u);
        // Three position floats, three normal floats and a colour word make 7 words, or 28 bytes.
        EXPECT_EQ(node->GetStride(), 28u);
        EXPECT_EQ(node->GetVertexFormat(), 11);
        EmEffectDrawContext context;
        context.view = View();
        context.invWv = EmFx::FromQuaternion(0.2f, -0.4f, 0.1f, 0.9f);
        context.invWv.m[3][2] = -5.0f;
        Draw(*node, context);
        const std::vector<D3D9::CallRecord> draws = PlayDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[0], 4u);   // triangle list
        EXPECT_EQ(draws[0].args[1], 10u);  // two per particle
        EXPECT_EQ(draws[0].args[2], 28u);
        constexpr uint32_t kWords = 7;
        // 5 particles x 6 vertices x 7 words = 210 words in the single draw.
        ASSERT_EQ(draws[0].data.size(), 5u * 6 * kWords);
        const uint32_t* words = draws[0].data.data();
        uint32_t index = 0;
        for (const EmEffectParticle* q = node->live.head; q != nullptr; q = q->next, ++index) {
            EmVector4 corners[4], normals[4];
            uint32_t colors[4];
            // Called with the same context as the draw, this time with room for normals, so the
            // stream's normals are checked against BuildQuad's bit for bit.
            node->BuildQuad(corners, colors, normals, context, *q);
            static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
            for (int v = 0; v < 6; ++v) {
                const int k = kOrder[v];
                // The six floats are copied as raw words and the colour follows as the seventh,
                // the order of the 28-byte vertex.
                const float values[6] = {corners[k].x, corners[k].y, corners[k].z,
                                         normals[k].x, normals[k].y, normals[k].z};
                uint32_t expected[kWords];
                std::memcpy(expected, values, sizeof values);
                expected[6] = colors[k];
                const uint32_t* got = words + (index * 6 + v) * kWords;
                for (uint32_t f = 0; f < kWords; ++f)
                    ASSERT_EQ(got[f], expected[f])
                        << "particle " << index << " vertex " << v << " word " << f;
            }
            // The normals are unit length, bent from the quad's plane toward the camera.
            EXPECT_NEAR(std::sqrt(EmFx::Dot3(normals[0], normals[0])), 1.0f, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace Prelk::Eva
