// Parameter blocks and their binders: binding by the program's masks, parameters held in table
// units and uploaded as shader floats, the answer of the last binder, the upload registers, the
// pool's handles and its limit.
#include "render/assets/em_material_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/assets/em_binder_pool.h"
#include "render/assets/em_material_test_support.h"

namespace Prelk::Eva {
namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Constants(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("Vs", 0) == 0 || l.rfind("Ps", 0) == 0) out.push_back(l);
    return out;
}

class MaterialParamsTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        State()->SetSortKeyParts(0, 0, 0, 0);
        EmShaderGlobals* sg = View()->GetShaderGlobals();
        sg->lightColorA[0] = {1.0f, 1.0f, 1.0f, 1.0f};
        sg->lightColorA[1] = {0.5f, 0.5f, 0.5f, 1.0f};
    }
    static uint32_t Masks(std::initializer_list<std::pair<EmConstantCategory, uint32_t>> bits,
                          uint32_t* words) {
        std::fill(words, words + 6, 0u);
        for (const auto& b : bits) EmMaskSet(words, b.first, b.second);
        return words[0];
    }
};

TEST_F(MaterialParamsTest, MatDifRIsHeldInTableUnitsAndUploadedAsAFloat) {
    uint32_t masks[6];
    Masks({{EmConstantCategory::kVertexMaterial, 0}, {EmConstantCategory::kVertexMaterial, 1}},
          masks);
    EmMaterialParams params;
    params.BindToProgram(masks);
    ASSERT_EQ(params.CountBinders(), 2);
    const int32_t fifty = 50;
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
    EXPECT_EQ(params.GetParameter(0, &held, kEmValueInteger), 1);
    EXPECT_EQ(held, 25);
}

TEST_F(MaterialParamsTest, EmptyMasksUploadNothingAndUnownedParametersAnswerZero) {
    uint32_t masks[6] = {};
    EmMaterialParams empty;
    empty.BindToProgram(masks);
    EXPECT_EQ(empty.CountBinders(), 0);
    const std::size_t before = Recorded().size();
    empty.Upload(View(), kEmUploadGlobals | kEmUploadMaterial);
    EXPECT_EQ(Recorded().size(), before);
    float v = 7.0f;
    EXPECT_EQ(empty.GetParameter(0, &v, kEmValueFloat), 0);
    EXPECT_EQ(v, 7.0f);

    // "Spc_VS" owns 11 and 12 only: asking for "MatDifR" gets the last binder's 0.
    Masks({{EmConstantCategory::kVertexMaterial, 10}}, masks);
    EmMaterialParams spc;
    spc.BindToProgram(masks);
    EXPECT_EQ(spc.GetParameter(0, &v, kEmValueFloat), 0);
    EXPECT_EQ(spc.GetParameter(12, &v, kEmValueFloat), 1);
    EXPECT_FLOAT_EQ(v, 8.0f);
}

TEST_F(MaterialParamsTest, PixelConstantThirtyOneDoesNotExist) {
    uint32_t masks[6] = {};
    masks[4] = 1u << 31;
    masks[5] = 0xFFFFFFFFu;  // the words' bits past the table's entries
    EXPECT_FALSE(EmMaskTest(masks, EmConstantCategory::kPixelMaterial, 31));
    EXPECT_FALSE(EmMaskTestAny(masks, EmConstantCategory::kPixelMaterial));
    EmMaterialParams params;
    params.BindToProgram(masks);
    EXPECT_EQ(params.CountBinders(), 0);
    int32_t globals = -1, material = -1;
    EmMaterialParams::CountParameterRecords(masks, &globals, &material);
    EXPECT_EQ(material, 0);
    EmMaskSet(masks, EmConstantCategory::kPixelMaterial, 30);  // "Brush_PS"
    EmMaskSet(masks, EmConstantCategory::kGlobalMatrix, 0);     // "WVP"
    EmMaterialParams::CountParameterRecords(masks, &globals, &material);
    EXPECT_EQ(globals, 16);
    EXPECT_EQ(material, 4);
}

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
    sg->SetWorld(identity);
    sg->lightVector[0] = {0.0f, -1.0f, 0.0f, 0.0f};
    sg->userFlags[2] = 1;
    const float flag = 1.7f, scrollU = 0.5f;
    params.SetParameter(EmShaderConstants::FindParameter("VsFlag2"), &flag, kEmValueFloat);
    params.SetParameter(EmShaderConstants::FindParameter("TexScrl1U"), &scrollU, kEmValueFloat);
    float back = 0.0f;
    params.GetParameter(EmShaderConstants::FindParameter("VsFlag2"), &back, kEmValueFloat);
    EXPECT_EQ(back, 1.0f);  // truncated
    params.Upload(View(), kEmUploadGlobals | kEmUploadMaterial);
    std::vector<std::string> up = Constants(Recorded());
    EXPECT_TRUE(Has(up, "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
    EXPECT_TRUE(Has(up, "VsFloat 64 1: -0 1 -0 -0"));
    EXPECT_TRUE(Has(up, "VsBool 14 1: 1"));
    EXPECT_TRUE(Has(up, "VsFloat 81 1: 0.5 0 0 0"));
    EXPECT_TRUE(Has(up, "VsBool 8 4: 0 0 1 0"));
    EXPECT_TRUE(Has(up, "PsFloat 78 1: 0 8 0 0"));
    EXPECT_TRUE(Has(up, "PsFloat 98 1: 2 1 2.6 1.5"));

    // Channel bit 17: the scroll of layer 1 comes from the view's animated vector 5.
    View()->animationChannel = 1u << 17;
    sg->materialColors[5] = {3.0f, 4.0f, 0.0f, 0.0f};
    const std::size_t before = Recorded().size();
    params.Upload(View(), kEmUploadMaterial);
    up = Recorded();
    up.erase(up.begin(), up.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_TRUE(Has(up, "VsFloat 81 1: 3 4 0 0"));
    EXPECT_FALSE(Has(up, "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));  // globals not asked
}

TEST_F(MaterialParamsTest, ThePoolHandsOutCheckedSlotsUntilItIsFull) {
    EmBinderPool* pool = EmBinderPool::GetInstance();
    EXPECT_EQ(pool->CreateVsConstantBinder(32), nullptr);
    EXPECT_EQ(pool->CreatePsConstantBinder(31), nullptr);
    EXPECT_EQ(pool->CreateGlobalMatrixBinder(-1), nullptr);
    EXPECT_EQ(pool->CreateGlobalValueBinder(22), nullptr);
    const uint32_t before = pool->GetUsedCount();
    std::vector<EmConstantBinder*> taken;
    while (EmConstantBinder* b = pool->CreateGlobalValueBinder(21)) taken.push_back(b);
    EXPECT_EQ(taken.size(), EmBinderPool::kCapacity - before);
    EXPECT_EQ(taken.front()->GetHandle() >> 24, EmBinderPool::kIdentity);
    EXPECT_EQ(taken.front()->GetNumber(), 3);  // "UserFlag3_VS"
    // A program bound while the pool is full gets a block without those constants.
    uint32_t masks[6] = {0, 0, 1, 0, 0, 0};
    EmMaterialParams starved;
    starved.BindToProgram(masks);
    EXPECT_EQ(starved.CountBinders(), 0);
    for (EmConstantBinder* b : taken) pool->Destroy(b);
    EXPECT_EQ(pool->GetUsedCount(), before);
    starved.BindToProgram(masks);
    EXPECT_EQ(starved.CountBinders(), 1);
}

}  // namespace
}  // namespace Prelk::Eva
