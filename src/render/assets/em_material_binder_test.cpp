// The matrix and view-wide binders: light products kept behind their dirty bits, the stereo
// register of the projection map, the three-register matrices and the object-space eye; and the
// register and value of every material constant for one fixed view.
#include "render/assets/em_material_binder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/assets/em_binder_pool.h"
#include "render/assets/em_material_params.h"
#include "render/assets/em_material_test_support.h"
#include "render/core/em_shader_constants.h"

namespace Prelk::Eva {
namespace {

class GlobalBinderTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        State()->SetSortKeyParts(0, 0, 0, 0);
    }
    void TearDown() override {
        for (EmConstantBinder* b : binders_) EmBinderPool::GetInstance()->Destroy(b);
        Device().SetStereoActiveForTesting(false);
        Device().SetStereoConvergenceForTesting(0.0f);
        MaterialTest::TearDown();
    }
    // The lines one binder records.
    std::vector<std::string> Upload(bool matrix, int32_t kind) {
        EmBinderPool* pool = EmBinderPool::GetInstance();
        EmConstantBinder* b =
            matrix ? pool->CreateGlobalMatrixBinder(kind) : pool->CreateGlobalValueBinder(kind);
        EXPECT_NE(b, nullptr);
        if (b == nullptr) return {};
        binders_.push_back(b);
        const std::size_t before = Recorded().size();
        b->Upload(View());
        std::vector<std::string> lines = Recorded();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        return lines;
    }
    static EmMatrix Scale(float s) {
        EmMatrix m;
        m.SetIdentity();
        m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
        return m;
    }

    std::vector<EmConstantBinder*> binders_;
};

constexpr int32_t kWlpPm = 2, kWlpbPm = 3, kWv = 6, kW = 7, kWlpSm = 8;
constexpr int32_t kEyePosPs = 15, kUserFlag2 = 20;

TEST_F(GlobalBinderTest, LightProductsAreKeptUntilTheirCameraChanges) {
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    sg->SetWorld(Scale(1.0f));
    const EmMatrix view = Scale(2.0f), projection = Scale(3.0f);
    sg->SetLightCamera(0, &view, &projection, nullptr);
    EXPECT_NE(sg->matrixDirty & kEmDirtyProjectionMap, 0u);
    std::vector<std::string> up = Upload(true, kWlpPm);
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up[0], "VsFloat 24 4: 6 0 0 0 0 6 0 0 0 0 6 0 0 0 0 1");
    EXPECT_EQ(sg->matrixDirty & kEmDirtyProjectionMap, 0u);
    // A change that bypasses the setter is not seen: the kept product is reused.
    sg->lightCamera[0].view = Scale(5.0f);
    EXPECT_EQ(Upload(true, kWlpbPm)[0], "VsFloat 28 4: 6 0 0 0 0 6 0 0 0 0 6 0 0 0 0 1");
    // The shadow map keeps its own product and bit.
    const EmMatrix shadow = Scale(4.0f), flat = Scale(1.0f);
    sg->SetLightCamera(1, &shadow, &flat, nullptr);
    EXPECT_EQ(sg->matrixDirty & kEmDirtyProjectionMap, 0u);
    EXPECT_EQ(Upload(true, kWlpSm)[0], "VsFloat 16 4: 4 0 0 0 0 4 0 0 0 0 4 0 0 0 0 1");
}

// Every product matrix goes up as the transpose of its factors multiplied in order. Lopsided
// whole-number factors keep the sums exact, so a swapped factor or a missed transpose shows.
TEST_F(GlobalBinderTest, ProductMatricesAreTheTransposedProductsOfTheirFactors) {
    auto lopsided = [](int seed) {
        EmMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.m[r][c] = static_cast<float>((r * 7 + c * 3 + seed) % 5 - 2 + (r == c ? 3 : 0));
        return m;
    };
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    sg->SetWorld(lopsided(1));
    sg->SetView(lopsided(2));
    sg->SetProjection(lopsided(3));
    const EmMatrix lightView[2] = {lopsided(4), lopsided(5)};
    const EmMatrix lightProjection[2] = {lopsided(6), lopsided(7)};
    const EmMatrix bias[2] = {lopsided(8), lopsided(9)};
    for (uint32_t camera = 0; camera < 2; ++camera)
        sg->SetLightCamera(camera, &lightView[camera], &lightProjection[camera], &bias[camera]);
    sg->savedWorld = lopsided(10);
    sg->savedView = lopsided(11);
    sg->savedProjection2 = lopsided(12);
    auto product = [](std::initializer_list<EmMatrix> factors) {
        EmMatrix m;
        m.SetIdentity();
        for (const EmMatrix& f : factors) EmMatrixMultiply(m, m, f);
        return m;
    };
    const struct {
        int32_t kind;
        uint32_t reg;
        EmMatrix expected;
    } cases[] = {
        {1, 4, product({sg->view, sg->projection})},
        {2, 24, product({sg->world, lightView[0], lightProjection[0]})},
        {3, 28, product({sg->world, lightView[0], lightProjection[0], bias[0]})},
        {4, 8, product({sg->savedWorld, sg->savedView, sg->savedProjection2})},
        {8, 16, product({sg->world, lightView[1], lightProjection[1]})},
        {9, 20, product({sg->world, lightView[1], lightProjection[1], bias[1]})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string line = "VsFloat " + std::to_string(c.reg) + " 4:";
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                uint32_t word;
                std::memcpy(&word, &c.expected.m[k][r], 4);
                line += " " + Testing::FloatText(word);
            }
        const std::vector<std::string> up = Upload(true, c.kind);
        ASSERT_FALSE(up.empty());
        EXPECT_EQ(up[0], line);
    }
}

TEST_F(GlobalBinderTest, TheProjectionMapCarriesTheStereoValueInRegister44) {
    struct Case {
        bool active;
        float convergence;
        const char* line;
    };
    for (const Case c : {Case{false, 2.5f, "VsFloat 44 1: 0 0 0 0"},
                         Case{true, 2.5f, "VsFloat 44 1: 2.5 0 0 0"}}) {
        SCOPED_TRACE(c.line);
        Device().SetStereoActiveForTesting(c.active);
        Device().SetStereoConvergenceForTesting(c.convergence);
        const std::vector<std::string> up = Upload(true, kWlpPm);
        ASSERT_EQ(up.size(), 2u);
        EXPECT_EQ(up[1], c.line);
    }
}

// The float registers one binder's recorded lines ("VsFloat start count: ...") write.
std::set<uint32_t> VertexRegisters(const std::vector<std::string>& lines) {
    std::set<uint32_t> out;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string kind;
        uint32_t start = 0, count = 0;
        if (!(words >> kind >> start >> count) || kind != "VsFloat") continue;
        for (uint32_t r = start; r < start + count; ++r) out.insert(r);
    }
    return out;
}

// The float registers each vertex program of a sample program list reads, by file stem: c[N]
// reads N, Transform4(point, N) reads N to N + 3.
std::map<std::string, std::set<uint32_t>> ProgramReads(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::set<uint32_t>> out;
    std::set<uint32_t>* reads = nullptr;
    const std::regex single(R"(\bc\[(\d+)\])"), transform(R"(Transform4\([^,]+,\s*(\d+)\))");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== ", 0) == 0) {
            reads = &out[line.substr(4, line.find('.') - 4)];
            continue;
        }
        if (reads == nullptr || line.rfind("//", 0) == 0) continue;
        for (std::sregex_iterator m(line.begin(), line.end(), single), end; m != end; ++m)
            reads->insert(static_cast<uint32_t>(std::stoul((*m)[1])));
        for (std::sregex_iterator m(line.begin(), line.end(), transform), end; m != end; ++m)
            for (uint32_t r = 0; r < 4; ++r)
                reads->insert(static_cast<uint32_t>(std::stoul((*m)[1])) + r);
    }
    return out;
}

// Each technique of the sample data's list places and shades with the matrices its own "/MtxP"
// names upload: of the registers the matrix uploads own, its vertex program reads only those
// that its technique's uploads write. A technique that names no matrix is a screen quad or
// sprite, whose drawer uploads the screen's transform itself. A program that reads another's
// registers (the light where the engine puts the inverse world, the projector four registers
// off) draws with whatever an earlier draw left there: the fighters' shadow map with the
// screen's transform.
TEST_F(GlobalBinderTest, EverySampleVertexProgramReadsTheMatricesItsTechniqueUploads) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    const std::string dir = std::string(root) + "/data-src/shader/";
    std::map<std::string, std::set<uint32_t>> reads = ProgramReads(dir + "VsUserShader.txt");
    for (auto& [name, r] : ProgramReads(dir + "VsBgShader.txt")) reads[name] = r;
    ASSERT_FALSE(reads.empty());
    std::set<uint32_t> owned;
    for (int32_t kind = 0; kind < 10; ++kind)
        for (uint32_t r : VertexRegisters(Upload(true, kind))) owned.insert(r);
    ASSERT_TRUE(owned.count(0) && owned.count(16) && owned.count(28)) << "no matrix uploaded";
    const std::size_t before = Recorded().size();
    View()->GetShaderGlobals()->UploadScreenProjection();
    std::vector<std::string> screenLines = Recorded();
    screenLines.erase(screenLines.begin(), screenLines.begin() + static_cast<std::ptrdiff_t>(before));
    const std::set<uint32_t> screen = VertexRegisters(screenLines);
    ASSERT_FALSE(screen.empty());
    std::ifstream list(dir + "setting_technique.txt");
    ASSERT_TRUE(list) << dir;
    int checked = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string technique, vs, ps, word;
        words >> technique >> vs >> ps;
        SCOPED_TRACE(technique + " " + vs);
        std::set<uint32_t> written;
        bool matrices = false, named = false;
        while (words >> word) {
            if (word[0] == '/') {
                matrices = word == "/MtxP";
                named = named || matrices;
                continue;
            }
            if (!matrices) continue;
            const int32_t kind = EmShaderConstants::FindGlobalMatrix(word.c_str());
            ASSERT_GE(kind, 0) << word;
            for (uint32_t r : VertexRegisters(Upload(true, kind))) written.insert(r);
        }
        if (!named) written = screen;
        ASSERT_TRUE(reads.count(vs)) << "no such vertex program";
        for (uint32_t r : reads[vs])
            EXPECT_TRUE(!owned.count(r) || written.count(r))
                << "reads c" << r << ", which its technique's matrices do not write";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(GlobalBinderTest, ThreeRegisterMatricesEyeAndUserFlags) {
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    EmMatrix world;
    world.SetIdentity();
    world.m[3][0] = 5.0f;
    sg->SetWorld(world);
    EmMatrix identity;
    identity.SetIdentity();
    sg->SetView(identity);
    sg->userFlags[2] = 7;
    EXPECT_EQ(Upload(true, kWv), std::vector<std::string>{"VsFloat 32 3: 1 0 0 5 0 1 0 0 0 0 1 0"});
    EXPECT_EQ(Upload(true, kW), std::vector<std::string>{"VsFloat 36 3: 1 0 0 5 0 1 0 0 0 0 1 0"});
    EXPECT_EQ(Upload(false, kEyePosPs), std::vector<std::string>{"PsFloat 76 1: -5 0 0 1"});
    EXPECT_EQ(Upload(false, kUserFlag2), std::vector<std::string>{"VsBool 14 1: 7"});
}

// The inverses behind the eye position and the inverse-transpose world follow every change of
// the world, also back to one inverted before.
TEST_F(GlobalBinderTest, InversesFollowTheWorldBackAndForth) {
    constexpr int32_t kWit = 5;
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    EmMatrix identity;
    identity.SetIdentity();
    sg->SetView(identity);
    const struct {
        float x, scale;
        const char* eye;
        const char* wit;
    } steps[] = {
        {5.0f, 1.0f, "PsFloat 76 1: -5 0 0 1", "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 -5 0 0 1"},
        {2.0f, 2.0f, "PsFloat 76 1: -1 0 0 1",
         "VsFloat 12 4: 0.5 0 0 0 0 0.5 0 0 0 0 0.5 0 -1 0 0 1"},
        {5.0f, 1.0f, "PsFloat 76 1: -5 0 0 1", "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 -5 0 0 1"},
    };
    for (const auto& step : steps) {
        EmMatrix world = Scale(step.scale);
        world.m[3][0] = step.x;
        sg->SetWorld(world);
        EXPECT_EQ(Upload(false, kEyePosPs), std::vector<std::string>{step.eye}) << step.x;
        EXPECT_EQ(Upload(true, kWit), std::vector<std::string>{step.wit}) << step.x;
    }
}

// Every material constant, vertex and pixel, bound in one block and uploaded once for a fixed
// view: its register and value. Each parameter holds its own whole-unit value and every view
// value that a kind mixes in differs from the others (each light, both colour sets, the three
// ambient colours, the animated vectors, the brush), so a wrong light, register, component or
// view vector shows. Channel bits 1 and 18 switch colour 1 and scroll layer 2 to the view's
// animated vectors; the brush is on.
TEST_F(GlobalBinderTest, EveryMaterialConstantUploadsItsRegisterAndValueForAFixedView) {
    constexpr int32_t kUnits[kEmParameterCount] = {
        50,   25,    75,  200,  25,   75,   50,   75,    50,   25,    300,   // 0-10
        200,  1600,  -50, 400,  25,   75,   50,   100,                        // 11-18
        25,   50,    -25, 75,   100,  -50,  125,  150,                        // 19-26
        25,   50,    75,  100,  50,   75,   100,  25,                         // 27-34
        75,   100,   25,  50,   100,  25,   50,   75,                         // 35-42
        500,  2000,  250, 4000, 1500, 3000, 750,  1250,                       // 43-50
        -500, 250,   0,   1000, 2500, -1500, 500, -250,                       // 51-58
        1,    0,     1,   1,                                                  // 59-62
        50,   25,    200, 50,   -25,  4,    50,   16,    -50,  125,           // 63-72
        200,  50,    25,  75,   100,  300,  50,   200,                        // 73-80
    };
    // Each kind in the vertex table's order: its name without the stage and what it uploads
    // ("register count: values"), the same for both stages.
    struct Row {
        const char* name;
        std::vector<std::string> uploads;
    };
    const Row rows[32] = {
        {"MatDif0", {"65 1: 0.5 0.5 3 1"}},  // light 0 times the material colour
        {"MatDif1", {"68 1: 2 4 6 1"}},
        {"MatDif2", {"71 1: 2 1 4 1"}},
        {"MatDif3", {"74 1: 1.5 0.5 1 1"}},
        {"MatSpc0", {"66 1: 0.25 0.375 1 1"}},
        {"MatSpc1", {"69 1: 0.5 1.5 2.5 1"}},
        {"MatSpc2", {"72 1: 4 4 4 1"}},
        {"MatSpc3", {"75 1: 3 2 1 1"}},
        {"MatAmbUni", {"59 1: 0.375 0.5 0.5 1"}},
        {"MatAmb", {"61 1: 0.5625 0.625 0 1", "62 1: 0 -1.25 0.5 1", "63 1: 0.9375 1.125 0.5 1"}},
        {"Spc", {"77 1: 2 16 0 0"}},
        {"Rim", {"78 1: -0.5 4 0 0"}},
        {"SSS", {"79 1: 0.5 3 4 1"}},
        {"TexScrl0", {"80 1: 0.25 0.5 0 0"}},
        {"TexScrl1", {"81 1: -0.25 0.75 0 0"}},
        {"TexScrl2", {"82 1: 61 62 63 64"}},  // animated
        {"TexScrl3", {"83 1: 1.25 1.5 0 0"}},
        {"MatCol0", {"84 1: 0.25 0.5 0.75 1"}},
        {"MatCol1", {"85 1: 11 12 13 14"}},  // animated
        {"MatCol2", {"86 1: 0.75 1 0.25 0.5"}},
        {"MatCol3", {"87 1: 1 0.25 0.5 0.75"}},
        {"MatScale0", {"88 1: 0.5 2 0.25 4"}},
        {"MatScale1", {"89 1: 1.5 3 0.75 1.25"}},
        {"MatOffset0", {"90 1: -0.5 0.25 0 1"}},
        {"MatOffset1", {"91 1: 2.5 -1.5 0.5 -0.25"}},
        {"VsFlag", {"8 4: 1 0 1 1"}},
        {"Reflection", {"97 1: 0.5 0.25 2 0"}},
        {"Fade", {"92 1: 0.5 -0.25 0 0"}},
        {"Incd", {"93 1: 4 0.5 16 0"}},
        {"Grad", {"94 1: -0.5 1.25 0 0"}},
        {"GlareCol", {"96 1: 2 0.5 0.25 0.75"}},
        {"Brush", {"98 1: 2 2 0.5 3"}},  // halfway to the brush vector
    };
    constexpr int32_t kVsFlag = 25;

    EmShaderGlobals* sg = View()->GetShaderGlobals();
    // The view outlives the test: what it changes goes back afterwards, even on a failure.
    struct Saved {
        EmShaderGlobals* sg;
        EmVector4 a[4], b[4], upper, middle, lower, colors[8], target;
        uint32_t enable;
        float factor;
        uint32_t channels;
        ~Saved() {
            std::copy(a, a + 4, sg->lightColorA);
            std::copy(b, b + 4, sg->lightColorB);
            sg->SetAmbientColors(&upper, &middle, &lower);
            std::copy(colors, colors + 8, sg->materialColors);
            sg->materialBlendTarget = target;
            sg->materialBlendEnable = enable;
            sg->materialBlendFactor = factor;
            View()->animationChannel = channels;
        }
    } saved{sg, {}, {}, sg->ambientUpper, sg->ambientMiddle, sg->ambientLower, {},
            sg->materialBlendTarget, sg->materialBlendEnable, sg->materialBlendFactor,
            View()->animationChannel};
    std::copy(sg->lightColorA, sg->lightColorA + 4, saved.a);
    std::copy(sg->lightColorB, sg->lightColorB + 4, saved.b);
    std::copy(sg->materialColors, sg->materialColors + 8, saved.colors);
    const EmVector4 diffuse[4] = {{2, 4, 8, 0.5f}, {1, 2, 3, 2}, {0.5f, 0.25f, 1, 4}, {3, 1, 2, 0.5f}};
    const EmVector4 specular[4] = {{4, 2, 8, 0.25f}, {1, 3, 5, 0.5f}, {2, 2, 2, 2}, {6, 4, 2, 0.5f}};
    for (int32_t i = 0; i < 4; ++i) {
        sg->lightColorA[i] = diffuse[i];
        sg->lightColorB[i] = specular[i];
    }
    // Weighted: upper (2, 1, 4), middle (0.5, 1, 2), lower (2, 6, 0); the hemisphere terms are
    // (0.75, 1.25, 0), (0, -2.5, 2) and (1.25, 2.25, 2).
    const EmVector4 upper{4, 2, 8, 0.5f}, middle{1, 2, 4, 0.5f}, lower{2, 6, 0, 1};
    sg->SetAmbientColors(&upper, &middle, &lower);
    for (int32_t i = 0; i < 8; ++i) {
        const float base = 10.0f * static_cast<float>(i);
        sg->materialColors[i] = {base + 1, base + 2, base + 3, base + 4};
    }
    sg->materialBlendEnable = 1;
    sg->materialBlendFactor = 0.5f;
    sg->materialBlendTarget = {3, 1, 0.5f, 4};
    View()->animationChannel = (1u << 1) | (1u << 18);

    uint32_t masks[6] = {};
    uint32_t vertexCount = 0, pixelCount = 0;
    const EmShaderConstant* vertexTable = EmGetConstantTable(EmConstantCategory::kVertexMaterial, &vertexCount);
    const EmShaderConstant* pixelTable = EmGetConstantTable(EmConstantCategory::kPixelMaterial, &pixelCount);
    ASSERT_EQ(vertexCount, 32u);
    ASSERT_EQ(pixelCount, 31u);
    for (uint32_t bit = 0; bit < vertexCount; ++bit)
        EmMaskSet(masks, EmConstantCategory::kVertexMaterial, bit);
    for (uint32_t bit = 0; bit < pixelCount; ++bit)
        EmMaskSet(masks, EmConstantCategory::kPixelMaterial, bit);
    EmMaterialParams params;
    params.BindToProgram(masks);
    ASSERT_EQ(params.CountBinders(), 63);
    for (int32_t p = 0; p < kEmParameterCount; ++p)
        EXPECT_EQ(params.SetParameter(p, &kUnits[p], kEmValueInteger), 1) << p;

    // The expected lines in binding order: the vertex constants, then the pixel ones (the pixel
    // table has no "VsFlag").
    std::vector<std::string> expected;
    for (int32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(vertexTable[k].name, std::string(rows[k].name) + (k == kVsFlag ? "" : "_VS"));
        for (const std::string& u : rows[k].uploads)
            expected.push_back((k == kVsFlag ? "VsBool " : "VsFloat ") + u);
    }
    for (int32_t k = 0; k < 32; ++k) {
        if (k == kVsFlag) continue;
        EXPECT_EQ(pixelTable[k < kVsFlag ? k : k - 1].name, std::string(rows[k].name) + "_PS");
        for (const std::string& u : rows[k].uploads) expected.push_back("PsFloat " + u);
    }
    const std::size_t before = Recorded().size();
    params.Upload(View(), kEmUploadMaterial);
    std::vector<std::string> uploaded = Recorded();
    uploaded.erase(uploaded.begin(), uploaded.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(uploaded, expected);
}

}  // namespace
}  // namespace Prelk::Eva
