// Parameter blocks and their binders: binding by the program's masks, parameters held in table
// units and uploaded as shader floats, the answer of the last binder, which binders and
// components a single or vector number with its count reaches, the upload registers, the pool's
// handles and its limit.
#include "render/assets/em_material_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "render/assets/em_binder_pool.h"
#include "render/assets/em_material_test_support.h"

namespace Prelk::Eva {
namespace {

// Compares whole lines, so register, count and number formatting must all match the recorder's
// text.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps the shader constant uploads in recorded order and drops other commands. Searching
// backwards from position 0 makes rfind a test of the line's start.
std::vector<std::string> Constants(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("Vs", 0) == 0 || l.rfind("Ps", 0) == 0) out.push_back(l);
    return out;
}

// Gives each test fixed light colours, so that the expected upload lines can be written out as
// literal text.
class MaterialParamsTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so it has to be checked
        // here before the state and the view are used.
        if (HasFatalFailure()) return;
        State()->SetSortKeyParts(0, 0, 0, 0);
        EmShaderGlobals* sg = View()->GetShaderGlobals();
        // White leaves the material colour unchanged in light 0's upload, while the 0.5 grey of
        // light 1 shows up as itself.
        sg->lightColorA[0] = {1.0f, 1.0f, 1.0f, 1.0f};
        sg->lightColorA[1] = {0.5f, 0.5f, 0.5f, 1.0f};
    }
    // Clears all six words before setting the listed bits, so one array can serve several blocks
    // in a test.
    static uint32_t Masks(std::initializer_list<std::pair<EmConstantCategory, uint32_t>> bits,
                          uint32_t* words) {
        std::fill(words, words + 6, 0u);
        for (const auto& b : bits) EmMaskSet(words, b.first, b.second);
        return words[0];
    }
};

// Follows one parameter through both value types: 50 table units read back as the shader value
// 0.5, a scale of 100.
TEST_F(MaterialParamsTest, MatDifRIsHeldInTableUnitsAndUploadedAsAFloat) {
    uint32_t masks[6];
    Masks({{EmConstantCategory::kVertexMaterial, 0}, {EmConstantCategory::kVertexMaterial, 1}},
          masks);
    EmMaterialParams params;
    params.BindToProgram(masks);
    ASSERT_EQ(params.CountBinders(), 2);
    const int32_t fifty = 50;
    // The name lookup yields the number that the later calls write as a plain 0.
    EXPECT_EQ(params.SetParameter(EmShaderConstants::FindParameter("MatDifR"), &fifty,
                                  kEmValueInteger),
              1);
    int32_t held = 0;
    float shader = 0.0f;
    EXPECT_EQ(params.GetParameter(0, &held, kEmValueInteger), 1);
    EXPECT_EQ(held, 50);
    EXPECT_EQ(params.GetParameter(0, &shader, kEmValueFloat), 1);
    EXPECT_FLOAT_EQ(shader, 0.5f);
    params.Upload(View(), kEmUploadGlobals | kEmUploadMaterial);
    const std::vector<std::string> uploaded = Constants(Recorded());
    // Light 0 takes the material colour; light 1 only its own.
    EXPECT_TRUE(Has(uploaded, "VsFloat 65 1: 0.5 1 1 1")) << uploaded.size();
    EXPECT_TRUE(Has(uploaded, "VsFloat 68 1: 0.5 0.5 0.5 1"));

    // A float value is a shader value: 0.25 is held as 25.
    const float quarter = 0.25f;
    params.SetParameter(0, &quarter, kEmValueFloat);
    // The new value replaces the 50 held before: 0.25 times 100 gives 25 units.
    EXPECT_EQ(params.GetParameter(0, &held, kEmValueInteger), 1);
    EXPECT_EQ(held, 25);
}

TEST_F(MaterialParamsTest, EmptyMasksUploadNothingAndUnownedParametersAnswerZero) {
    uint32_t masks[6] = {};
    EmMaterialParams empty;
    empty.BindToProgram(masks);
    EXPECT_EQ(empty.CountBinders(), 0);
    // Only growth of the log counts, so commands recorded earlier do not disturb the comparison.
    const std::size_t before = Recorded().size();
    empty.Upload(View(), kEmUploadGlobals | kEmUploadMaterial);
    EXPECT_EQ(Recorded().size(), before);
    // The 7 is a marker: it must survive a read that answers 0.
    float v = 7.0f;
    EXPECT_EQ(empty.GetParameter(0, &v, kEmValueFloat), 0);
    EXPECT_EQ(v, 7.0f);

    // "Spc_VS" owns 11 and 12 only: asking for "MatDifR" gets the last binder's 0.
    Masks({{EmConstantCategory::kVertexMaterial, 10}}, masks);
    EmMaterialParams spc;
    spc.BindToProgram(masks);
    EXPECT_EQ(spc.GetParameter(0, &v, kEmValueFloat), 0);
    // Number 12 is the second component of this constant, and 8 is its value before anything has
    // been set.
    EXPECT_EQ(spc.GetParameter(12, &v, kEmValueFloat), 1);
    EXPECT_FLOAT_EQ(v, 8.0f);
}

TEST_F(MaterialParamsTest, PixelConstantThirtyOneDoesNotExist) {
    uint32_t masks[6] = {};
    // Written straight into the words, without EmMaskSet, so that bits beyond the table really are
    // set. Pixel constants end at bit 30, which makes 31 the first one past them.
    masks[4] = 1u << 31;
    masks[5] = 0xFFFFFFFFu;  // the words' bits past the table's entries
    EXPECT_FALSE(EmMaskTest(masks, EmConstantCategory::kPixelMaterial, 31));
    EXPECT_FALSE(EmMaskTestAny(masks, EmConstantCategory::kPixelMaterial));
    EmMaterialParams params;
    params.BindToProgram(masks);
    EXPECT_EQ(params.CountBinders(), 0);
    // Starting at -1 shows that a count of 0 was written and not just left over.
    int32_t globals = -1, material = -1;
    EmMaterialParams::CountParameterRecords(masks, &globals, &material);
    EXPECT_EQ(material, 0);
    // The stray bits stay set for the second count, which must therefore come to 16 floats for the
    // matrix and 4 for the pixel constant, with nothing added by them.
    EmMaskSet(masks, EmConstantCategory::kPixelMaterial, 30);  // "Brush_PS"
    EmMaskSet(masks, EmConstantCategory::kGlobalMatrix, 0);     // "WVP"
    EmMaterialParams::CountParameterRecords(masks, &globals, &material);
    EXPECT_EQ(globals, 16);
    EXPECT_EQ(material, 4);
}

// Binds a sample of constants from all four categories and checks the register, the register count
// and the values that each one uploads.
TEST_F(MaterialParamsTest, KindsUploadToTheirRegisters) {
    uint32_t masks[6];
    Masks({{EmConstantCategory::kGlobalMatrix, 5},      // WIT
           {EmConstantCategory::kGlobalValue, 6},       // LightVec0_VS
           {EmConstantCategory::kGlobalValue, 20},      // UserFlag2_VS
           {EmConstantCategory::kVertexMaterial, 14},   // TexScrl1_VS
           {EmConstantCategory::kVertexMaterial, 25},   // VsFlag
           {EmConstantCategory::kPixelMaterial, 11},    // Rim_PS
           {EmConstantCategory::kPixelMaterial, 30}},   // Brush_PS
          masks);
    EmMaterialParams params;
    params.BindToProgram(masks);
    ASSERT_EQ(params.CountBinders(), 7);
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    EmMatrix identity;
    identity.SetIdentity();
    // With an identity world the derived matrix is an identity too, which keeps the expected line
    // simple.
    sg->SetWorld(identity);
    sg->lightVector[0] = {0.0f, -1.0f, 0.0f, 0.0f};
    sg->userFlags[2] = 1;
    // 1.7 has a fractional part on purpose: the flag keeps only 1, and the upload turns that into
    // a bool.
    const float flag = 1.7f, scrollU = 0.5f;
    params.SetParameter(EmShaderConstants::FindParameter("VsFlag2"), &flag, kEmValueFloat);
    params.SetParameter(EmShaderConstants::FindParameter("TexScrl1U"), &scrollU, kEmValueFloat);
    float back = 0.0f;
    params.GetParameter(EmShaderConstants::FindParameter("VsFlag2"), &back, kEmValueFloat);
    EXPECT_EQ(back, 1.0f);  // truncated
    params.Upload(View(), kEmUploadGlobals | kEmUploadMaterial);
    std::vector<std::string> up = Constants(Recorded());
    EXPECT_TRUE(Has(up, "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
    // The light vector goes up negated, so its zeros print as -0 and the text has to carry the
    // sign.
    EXPECT_TRUE(Has(up, "VsFloat 64 1: -0 1 -0 -0"));
    EXPECT_TRUE(Has(up, "VsBool 14 1: 1"));
    EXPECT_TRUE(Has(up, "VsFloat 81 1: 0.5 0 0 0"));
    // The flag that was set is the third of four uploaded together from register 8, and the others
    // stay 0.
    EXPECT_TRUE(Has(up, "VsBool 8 4: 0 0 1 0"));
    // Nothing has set this pixel constant or the next, so both lines show the values a new binder
    // starts with.
    EXPECT_TRUE(Has(up, "PsFloat 78 1: 0 8 0 0"));
    EXPECT_TRUE(Has(up, "PsFloat 98 1: 2 1 2.6 1.5"));

    // Channel bit 17: the scroll of layer 1 comes from the view's animated vector 5.
    View()->animationChannel = 1u << 17;
    sg->materialColors[5] = {3.0f, 4.0f, 0.0f, 0.0f};
    // The first upload already logged the global matrix line, so the old entries must be cut off
    // before its absence can mean anything.
    const std::size_t before = Recorded().size();
    params.Upload(View(), kEmUploadMaterial);
    // Taken unfiltered, because `before` counts all recorded lines and not just the constant
    // uploads.
    up = Recorded();
    up.erase(up.begin(), up.begin() + static_cast<std::ptrdiff_t>(before));
    // The animated vector takes the place of the 0.5 held by the binder, which the previous upload
    // sent to the same register.
    EXPECT_TRUE(Has(up, "VsFloat 81 1: 3 4 0 0"));
    EXPECT_FALSE(Has(up, "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));  // globals not asked
}

// Single and vector numbers with their counts: which binders a write reaches, which of their
// components change, and what reading the same number and count gives back (-7 marks a value
// the read must leave alone).
TEST_F(MaterialParamsTest, NumbersAndCountsReachOnlyTheirBindersComponents) {
    constexpr EmConstantCategory V = EmConstantCategory::kVertexMaterial;
    constexpr EmConstantCategory P = EmConstantCategory::kPixelMaterial;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // One constant to bind, and the shader values its four components must show after the write.
    // Untouched constants are listed as well, to prove that the write did not reach them.
    struct Binder {
        EmConstantCategory category;
        uint32_t bit;
        float after[4];
    };
    // One write followed by a read with the same number, count and type. `taken` is the answer
    // expected from both calls.
    struct Case {
        const char* name;
        int32_t number;
        std::vector<float> values;  // whole units when `units`
        // Passed on as it stands, even 0 or 7. `values` needs at least as many entries as the
        // smaller of this and 4, since SetParameter copies that many.
        int32_t count;
        bool units;
        int32_t taken;
        std::vector<Binder> binders;
        // Always four entries, with -7 wherever the read must not store anything.
        float read[4];
    };
    // Bystanders used by several cases, with the values they hold when nothing reaches them.
    const Binder difVs0{V, 0, {1, 1, 1, 1}}, spcVs0{V, 4, {1, 1, 1, 1}};
    // In the first case, 82 with count 3 changes three components in V 0, V 1 and P 3, keeps their
    // fourth at 1, and leaves the last two binders alone; the read then stores three values and
    // keeps one -7. In the last case, 1.7 and -2.9 are cut towards zero to 1 and -2, NaN becomes
    // 0, and 3e10 ends at 2147483648, the float that the largest int32 rounds to.
    const Case cases[] = {
        {"82 with count 3",
         82,
         {0.25f, 0.5f, 0.75f, 3.0f},
         3,
         false,
         1,
         {{V, 0, {0.25f, 0.5f, 0.75f, 1}},
          {V, 1, {0.25f, 0.5f, 0.75f, 1}},
          {P, 3, {0.25f, 0.5f, 0.75f, 1}},
          spcVs0,
          {V, 8, {1, 1, 1, 1}}},
         {0.25f, 0.5f, 0.75f, -7}},
        {"88 reaches colour 2 only",
         88,
         {0.25f, 0.5f, 0.75f, 0.0f},
         4,
         false,
         1,
         {{V, 18, {1, 1, 1, 1}},
          {V, 19, {0.25f, 0.5f, 0.75f, 0}},
          {P, 19, {0.25f, 0.5f, 0.75f, 0}},
          {P, 20, {1, 1, 1, 1}}},
         {0.25f, 0.5f, 0.75f, 0}},
        {"31 reaches colour 1 only",
         31,
         {0.5f},
         1,
         false,
         1,
         {{V, 17, {1, 1, 1, 1}},
          {V, 18, {0.5f, 1, 1, 1}},
          {P, 18, {0.5f, 1, 1, 1}},
          {P, 19, {1, 1, 1, 1}}},
         {0.5f, -7, -7, -7}},
        {"RimCoeff reaches Rim_VS and Rim_PS",
         13,
         {-0.5f},
         1,
         false,
         1,
         {{V, 10, {1, 8, 0, 0}}, {V, 11, {-0.5f, 8, 0, 0}}, {P, 11, {-0.5f, 8, 0, 0}}},
         {-0.5f, -7, -7, -7}},
        {"SpcCoeff reaches Spc_VS and Spc_PS only",
         11,
         {2.0f},
         1,
         false,
         1,
         {{V, 10, {2, 8, 0, 0}}, {P, 10, {2, 8, 0, 0}}, {V, 11, {0, 8, 0, 0}}},
         {2, -7, -7, -7}},
        {"a single number takes one value whatever the count",
         28,
         {0.5f, 0.25f, 0.25f, 0.25f},
         4,
         false,
         1,
         {{V, 17, {1, 0.5f, 1, 1}}},
         {0.5f, -7, -7, -7}},
        {"a count above 4 moves four",
         90,
         {0.5f, 2.0f, 0.25f, 4.0f, 9.0f, 9.0f, 9.0f},
         7,
         false,
         1,
         {{V, 21, {0.5f, 2, 0.25f, 4}}, {P, 22, {1, 1, 1, 1}}},
         {0.5f, 2, 0.25f, 4}},
        {"a count below 1 moves nothing", 82, {0.5f}, 0, false, 0, {difVs0}, {-7, -7, -7, -7}},
        {"81 belongs to nobody", 81, {0.5f, 0.5f, 0.5f, 0.5f}, 4, false, 0,
         {difVs0, {V, 25, {0, 0, 0, 0}}}, {-7, -7, -7, -7}},
        {"97 belongs to nobody", 97, {0.5f, 0.5f, 0.5f, 0.5f}, 4, false, 0,
         {difVs0, {V, 31, {2, 1, 2.6f, 1.5f}}}, {-7, -7, -7, -7}},
        {"whole units on 84 reach both ambients",
         84,
         {50, 25, 75},
         3,
         true,
         1,
         {{V, 8, {0.5f, 0.25f, 0.75f, 1}}, {P, 9, {0.5f, 0.25f, 0.75f, 1}}, difVs0},
         {50, 25, 75, -7}},
        {"96 keeps the vertex flags' integer parts",
         96,
         {1.7f, -2.9f, kNaN, 3e10f},
         4,
         false,
         1,
         {{V, 25, {1, -2, 0, 2147483648.0f}}},
         {1, -2, 0, 2147483648.0f}},
    };
    for (const Case& c : cases) {
        // Names the case in failure messages, as all cases share the same checks.
        SCOPED_TRACE(c.name);
        uint32_t masks[6] = {};
        for (const Binder& b : c.binders) EmMaskSet(masks, b.category, b.bit);
        EmMaterialParams params;
        params.BindToProgram(masks);
        // A case must not list the same constant twice: both entries would set one mask bit and
        // yield a single binder. A mismatch here ends the whole test, not just this case.
        ASSERT_EQ(params.CountBinders(), static_cast<int32_t>(c.binders.size()));
        std::vector<int32_t> units(c.values.begin(), c.values.end());
        const void* values = c.units ? static_cast<const void*>(units.data()) : c.values.data();
        const int32_t type = c.units ? kEmValueInteger : kEmValueFloat;
        EXPECT_EQ(params.SetParameter(c.number, values, c.count, type), c.taken);
        for (const Binder& b : c.binders) {
            // Binders are looked up by category and kind because list order can differ from case
            // order: V 10, P 10, V 11 is bound with both vertex constants first.
            const EmConstantBinder* found = params.GetMaterialBinders();
            while (found != nullptr &&
                   (found->GetCategory() != b.category || found->GetKind() != static_cast<int32_t>(b.bit)))
                found = found->next;
            ASSERT_NE(found, nullptr);
            // Always compared as shader floats, so a write of 50 units is expected here as 0.5,
            // while the read further down gives 50 again.
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(found->GetShaderValue(k), b.after[k])
                    << (b.category == V ? "VS " : "PS ") << b.bit << " component " << k;
        }
        // Filled with the marker first, so that entries the read leaves alone can be told from
        // entries it stored.
        float readFloats[4] = {-7, -7, -7, -7};
        int32_t readUnits[4] = {-7, -7, -7, -7};
        void* out = c.units ? static_cast<void*>(readUnits) : readFloats;
        EXPECT_EQ(params.GetParameter(c.number, out, c.count, type), c.taken);
        for (int32_t k = 0; k < 4; ++k) {
            if (c.units)
                EXPECT_EQ(readUnits[k], static_cast<int32_t>(c.read[k])) << "read " << k;
            else
                EXPECT_FLOAT_EQ(readFloats[k], c.read[k]) << "read " << k;
        }
    }
}

// Fills the shared pool completely, so every slot taken here must go back before the test ends.
TEST_F(MaterialParamsTest, ThePoolHandsOutCheckedSlotsUntilItIsFull) {
    EmBinderPool* pool = EmBinderPool::GetInstance();
    // These four kinds lie just outside their tables, at 32, 31, -1 and 22. They are tried while
    // the pool still has room, so the null comes from the kind and not from a lack of slots.
    EXPECT_EQ(pool->CreateVsConstantBinder(32), nullptr);
    EXPECT_EQ(pool->CreatePsConstantBinder(31), nullptr);
    EXPECT_EQ(pool->CreateGlobalMatrixBinder(-1), nullptr);
    EXPECT_EQ(pool->CreateGlobalValueBinder(22), nullptr);
    // Binders may already be in use at this point, so the number of slots expected below is the
    // capacity less this count.
    const uint32_t before = pool->GetUsedCount();
    std::vector<EmConstantBinder*> taken;
    while (EmConstantBinder* b = pool->CreateGlobalValueBinder(21)) taken.push_back(b);
    EXPECT_EQ(taken.size(), EmBinderPool::kCapacity - before);
    // The top byte of a handle carries the pool's identity.
    EXPECT_EQ(taken.front()->GetHandle() >> 24, EmBinderPool::kIdentity);
    // The number is the 3 in the constant's name, not its kind, which is 21.
    EXPECT_EQ(taken.front()->GetNumber(), 3);  // "UserFlag3_VS"
    // A program bound while the pool is full gets a block without those constants.
    uint32_t masks[6] = {0, 0, 1, 0, 0, 0};
    EmMaterialParams starved;
    starved.BindToProgram(masks);
    EXPECT_EQ(starved.CountBinders(), 0);
    // The block bound while starved holds nothing, so returning these binders alone must bring the
    // used count back to where it began.
    for (EmConstantBinder* b : taken) pool->Destroy(b);
    EXPECT_EQ(pool->GetUsedCount(), before);
    // The same block can be bound again without Release, because the failed attempt left both of
    // its lists empty. The one mask bit now yields its binder.
    starved.BindToProgram(masks);
    EXPECT_EQ(starved.CountBinders(), 1);
}

}  // namespace
}  // namespace Prelk::Eva
