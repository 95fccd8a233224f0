// Test support for materials: the render system's frame arena on the graphics-device stand-in
// with a few shader programs (their constant sets chosen for the tests), "#EMM" libraries built
// from material lines, and the recorded arena decoded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/assets/em_material_set.h"
#include "render/assets/em_material_source.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva::Testing {

// Program indices of the fixture's shader table.
inline constexpr int32_t kProgramWhite = 0;
inline constexpr int32_t kProgramDif = 1;     // MatDif0_VS
inline constexpr int32_t kProgramMixed = 2;   // WVP, MatDif0_VS, MatDif1_VS, Rim_PS
inline constexpr int32_t kProgramPlain = 3;   // no constants
inline constexpr int32_t kProgramShadow = 4;  // MatDif0_PS

class MaterialTest : public PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(EmVertexShaderTable::GetInstance()->AddShader("v", 1, "V_VS.vso"), 0);
        ASSERT_EQ(EmPixelShaderTable::GetInstance()->AddShader("p", 1, "P_PS.pso"), 0);
        EmShaderTable* programs = EmShaderTable::GetInstance();
        for (const char* line : {"White V_VS P_PS", "Dif V_VS P_PS /VsP MatDif0_VS",
                                 "Mixed V_VS P_PS /MtxP WVP /VsP MatDif0_VS MatDif1_VS /PsP Rim_PS",
                                 "Plain V_VS P_PS", "Shadow V_VS P_PS /PsP MatDif0_PS"})
            ASSERT_EQ(programs->AddProgram(line), 0) << line;
    }
    void TearDown() override {
        EmMaterialSet::ClearDefaultSet();
        EmShaderTable::GetInstance()->Release();
        EmVertexShaderTable::GetInstance()->Release();
        EmPixelShaderTable::GetInstance()->Release();
        PlayedFrameTest::TearDown();
    }

    // The library of these material lines ("material", "material_flag", "material_param").
    static std::string Library(const std::vector<std::vector<std::string>>& lines) {
        EmMaterialSource source;
        std::string error;
        for (const auto& words : lines)
            EXPECT_EQ(source.TakeDirective(words, &error), 1) << error;
        return source.Write();
    }

    // What was recorded since the arena was last emptied.
    static std::vector<std::string> Recorded() {
        return DecodeArena(*System()->GetCommandArena());
    }
};

}  // namespace Prelk::Eva::Testing
