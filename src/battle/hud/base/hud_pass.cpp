/*
 * Brackets a view's draw passes with a push and a pop of the render state's sort key. The
 * constructor pushes, Begin overwrites the key's parts and applies them, and the destructor pops
 * and applies the restored key.
 */
#include "battle/hud/base/hud_pass.h"

#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

namespace Prelk::Game::Battle::Hud {

DrawPassScope::DrawPassScope() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    view_ = system != nullptr ? system->GetRenderView() : nullptr;
    if (view_ != nullptr) view_->GetRenderState()->PushSortKey();
}

DrawPassScope::~DrawPassScope() {
    if (view_ == nullptr) return;
    Eva::EmRenderState* state = view_->GetRenderState();
    state->PopSortKey();
    state->ApplySortKey();
}

void DrawPassScope::Begin(const uint32_t (&key)[4]) {
    if (view_ == nullptr) return;
    Eva::EmRenderState* state = view_->GetRenderState();
    state->SetSortKeyParts(key[0], key[1], key[2], key[3]);
    state->ApplySortKey();
}

}  // namespace Prelk::Game::Battle::Hud
