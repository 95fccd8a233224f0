// Test support for the render passes: the render system's frame arena on the graphics-device
// stand-in (so canvases are real render targets), the shader tables with a program for every
// post-effect name, and the pass system, canvases, blocks and graphics profile back at their
// start between tests.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics_profile.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_table.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass.h"
#include "render/passes/render_pass_shaders.h"
#include "render/passes/render_services.h"

namespace Prelk::RenderPass::Testing {

using Lines = std::vector<std::string>;

class PassTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        GraphicsProfile::GetInstance().Reset();
        ResetForTesting();
        ResetPassSystemForTesting();
        ResetCanvasesForTesting();
        SetScreen(1280, 720);
    }
    void TearDown() override {
        ResetCanvasesForTesting();
        ResetPassSystemForTesting();
        ResetEffectShadersForTesting();
        ResetForTesting();
        GraphicsProfile::GetInstance().Reset();
        if (tablesLoaded_) {
            Eva::EmShaderTable::GetInstance()->Release();
            Eva::EmVertexShaderTable::GetInstance()->Release();
            Eva::EmPixelShaderTable::GetInstance()->Release();
            Eva::EmVertexFormatTable::GetInstance()->Release();
        }
        PlayedFrameTest::TearDown();
    }

    // The screen the passes and the canvases size themselves by.
    static void SetScreen(int32_t width, int32_t height) {
        System()->SetViewportSize(width, height);
        View()->SetScreenSize(width, height);
    }

    // The built-in shaders and programs, then one program per post-effect name (each its own
    // pixel shader where the built-ins allow, so decoded lists tell them apart), but `missing`.
    void LoadEffectPrograms(int32_t missing = -1) {
        ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
        Eva::EmVertexShaderTable::GetInstance()->Initialize();
        Eva::EmPixelShaderTable::GetInstance()->Initialize();
        Eva::EmShaderTable::GetInstance()->Initialize();
        tablesLoaded_ = true;
        for (int32_t i = 0; i < kEffectShaderCount; ++i) {
            if (i == missing) continue;
            const std::string line = std::string(GetEffectShaderName(i)) + " Decal_VS Sampler" +
                                     std::to_string(i % 4) + "_PS";
            ASSERT_GE(Eva::EmShaderTable::GetInstance()->AddProgram(line.c_str()), 0) << line;
        }
        Initialize();
    }

    // The recorded lists so far (the open one closed first).
    static Lines Recorded() {
        State()->EndCommandList();
        return Eva::Testing::DecodeArena(*System()->GetCommandArena());
    }
    // The pixel shader the lines set (null when none), and the one a program of the table uses.
    static const void* RecordedPixelShader(const Lines& lines) {
        static const std::string kPrefix = "PixelShaderResource ";
        for (const std::string& line : lines)
            if (line.rfind(kPrefix, 0) == 0)
                return System()->GetCommandArena()->GetObject(
                    static_cast<uint32_t>(std::stoul(line.substr(kPrefix.size()))));
        return nullptr;
    }
    static const void* ProgramPixelShader(int32_t program) {
        const Eva::EmShaderProgram* p = Eva::EmShaderTable::GetInstance()->GetProgram(program);
        return p != nullptr ? p->pixelShaderObject : nullptr;
    }

    bool tablesLoaded_ = false;
};

}  // namespace Prelk::RenderPass::Testing
