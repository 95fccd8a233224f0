// Tests of the material helpers: the flag record and its parameter count, the order of the
// restore calls after a material is drawn, and the parameter handler forwarding.
#include "engine/em_material.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/em_heap.h"

namespace Prelk::Eva {
namespace {

using Calls = std::vector<std::string>;

// A render state and shader globals that log every call in order.
struct FakeRenderer : IEmRenderState, IEmShaderGlobals {
    Calls calls;
    // The four parts all differ, so a part that ended up in the wrong setter would show in the
    // log, for example as "layer 17" instead of "layer 2".
    int key[4] = {2, 17, 5, 1234};
    int fadeColor = 0;
    int fadeRange = 0;
    void Log(std::string s) { calls.push_back(std::move(s)); }
    static std::string N(long v) { return std::to_string(v); }

    // The getters write nothing to the log. SetUp can therefore save the sort key from this fake
    // and a test still starts with an empty log.
    void GetSortKey(int parts[4]) const override {
        for (int i = 0; i < 4; ++i) parts[i] = key[i];
    }
    void SetSortLayer(int v) override { Log("layer " + N(v)); }
    void SetSortGroup(int v) override { Log("group " + N(v)); }
    void SetSortSubGroup(int v) override { Log("subgroup " + N(v)); }
    void SetSortOrder(int v) override { Log("order " + N(v)); }
    void SetAlphaToCoverage(uint32_t e) override { Log("atoc " + N(e)); }
    void SetAlphaTestEnable(int e) override { Log("alphatest " + N(e)); }
    void SetAlphaFunc(int f, int r) override { Log("alphafunc " + N(f) + " " + N(r)); }
    void SetBlendState(int t, uint32_t w) override { Log("blend " + N(t) + " " + N(w)); }
    void SetCullMode(int m) override { Log("cull " + N(m)); }
    void SetColorWriteMaskAt(uint32_t m, int t) override { Log("cwm " + N(m) + " " + N(t)); }
    void SetDepthState(int t, int w) override { Log("depth " + N(t) + " " + N(w)); }
    void SetSamplerFilter(int s, int a, int b, int c, int d) override {
        Log("filter " + N(s) + " " + N(a) + N(b) + N(c) + N(d));
    }
    int GetFadeColorWord() const override { return fadeColor; }
    int GetFadeRangeEnable() const override { return fadeRange; }
    void EnableFadeColor(int on) override { Log("fadecolor " + N(on)); }
    void EnableFadeRange(int on) override {
        Log("faderange " + N(on));
        // Kept so that GetFadeRangeEnable reports the latest state, as a real state holder would.
        // SetFadeRange does the same, so its effect is visible to whatever reads the enable later
        // in the same restore.
        fadeRange = on;
    }
    void SetFadeRange(int enable, const float* n, const float* f, int commit) override {
        // The word "values" appears only if at least one of the two pointers is non-null. An
        // expected entry of "setfaderange 2 0" therefore also demands that both were null.
        Log("setfaderange " + N(enable) + (n || f ? " values" : "") + " " + N(commit));
        fadeRange = enable;
    }
};

// The rows fix the counting rule: a plain flag adds 1, blending adds 2, each of the low four
// filter bits adds 1, and the animation channels add 1 together, however many are set. The last
// row is 2 flags + 2 filter bits (0x05) + 1 for the channels = 5.
TEST(EmMaterialFlagsTest, CountParameters) {
    struct Case {
        uint16_t flags;
        uint8_t filterMask;
        uint32_t channels;
        int expected;
    } cases[] = {
        {0, 0, 0, 0},
        {EmMaterialFlags::kAlphaBlend, 0, 0, 2},
        {0, 0, 0x00100000, 0},  // bit 20 is outside the channels
        {0, 0, 0x00080000, 1},
        {0, 0x0F, 0, 4},
        {0, 0xF0, 0, 0},
        {0x1FEF, 0, 0, 13},  // all named bits: 11 singles and the two of blending
        {0x0010, 0, 0, 0},   // an unnamed bit counts nothing
        {EmMaterialFlags::kGlare | EmMaterialFlags::kBackFace, 0x05, 0xFFFFFFFF, 5},
    };
    for (const Case& c : cases) {
        EmMaterialFlags f;
        f.flags = c.flags;
        f.textureFilterMask = c.filterMask;
        f.animationChannels = c.channels;
        EXPECT_EQ(f.CountParameters(), c.expected) << std::hex << c.flags;
    }
}

TEST(EmMaterialFlagsTest, SettersTouchOnlyTheirBit) {
    using Setter = void (EmMaterialFlags::*)(int);
    struct Case {
        Setter set;
        uint16_t bit;
    } cases[] = {
        {&EmMaterialFlags::SetBackFace, 0x0001},    {&EmMaterialFlags::SetTwoSidedRender, 0x0002},
        {&EmMaterialFlags::SetZWriteMask, 0x0020},  {&EmMaterialFlags::SetShimmer, 0x0100},
        {&EmMaterialFlags::SetBlur, 0x0200},        {&EmMaterialFlags::SetLowRez, 0x0400},
        {&EmMaterialFlags::SetLowRezSmoke, 0x0800}, {&EmMaterialFlags::SetAlphaSortMask, 0x1000},
    };
    for (const Case& c : cases) {
        EmMaterialFlags f;
        // The background pattern has bits on both sides of the tested ones, so a setter that
        // overwrites the whole word fails. It already contains 0x0400, so for SetLowRez the first
        // call changes nothing and the second gives 0x4044.
        f.flags = 0x4444;
        f.alphaTestRef = 9;
        (f.*c.set)(5);
        // The argument was 5, not 1: a non-zero value must set exactly one bit. A setter that
        // merged the raw value into the word would also touch the bit two places higher.
        EXPECT_EQ(f.flags, 0x4444 | c.bit);
        (f.*c.set)(0);
        EXPECT_EQ(f.flags, 0x4444 & ~c.bit);
        EXPECT_EQ(f.alphaTestRef, 9);
    }
    EmMaterialFlags f;
    f.flags = 0xFFFF;
    f.animationChannels = 3;
    f.Clear();
    EXPECT_EQ(f.flags, 0);
    EXPECT_EQ(f.animationChannels, 0u);
}

// One fake stands behind both interfaces of the context, so render state calls and shader global
// calls land in a single log and their relative order can be compared.
class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.renderState = &fake;
        ctx.shaderGlobals = &fake;
        // The saved values are chosen to be recognisable in the log: 3 comes back as "cull 3", 7
        // and 128 as "alphafunc 7 128", and savedFade as the 2 in "setfaderange 2 0".
        m.savedCullMode = 3;
        m.savedAlphaTestEnable = 1;
        m.savedAlphaFunc = 7;
        m.savedAlphaRef = 128;
        m.savedDepthTest = 1;
        m.savedDepthWrite = 0;
        m.savedColorWriteMask = 15;
        m.savedFade = 2;
        // Has to come after the context has its render state, because the key that the tests
        // expect back is the one held by the fake.
        m.SaveSortKey(ctx);
    }
    FakeRenderer fake;
    EmDrawContext ctx;
    EmMaterialBase m;
};

TEST_F(RestoreTest, EveryStepInOrder) {
    m.flags.flags = 0xFFFF;
    // One filter bit is enough to have all four samplers reset: the expected list has a filter
    // entry for each of samplers 0 to 3.
    m.flags.textureFilterMask = 1;
    ctx.alphaToCoverage = 1;
    fake.fadeColor = 1;
    m.RestoreRenderState(ctx);
    // The order matters as much as the content. "faderange 0" follows "setfaderange 2 0", which
    // has just left a non-zero enable in the fake, and the sort key comes last.
    const Calls expected = {
        "atoc 0",        "alphatest 1", "alphafunc 7 128", "blend 0 19005730", "cull 3",
        "cwm 15 1",      "depth 1 0",   "cwm 15 1",        "fadecolor 0",      "setfaderange 2 0",
        "cwm 15 1",      "faderange 0", "filter 0 1121",   "filter 1 1121",    "filter 2 1121",
        "filter 3 1121", "layer 2",     "group 17",        "subgroup 5",       "order 1234",
    };
    EXPECT_EQ(fake.calls, expected);
}

TEST_F(RestoreTest, OnlyWhatTheFlagsAndViewAsk) {
    // Each row isolates one condition. A non-zero savedBlend suppresses the blend call, "fadecolor
    // 0" needs both the glare flag and a non-zero fade colour word, and a fade range that is still
    // on is switched off even with no flag set.
    struct Case {
        const char* what;
        uint16_t flags;
        uint32_t savedBlend;
        int fadeColor;
        int fadeRange;
        Calls expected;
    } cases[] = {
        {"nothing set", 0, 0, 0, 0, {}},
        {"blend already saved", EmMaterialFlags::kAlphaBlend, 5, 0, 0, {}},
        {"alpha test without coverage",
         EmMaterialFlags::kAlphaTest,
         0,
         0,
         0,
         {"alphatest 1", "alphafunc 7 128"}},
        {"fade colour without glare", EmMaterialFlags::kAlphaBlend, 1, 1, 0, {}},
        {"glare without fade colour", EmMaterialFlags::kGlare, 0, 0, 0, {}},
        {"glare without alpha", EmMaterialFlags::kGlare, 0, 1, 0, {"fadecolor 0"}},
        {"fade range left on", 0, 0, 0, 3, {"faderange 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, and a restore changes the fake's fade range as well as its
        // log. Everything a row depends on is therefore set again before each call.
        fake.calls.clear();
        fake.fadeColor = c.fadeColor;
        fake.fadeRange = c.fadeRange;
        m.flags.flags = c.flags;
        m.savedBlend = c.savedBlend;
        m.RestoreRenderState(ctx);
        Calls expected = c.expected;
        // The sort key goes back whatever the flags say, so its four entries are appended here and
        // the table lists only the conditional calls.
        for (const char* s : {"layer 2", "group 17", "subgroup 5", "order 1234"})
            expected.push_back(s);
        EXPECT_EQ(fake.calls, expected);
    }
}

// Answers with a fixed result and records who was asked. The log is borrowed, not owned, and must
// outlive the handler; GetParameter leaves the caller's buffer untouched.
struct Handler : IEmMaterialParameterHandler {
    Handler(Calls* log, const char* name, int result) : log(log), name(name), result(result) {}
    int GetParameter(int id, float*, int count) override {
        log->push_back(std::string("get ") + name + " " + std::to_string(id) + " " +
                       std::to_string(count));
        return result;
    }
    int SetParameter(int id, const float* v, int count) override {
        // Reads v[0] whatever the count is, so the caller must pass at least one value.
        // std::to_string prints six decimals, which is why 0.5f appears as 0.500000 in the
        // expected log.
        log->push_back(std::string("set ") + name + " " + std::to_string(id) + " " +
                       std::to_string(v[0]) + " " + std::to_string(count));
        return result;
    }
    Calls* log;
    const char* name;
    int result;
};

TEST(EmMaterialParameterTest, HandlersInListOrder) {
    Calls log;
    Handler a(&log, "a", 1), b(&log, "b", 7), c(&log, "c", 0);
    EmMaterialBase m;
    float v[4] = {0.5f};
    // With no handlers in the list both calls return 0 and nobody is asked.
    EXPECT_EQ(m.SetParameter(3, v, 4), 0);
    EXPECT_EQ(m.GetParameter(3, v, 4), 0);
    EXPECT_TRUE(log.empty());

    // Handler b returns 7, yet c is still asked by GetParameter, so a non-zero result alone does
    // not end the search. In the next list a returns 1, and that does end it.
    m.parameterHandlers = {&b, &c};
    EXPECT_EQ(m.SetParameter(90, v, 1), 0);  // the last handler's result
    EXPECT_EQ(m.GetParameter(91, v, 2), 0);
    EXPECT_EQ(log,
              (Calls{"set b 90 0.500000 1", "set c 90 0.500000 1", "get b 91 2", "get c 91 2"}));
    log.clear();
    m.parameterHandlers = {&a, &b};
    EXPECT_EQ(m.GetParameter(80, v, 4), 1);  // the first answers: the second is not asked
    EXPECT_EQ(log, (Calls{"get a 80 4"}));
}

TEST(EmTransformCacheTest, ProductIsRecomputedOnlyWhenDirty) {
    float a[16] = {}, b[16] = {}, out[16];
    // In a flat array of 16 the diagonal sits at 0, 5, 10 and 15, hence the step of 5.
    for (int i = 0; i < 3; ++i) a[i * 5] = 2.0f;  // scale 2
    a[15] = 1.0f;
    for (int i = 0; i < 4; ++i) b[i * 5] = 1.0f;
    b[12] = 3.0f;  // translation x 3 (row vectors)
    EmTransformCache cache;
    cache.SetFirst(a);
    cache.SetSecond(b);
    EXPECT_TRUE(cache.IsDirty());
    cache.GetProduct(out);
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    // Tells the operand order apart: scale then translation keeps the 3, while the reverse product
    // would scale the translation to 6.
    EXPECT_FLOAT_EQ(out[12], 3.0f);
    EXPECT_FLOAT_EQ(out[15], 1.0f);
    // In place: destination may be an operand.
    EmMatrix ma;
    EmMatrix mb;
    std::memcpy(&ma, a, sizeof ma);
    std::memcpy(&mb, b, sizeof mb);
    // The destination is also the left operand, so the product has to be right even though writing
    // it replaces an input.
    EmMatrixMultiply(ma, ma, mb);
    EXPECT_FLOAT_EQ(ma.m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(ma.m[1][1], 2.0f);
}

// With an arena active the engine heap's blocks can be counted: the holder must send its block
// back there, and must keep a runtime-library block (and null) away from it. The leak checker of
// the sanitiser build sees the runtime-library block if the holder drops it.
TEST(EmMaterialHolderTest, FreesItsBlockEitherWay) {
    EmHeap* heap = EmHeap::GetInstance();
    EmHeapConfig config;
    config.arenaBytes = 64 * 1024;
    // An assertion, not an expectation, because the block counts below mean nothing without an
    // active arena.
    ASSERT_EQ(heap->Initialize(&config), 0);

    void* engineBlock = heap->Alloc(64, nullptr, -1);
    ASSERT_NE(engineBlock, nullptr);
    {
        EmMaterialHolder holder(engineBlock, true);
        EXPECT_EQ(holder.GetData(), engineBlock);
        // Still 1 while the holder lives: taking over the block neither frees it nor allocates
        // another one from the engine heap.
        EXPECT_EQ(heap->GetStats().liveBlocks, 1u);
    }
    EXPECT_EQ(heap->GetStats().liveBlocks, 0u);
    EXPECT_EQ(heap->LookupHandle(engineBlock), nullptr);

    // The block went back whole: the same request gets the same address again.
    void* again = heap->Alloc(64, nullptr, -1);
    EXPECT_EQ(again, engineBlock);
    {
        EmMaterialHolder runtimeHolder(std::malloc(64), false);
        // Null is tried with both values of the flag, since each selects a different way of
        // freeing and both must accept an empty holder.
        EmMaterialHolder empty(nullptr, false);
        EmMaterialHolder emptyEngine(nullptr, true);
        EXPECT_FALSE(EmHeap::IsHeapPointer(runtimeHolder.GetData()));
    }
    // The one live block is the one allocated again above. Three holders have just been destroyed,
    // and none of them may have changed this count.
    EXPECT_EQ(heap->GetStats().liveBlocks, 1u);
    EXPECT_EQ(heap->LookupHandle(again)->size, 64u);
    // The heap is a shared instance, so the test gives back its last block and then shuts the
    // arena down instead of leaving it active for tests that run later in the process.
    heap->Free(again);
    heap->Terminate();
}

}  // namespace
}  // namespace Prelk::Eva
