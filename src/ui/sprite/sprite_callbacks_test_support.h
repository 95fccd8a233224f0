// Test support for the sprite callbacks: the sprite engine's fixture with the game's callbacks
// registered, the filter programs (and their "Mrt" twins) in the shader table, the view's shader
// globals recording into the test arena, and helpers that play a one-action layout and pick the
// recorded lines of a draw.
#pragma once

#include <string>
#include <vector>

#include "render/core/em_shader_globals.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Game::Sprite::Testing {

inline constexpr const char* kFilterProgramNames[] = {
    "SpriteStrokeT2",       "SpriteDirBlur",        "SpriteRadialBlur",
    "SpriteTwistBlur",      "SpriteGaussianBlur",   "SpriteSobelEdge",
    "SpritePrewittEdge",    "SpriteLaplacian4Edge", "SpriteLaplacian8Edge",
};

class SpriteCallbackTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        AddFilterPrograms();
        View()->GetShaderGlobals()->BindRenderState(State());
        RegisterSpriteCallbacks();
    }

    // Both programs of every filter, drawn with a built-in pair (the stand-in never runs them).
    static void AddFilterPrograms() {
        Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
        for (const char* name : kFilterProgramNames)
            for (const std::string& program : {std::string(name), "Mrt" + std::string(name)})
                ASSERT_EQ(programs->AddProgram((program + " SimpleDif_VS SimpleDif_PS").c_str()), 0)
                    << program;
    }

    // A started player of a layout with the single action "a".
    Eva::EmSpriteActionPlayer* Play(const std::string& text, Eva::EmTextureList* textures) {
        const Eva::EmSpriteLayout* layout = Compile(text);
        if (layout == nullptr) return nullptr;
        Eva::EmSpriteActionPlayer* player =
            Eva::CreateSpriteActionPlayerByName(layout, "a", textures);
        EXPECT_NE(player, nullptr);
        return player;
    }

    // The recorded lines that start with one of the prefixes, in order.
    std::vector<std::string> Lines(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const std::string& line : Decoded())
            for (const std::string& prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
};

}  // namespace Prelk::Game::Sprite::Testing
