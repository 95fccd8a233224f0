// The shader constant tables, the material parameter table, their lookups by name and the rim
// light.
#include "render/core/em_shader_constants.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {
namespace {

// Checks the constant and parameter tables through their name and index lookups, then the rim
// light through a globals block filled by hand. Lookups need the whole name: "Brush" finds nothing
// although "BrushD" is entry 80. The rim light test runs one block twice and changes only light 0
// between the calls.
TEST(EmShaderConstantsTest, TablesAndLookups) {
    EXPECT_EQ(EmShaderConstants::FindParameter("matdifr"), 0);
    EXPECT_EQ(EmShaderConstants::FindParameter("BrushD"), 80);
    EXPECT_EQ(EmShaderConstants::FindParameter("Brush"), -1);
    EXPECT_EQ(EmShaderConstants::FindParameter(nullptr), -1);
    const EmParameterInfo* spc = EmShaderConstants::GetParameterInfo(12);
    ASSERT_NE(spc, nullptr);
    EXPECT_STREQ(spc->name, "SpcPower");
    EXPECT_EQ(spc->defaultValue, 800);
    EXPECT_EQ(spc->step, 100);
    EXPECT_EQ(EmShaderConstants::GetParameterInfo(43)->scale, 0.001f);
    EXPECT_EQ(EmShaderConstants::GetParameterInfo(81), nullptr);
    EXPECT_EQ(EmShaderConstants::FindGlobalMatrix("WLPB_SM"), 9);
    EXPECT_EQ(EmShaderConstants::FindGlobalValue("userflag3_vs"), 21);
    EXPECT_EQ(EmShaderConstants::FindVsConstant("Brush_VS"), 31);
    EXPECT_EQ(EmShaderConstants::FindPsConstant("VsFlag"), -1);
    EXPECT_STREQ(EmShaderConstants::GetVsConstantName(25), "VsFlag");
    EXPECT_STREQ(EmShaderConstants::GetPsConstantName(25), "Reflection_PS");
    EXPECT_EQ(EmShaderConstants::GetPsConstantName(31), nullptr);
    // A full 32-byte field needs no NUL.
    char field[32];
    // Twelve bytes are the eleven letters and their NUL; the rest of the field stays
    // uninitialised, so the match has to end at the NUL.
    std::memcpy(field, "MatDifScale", 12);
    EXPECT_EQ(EmShaderConstants::FindParameter(field), 3);
}

TEST(EmShaderConstantsTest, RimLightBlendsItsTwoFactorsByTheLightAngle) {
    EmShaderGlobals sg;
    sg.view.SetIdentity();                       // forward axis (0, 0, 1)
    sg.lightVector[0] = {0.0f, 0.0f, -1.0f, 0.0f};  // facing the camera: t = 1
    sg.ambientExtra = {1.0f, 0.5f, 0.25f, 2.0f};
    sg.rimLightA = -1.0f;
    sg.rimLightB = 3.0f;
    float rim[4];
    EmShaderConstants::ComputeRimLight(sg, rim);
    // Colour x intensity x factor B: 1 x 2 x 3 = 6 for red, 0.5 x 2 x 3 = 3 for green; w is the
    // factor alone.
    EXPECT_FLOAT_EQ(rim[0], 6.0f);
    EXPECT_FLOAT_EQ(rim[1], 3.0f);
    EXPECT_FLOAT_EQ(rim[3], 3.0f);
    sg.lightVector[0] = {0.0f, 0.0f, 1.0f, 0.0f};  // behind: t = 0
    EmShaderConstants::ComputeRimLight(sg, rim);
    // Factor A is -1 here, so red is 1 x 2 x -1 = -2: the colour is not clamped, only w is.
    EXPECT_FLOAT_EQ(rim[0], -2.0f);
    EXPECT_FLOAT_EQ(rim[3], 0.0f);  // max(a, 0)
}

}  // namespace
}  // namespace Prelk::Eva
