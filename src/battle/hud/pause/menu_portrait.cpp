// The pause panels' fighter portrait.
#include "battle/hud/pause/menu_portrait.h"

#include "battle/resource/battle_resource.h"
#include "battle/resource/resource_manager.h"
#include "data/tables/fighter_table.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Game::Pause {

namespace {

// Valid fighters are 0 to 43. PicturePath and Run both check against this, so the code table is
// never asked about a number outside it.
constexpr int32_t kRosterSize = 44;
constexpr uint32_t kPortraitFileFlags = 0x4000;
constexpr uint32_t kSampler = 0;
// Together the sort key of UI layer 2: over the option background.
constexpr uint32_t kSortLayer = 3;
constexpr uint32_t kSortGroup = 33;
constexpr uint32_t kSortSubGroup = 12;
constexpr uint32_t kSortOrder = 2;
constexpr uint32_t kAddressBorder = 4;

}  // namespace

// One handler for each state. Run picks it by the state's number, so the order here has to match
// the state constants: request, loading, fading in, shown.
MenuPortrait::MenuPortrait() : handlers_{&Request, &Loading, &FadingIn, &Shown} {}

MenuPortrait::~MenuPortrait() {
    Release();
}

// A fighter whose code is "abc" gives "ui\chara_select\chara\sel_abc.tex.emz". An empty string
// means there is no picture, either off the roster or without a code.
std::string MenuPortrait::PicturePath(int32_t fighter) {
    const char* code = fighter >= 0 && fighter < kRosterSize ? GetFighterCode(fighter) : nullptr;
    if (code == nullptr) return std::string();
    return std::string("ui\\chara_select\\chara\\sel_") + code + ".tex.emz";
}

uint32_t MenuPortrait::AlphaByte(float alpha) {
    const float value = alpha * 255.0f;
    // Not `value > 0`: NaN gives 0 too.
    if (!(value > 0.0f)) return 0;
    // Clamped before the cast, since converting a float too large for the integer type is
    // undefined. In between, the fraction is cut: 0.5 gives 127.5 and so 127.
    if (value >= 255.0f) return 255;
    return static_cast<uint32_t>(value);
}

// Called with the wanted fighter each time; the current state's handler does the loading and
// drawing. Folding every fighter off the roster into -1 means that going from one to another is
// not seen as a change.
void MenuPortrait::Run(int32_t fighter) {
    // A fighter off the roster has no picture: it is asked for as none.
    if (fighter < 0 || fighter >= kRosterSize) fighter = -1;
    handlers_[state_](this, fighter);
}

// Gives up the texture and returns to the first state, so a later Run starts afresh. Calling it
// twice does no harm, as the pointer is cleared.
void MenuPortrait::Release() {
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
    fighter_ = -1;
    state_ = kRequest;
    frames_ = 0;
}

// Also called by the other three handlers when the fighter changes. The old picture goes first, so
// nothing is drawn until the new one is built.
void MenuPortrait::Request(MenuPortrait* self, int32_t fighter) {
    if (self->texture_ != nullptr) self->texture_->Release();
    self->texture_ = nullptr;
    self->frames_ = 0;
    Battle::ResourceManager* manager = Battle::ResourceManager::GetInstance();
    // Without the resource thread nothing would ever build (or free) the picture: it is asked
    // for again in a later frame.
    const std::string path = PicturePath(fighter);
    if (fighter < 0 || path.empty() || !manager->IsStarted()) {
        self->fighter_ = -1;
        self->state_ = kRequest;
        return;
    }
    self->texture_ = Battle::TextureResource::Create(path.c_str(), kPortraitFileFlags);
    manager->Add(self->texture_);
    self->texture_->EnableBuild(0);
    self->fighter_ = fighter;
    self->state_ = kLoading;
}

void MenuPortrait::Loading(MenuPortrait* self, int32_t fighter) {
    if (fighter != self->fighter_) {
        Request(self, fighter);
        return;
    }
    // Until the build is done nothing is drawn and the state stays the same. The first visible
    // frame comes with the next Run.
    if (self->texture_ != nullptr && self->texture_->GetState() == Battle::kResourceBuilt) {
        self->state_ = kFadingIn;
        self->frames_ = 0;
    }
}

void MenuPortrait::FadingIn(MenuPortrait* self, int32_t fighter) {
    if (fighter != self->fighter_) {
        Request(self, fighter);
        return;
    }
    // Counted before drawing, so the first frame already shows one step of the fade instead of
    // nothing.
    ++self->frames_;
    self->Draw(static_cast<float>(self->frames_) * kFadeStep);
    if (self->frames_ > kFadeFrames - 1) self->state_ = kShown;
}

void MenuPortrait::Shown(MenuPortrait* self, int32_t fighter) {
    if (fighter != self->fighter_) {
        Request(self, fighter);
        return;
    }
    self->Draw(1.0f);
}

void MenuPortrait::Draw(float alpha) const {
    Eva::EmTextureList* list = texture_ != nullptr ? texture_->GetTextureList() : nullptr;
    Eva::EmTexture* texture = list != nullptr && list->GetCount() > 0 ? list->GetTexture(0) : nullptr;
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    // Leaves before the sort key is pushed, so every push below has its pop.
    if (texture == nullptr || view == nullptr) return;
    const uint32_t a = AlphaByte(alpha);
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    state->SetSortKeyParts(kSortLayer, kSortGroup, kSortSubGroup, kSortOrder);
    state->ApplySortKey();
    state->SetSamplerFilter(kSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            Eva::kEmFilterLinear, 1);
    state->SetSamplerAddress(kSampler, kAddressBorder, kAddressBorder);
    state->SetDepthFunc(Eva::kEmCompareLessEqual);
    state->SetDepthState(0, 0);
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    state->SetCullMode(Eva::kEmCullCounterClockwise);
    // Coordinates of the sprite layer's 1280 x 720 reference screen.
    int32_t savedWidth = 0, savedHeight = 0;
    view->GetScreenSize(&savedWidth, &savedHeight);
    Eva::EmSpriteScreen screen;
    Eva::EmSpriteRenderer::GetInstance()->GetScreen(&screen);
    view->SetScreenSize(static_cast<int32_t>(screen.width), static_cast<int32_t>(screen.height));
    texture->Bind(view, kSampler);
    // The picture keeps its own size around a fixed centre: one of 400 x 600 reaches 200 to each
    // side and 300 up and down.
    const float halfWidth = static_cast<float>(list->GetWidth(0)) / 2.0f;
    const float halfHeight = static_cast<float>(list->GetHeight(0)) / 2.0f;
    const Eva::EmRect rect{kCentreX - halfWidth, kCentreY - halfHeight, kCentreX + halfWidth,
                           kCentreY + halfHeight};
    // White with the alpha in the top byte, so only the opacity changes: 127 gives 0x7FFFFFFF.
    const uint32_t colour = (a << 24) | 0x00FFFFFFu;
    const uint32_t colours[Eva::kEmCornerCount] = {colour, colour, colour, colour};
    Eva::EmDrawScreenRect(view, rect, Eva::EmUvRect{0.0f, 0.0f, 1.0f, 1.0f}, colours, 0.0f);
    // The view is shared, so its own screen size goes back before anything else draws with it.
    view->SetScreenSize(savedWidth, savedHeight);
    state->SetSamplerFilter(kSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterLinear, 1);
    state->SetSamplerAddress(kSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
    state->SetDepthState(1, 1);
    state->PopSortKey();
    // Popping brings the old key back, and applying it puts it to use for the draws that follow.
    state->ApplySortKey();
}

}  // namespace Prelk::Game::Pause
