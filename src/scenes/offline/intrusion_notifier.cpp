// The intrusion notice.
#include "scenes/offline/intrusion_notifier.h"

#include <algorithm>

#include "data/records/option_data.h"
#include "engine/em_color.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "sound/sound_manager.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// Sort layer 3, sub-group 12; the challenger's notice in front of the other kinds'.
constexpr uint32_t kNoticeLayer = 3;
constexpr uint32_t kNoticeSubGroup = 12;
constexpr uint32_t kChallengerOrder = 2050;
constexpr uint32_t kOtherOrder = 2049;
// The sound categories the notice plays at full volume (category 12 has no volume).
constexpr int32_t kNoticeCategories[2] = {3, 12};
constexpr uint32_t kBlack = 0xFF000000u;

}  // namespace

std::string IntrusionNoticePath(int32_t kind, const char* language) {
    // A null language becomes an empty code, since building a std::string from null is undefined.
    // The secret boss's path does not use the code.
    const std::string code = language != nullptr ? language : "";
    switch (kind) {
        case kNoticeChallenger:
            return "ui\\intrusion\\" + code + "\\intrusion.emz";
        case kNoticeRival:
            return "ui\\intrusion\\" + code + "\\rival.emz";
        case kNoticeSecretBoss:
            return "ui\\intrusion\\CMN\\secret.emz";
        default:
            return {};
    }
}

uint32_t IntrusionFadeColour(int32_t frame) {
    if (frame < kNoticeFadeStart) return 0;
    // The fade spans 201 - 180 = 21 frames: frame 190 gives 10/21, an alpha of about 121 of 255.
    // From frame 201 on the ratio is held at 1.
    const float t = std::min(static_cast<float>(frame - kNoticeFadeStart) /
                                 static_cast<float>(kNoticeBlack - kNoticeFadeStart),
                             1.0f);
    // Starts from transparent black, so only the alpha changes on the way to opaque black.
    Eva::EmColor colour(0);
    colour.LerpTo(Eva::EmColor(kBlack), t);
    return colour.packed;
}

IntrusionNotifier::IntrusionNotifier() = default;

IntrusionNotifier::~IntrusionNotifier() {
    Release();
}

void IntrusionNotifier::Load(int32_t kind) {
    // A held file blocks every further request, even for another kind, until Release.
    if (bind_ != nullptr) return;
    const std::string path = IntrusionNoticePath(kind, Game::GetUiLanguageCode());
    if (path.empty()) return;
    kind_ = kind;
    bind_ = std::make_shared<Game::Sprite::BindResource>(path.c_str());
}

bool IntrusionNotifier::IsReady() {
    // built_ records that the build was tried and control_ whether it worked. A file without the
    // node is therefore not built again on each call, and HasFailed can report it.
    if (built_) return control_ != nullptr;
    if (bind_ == nullptr || !bind_->IsReady()) return false;
    built_ = true;
    factory_ = std::make_shared<Game::Sprite::Factory>(bind_);
    control_ = std::make_unique<Game::Sprite::SingleNodeControl>(factory_, GetDrawList(), 1,
                                                                 "Intrusion");
    if (control_->GetNode() == nullptr) {
        control_.reset();
        return false;
    }
    AddChild(control_.get());
    return true;
}

uint32_t IntrusionNotifier::Start() {
    const uint32_t started = ControlContainer::Start();
    // When the container refuses to start, the running sounds and the volumes are left alone.
    if (started == 0) return 0;
    MarkStarted();
    frame_ = 0;
    Game::Sound::StopAll();
    for (int32_t category : kNoticeCategories) Game::Sound::SetCategoryVolume(category, 1.0f);
    return started;
}

void IntrusionNotifier::Stop() {
    // Read before the flag is cleared. Release and the destructor also stop notices that never
    // started, and those must not reapply the volumes.
    const bool wasStarted = IsStarted();
    ControlContainer::Stop();
    ClearStarted();
    // The notice's full volume ends with it: the player's own volumes come back.
    if (wasStarted)
        if (const Game::OptionData* options = Game::GetRootOptionData()) options->ApplyVolumes();
}

void IntrusionNotifier::Update() {
    if (bind_ == nullptr || !bind_->IsReady()) return;
    // Frames count only once the file is ready, so the first such update after Start makes this 1.
    ++frame_;
    // The secret boss's notice is pixel art: its cells are sampled sharp.
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    // The sprite renderer is shared, so its filter is put back after this notice's controls have
    // updated.
    const uint32_t savedFilter = renderer->GetFilterFlag();
    renderer->SetFilterFlag(kind_ == kNoticeSecretBoss ? 1 : 0);
    ControlContainer::Update();
    renderer->SetFilterFlag(savedFilter);
    if (Game::Sprite::DrawList* list = GetDrawList()) list->Update(0, Eva::kEmSpriteLayerEvery);
}

void IntrusionNotifier::Render() {
    if (bind_ == nullptr || !bind_->IsReady()) return;
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    Eva::EmRenderView* view = system != nullptr ? system->GetRenderView() : nullptr;
    if (view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    // Keeps the group of the caller's sort key and replaces the other parts; the pop and the
    // second apply at the end bring the caller's key back.
    state->SetSortKeyParts(kNoticeLayer, state->GetSortKeyParts().group, kNoticeSubGroup,
                           kind_ == kNoticeChallenger ? kChallengerOrder : kOtherOrder);
    state->ApplySortKey();
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    Eva::EmFillScreen(view, kNoticeVeil, 0.0f);
    if (Game::Sprite::DrawList* list = GetDrawList())
        list->Render(view, 0, Eva::kEmSpriteLayerEvery, 0);
    if (frame_ >= kNoticeFadeStart) {
        // Set again so that the fade does not depend on the blend state the sprites left behind.
        state->SetBlendState(0, Eva::kEmBlendAlpha);
        Eva::EmFillScreen(view, IntrusionFadeColour(frame_), 0.0f);
    }
    state->PopSortKey();
    state->ApplySortKey();
}

bool IntrusionNotifier::IsFinished() const {
    // A file that is still loading also counts as finished, so this marks the end of a notice only
    // once IsReady has returned true.
    return bind_ == nullptr || !bind_->IsReady() || frame_ > kNoticeLastFrame;
}

bool IntrusionNotifier::HasFailed() const {
    return bind_ != nullptr && (bind_->IsError() || (built_ && control_ == nullptr));
}

void IntrusionNotifier::Release() {
    Stop();
    // The container was given a plain pointer to the control, so it is emptied before the control
    // is destroyed. The factory and the file follow, in reverse order of their making.
    ClearChildren(false);
    control_.reset();
    factory_.reset();
    bind_.reset();
    built_ = false;
    frame_ = 0;
}

}  // namespace Prelk::GameEvents::Arcade
