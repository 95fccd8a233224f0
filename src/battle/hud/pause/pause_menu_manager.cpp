// The pause-menu manager base: option background, portrait and veil.
#include "battle/hud/pause/pause_menu_manager.h"

#include <new>

#include "battle/hud/pause/menu_portrait.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::Game::Pause {

// The portrait is allocated without throwing, so a failed allocation leaves it null and the
// background is drawn without it. The archive is only named here; LoadResources starts reading it.
IPauseMenuManager::IPauseMenuManager()
    : backgroundFile_(kOptionBackgroundArchive, nullptr, nullptr),
      portrait_(new (std::nothrow) MenuPortrait()) {}

// Defined here because the header only forward-declares MenuPortrait, and unique_ptr needs the
// complete type to delete it.
IPauseMenuManager::~IPauseMenuManager() = default;

void IPauseMenuManager::LoadResources() {
    backgroundFile_.Load();
}

// Meant to be polled: the first call after the archive has loaded creates the movie, and later
// calls return at the early test. A failed creation is tried again on the next call.
bool IPauseMenuManager::IsReady() {
    if (!backgroundFile_.IsLoaded()) return false;
    if (background_.IsValid()) return true;
    GFx::FileTableHandle files;
    backgroundFile_.GetFileTable(&files);
    GFx::Manager::GetInstance()->CreateMovie(&background_, kOptionBackgroundMovie, files, nullptr,
                                             0);
    return background_.IsValid();
}

// The movie goes before the file it was created from. The portrait is made only in the
// constructor, so loading again brings back the background without it.
void IPauseMenuManager::UnloadResources() {
    background_.Reset();
    backgroundFile_.Unload();
    portrait_.reset();
}

void IPauseMenuManager::DrawBackground(int32_t fighter) {
    if (IsFullScreen() && background_.IsValid()) {
        Game::DrawMovie(&background_, kBackgroundLayer);
        if (portrait_ != nullptr) portrait_->Run(fighter);
        return;
    }
    // The plain menu (or a panel without its background): the battle stays visible, dimmed.
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    if (view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    state->SetSortLayer(kVeilSortLayer);
    // The group is looked up by pass kind because the battle decides which group draws over the
    // finished frame.
    state->SetSortGroup(state->GetPassGroup(kOverlayPassKind));
    state->SetSortSubGroup(kVeilSubGroup);
    state->SetSortOrder(kVeilOrder);
    state->ApplySortKey();
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    Eva::EmFillScreen(view, kVeilColour, 0.0f);
    state->SetSamplerFilter(0, Eva::kEmFilterPoint, Eva::kEmFilterPoint, Eva::kEmFilterLinear, 1);
    state->SetBlendState(0, Eva::kEmBlendOff);
    state->SetDepthState(1, 1);
    // Popping brings back the caller's key parts; the second ApplySortKey puts them into effect,
    // so later draws do not land in the veil's layer.
    state->PopSortKey();
    state->ApplySortKey();
}

}  // namespace Prelk::Game::Pause
