// What the sprite targets draw through, started once: a stand-in device of 1280 x 720 recording
// into an arena, the format and shader tables with the two sprite programs, and the sprite
// renderer. Each frame empties the arena, so a long run keeps to its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Fuzz {

// The arena holds arenaBytes; the first call's size is the one kept.
inline Afx::CommandArena* StartSpriteDevice(uint32_t arenaBytes = 1u << 18) {
    static Afx::CommandArena* arena = [arenaBytes] {
        Check(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720) == 0);
        auto* a = new Afx::CommandArena();
        Check(a->Init(arenaBytes, 64) == 0);
        Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
        view->GetRenderState()->AttachArena(a);
        view->GetRenderState()->GetWriter()->Begin(0);
        view->GetShaderGlobals()->BindRenderState(view->GetRenderState());
        Eva::EmVertexFormatTable::GetInstance()->Initialize();
        Eva::EmVertexShaderTable::GetInstance()->Initialize();
        Eva::EmPixelShaderTable::GetInstance()->Initialize();
        Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
        programs->Initialize();
        programs->AddProgram("Sprite SimpleDif_VS SimpleDif_PS");
        programs->AddProgram("SpriteFillColor SimpleDif_VS White_PS");
        Eva::EmSpriteRenderer::GetInstance()->Initialize(nullptr);
        return a;
    }();
    return arena;
}

inline void NextSpriteFrame(Afx::CommandArena* arena) {
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    state->GetWriter()->End();
    arena->Reset();
    state->GetWriter()->Begin(0);
}

// The input bytes each sprite node or player built in use takes from an input's budget: building
// a node on its own copies its whole subtree, so a small input of deep chains could otherwise
// fill both pools and run for seconds.
inline constexpr size_t kSpriteBytesPerObject = 16;

// Whether the nodes and players in use leave room in an input of `size` bytes for more.
inline bool WithinSpriteBudget(size_t size) {
    Eva::EmSpriteStatistics stats;
    Eva::EmSpriteRenderer::GetInstance()->GetStatistics(&stats);
    return static_cast<size_t>(stats.nodesInUse + stats.playersInUse) * kSpriteBytesPerObject <
           size;
}

}  // namespace Prelk::Fuzz
