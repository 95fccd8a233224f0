// Test support for the sprite engine: a stand-in device, the render view recording into an arena
// of its own, the shader and vertex-format tables with the three sprite programs, the sprite
// renderer initialised with the default pools, layouts compiled from text and texture lists of
// chosen sizes; the recorded quads read back from the arena.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "engine/em_heap.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "shim/d3d9/d3d9_device.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_layout_text.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Eva::Testing {

using Quad = std::array<EmSpriteVertex, 4>;

// The quads of the user-pointer draws an arena holds, in order: a sprite strip of n quads (6n - 4
// primitives, the quads joined by two repeated vertices) gives its n quads. A draw of other
// vertices gives its first quad, or nothing with spritesOnly.
inline std::vector<Quad> ArenaQuads(const Afx::CommandArena& arena, bool spritesOnly) {
    std::vector<Quad> quads;
    const uint32_t* words = arena.GetWords();
    const uint32_t total = arena.GetWordCount();
    for (uint32_t i = 0; i < total;) {
        const uint32_t header = words[i];
        const uint32_t size = Afx::CommandSize(header);
        if (header == Afx::kCommandEndWord || size == 0) {
            ++i;
            continue;
        }
        const bool sprite = words[i + 3] == sizeof(EmSpriteVertex);
        if (Afx::CommandOpcode(header) == Afx::CommandOp::kDrawPrimitiveUP &&
            (sprite || !spritesOnly)) {
            // The offset counts in words from the command itself.
            const uint32_t* vertices = words + i + static_cast<int32_t>(words[i + 4]);
            const bool strip = words[i + 1] == 5 && sprite;
            const uint32_t count = strip ? (words[i + 2] + 4) / 6 : 1;
            for (uint32_t q = 0; q < (count > 0 ? count : 1); ++q) {
                Quad quad;
                std::memcpy(static_cast<void*>(quad.data()),
                            vertices + q * 6 * (sizeof(EmSpriteVertex) / 4), sizeof quad);
                quads.push_back(quad);
            }
        }
        i += size;
    }
    return quads;
}

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720),
                  0);
        ASSERT_EQ(arena_.Init(1u << 16, 64), 0);
        State()->AttachArena(&arena_);
        State()->GetWriter()->Begin(0);
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        EmVertexShaderTable::GetInstance()->Initialize();
        EmPixelShaderTable::GetInstance()->Initialize();
        EmShaderTable* programs = EmShaderTable::GetInstance();
        programs->Initialize();
        for (const char* line :
             {"Sprite SimpleDif_VS SimpleDif_PS", "SpriteFillColor SimpleDif_VS White_PS",
              "SpriteLine SimpleDif_VS White_PS"})
            ASSERT_EQ(programs->AddProgram(line), 0) << line;
        EmRenderSystem::GetInstance()->SetViewportSize(1280, 720);
        ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    }
    void TearDown() override {
        Renderer()->Finalize();
        for (EmTextureList* list : textureLists_) list->Destroy();
        EmShaderTable::GetInstance()->Release();
        EmVertexShaderTable::GetInstance()->Release();
        EmPixelShaderTable::GetInstance()->Release();
        EmVertexFormatTable::GetInstance()->Release();
        State()->GetWriter()->End();
        State()->AttachArena(nullptr);
        arena_.Free();
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
    }

    static EmSpriteRenderer* Renderer() { return EmSpriteRenderer::GetInstance(); }
    static EmRenderView* View() { return EmRenderSystem::GetInstance()->GetRenderView(); }
    static EmRenderState* State() { return View()->GetRenderState(); }

    // A checked layout compiled from the text; it lives as long as the test.
    const EmSpriteLayout* Compile(const std::string& text) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(EmCompileSpriteLayout(text, &bytes, &error)) << error;
        layouts_.push_back(std::move(bytes));
        const EmSpriteLayout* layout =
            EmSpriteLayout::Check(layouts_.back().data(), layouts_.back().size(), &error);
        EXPECT_NE(layout, nullptr) << error;
        return layout;
    }
    // A texture list of textures of those sizes (width, height pairs).
    EmTextureList* Textures(const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
        std::vector<std::string> entries;
        for (const auto& [w, h] : sizes) entries.push_back(MakeDds(w, h));
        bundles_.push_back(MakeBundle(entries));
        int32_t error = 0;
        EmTextureList* list =
            EmTextureList::CreateFromEmb(bundles_.back().data(), bundles_.back().size(), 0, &error);
        EXPECT_NE(list, nullptr) << error;
        if (list != nullptr) textureLists_.push_back(list);
        return list;
    }

    std::vector<std::string> Decoded() const { return DecodeArena(arena_); }
    // The quads of the user-pointer draws recorded so far (see ArenaQuads).
    std::vector<Quad> Quads() const { return ArenaQuads(arena_, false); }
    // Empties the arena (one list open again).
    void ClearArena() {
        State()->GetWriter()->End();
        arena_.Reset();
        State()->GetWriter()->Begin(0);
    }

    Afx::CommandArena arena_;
    std::list<std::vector<uint8_t>> layouts_;
    std::list<std::string> bundles_;
    std::vector<EmTextureList*> textureLists_;
};

// Counts the heap allocations of the current thread while it lives.
class AllocationCounter {
public:
    AllocationCounter() {
        Count() = 0;
        SetAllocationHook([](std::size_t) { ++Count(); });
    }
    ~AllocationCounter() { SetAllocationHook(nullptr); }
    int Get() const { return Count(); }

private:
    static int& Count() {
        static thread_local int count = 0;
        return count;
    }
};

}  // namespace Prelk::Eva::Testing
