// The subtitle line display: slots, their fades and their drawing.
#include "ui/subtitle_display.h"

#include <algorithm>

#include "platform/afx_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

namespace Prelk::Game {

namespace {

// The reference screen the offsets and the layout are written for.
constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;
// Over everything of the frame: layer 3, the final (overlay) group, sub-group 12, order 1.
constexpr Eva::EmSortKeyParts kSubtitleKey = {3, 33, 12, 1};
constexpr uint32_t kSampler = 0;
// The flags texture bundles ("#EMB" packages of pictures) are loaded with.
constexpr uint32_t kBundleFlags = 3;

}  // namespace

SubtitleDisplay::SubtitleDisplay() : slots_(kSlotCount) {}

SubtitleDisplay::~SubtitleDisplay() {
    Destroy();
}

const SubtitleDisplay::Slot* SubtitleDisplay::GetSlot(int32_t slot) const {
    if (slot < 0 || slot >= GetSlotCount()) return nullptr;
    return &slots_[static_cast<size_t>(slot)];
}

// Keeps its own copy of the line. After Destroy the slot count is 0 and each call is refused.
int32_t SubtitleDisplay::ShowLine(int32_t slot, const SubtitleLine& line) {
    if (slot < 0 || slot >= kSlotCount || slot >= GetSlotCount()) return 0;
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.state != kFree) return 0;
    s.line = line;
    s.state = kFadingIn;
    s.counter = line.fadeInFrames;
    return 1;
}

void SubtitleDisplay::HideLine(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount || slot >= GetSlotCount()) return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    // A slot already fading out keeps its counter, so repeated calls cannot restart the fade.
    if (s.state != kFadingIn && s.state != kShown) return;
    s.state = kFadingOut;
    // The fade-out runs its full length even when it cuts a fade-in short.
    s.counter = s.line.fadeOutFrames;
}

void SubtitleDisplay::Clear() {
    for (Slot& s : slots_) {
        s.state = kFree;
        s.counter = 0;
    }
}

bool SubtitleDisplay::IsLineBusy(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return false;
    const Slot* s = GetSlot(slot);
    return s != nullptr && s->state != kFree;
}

void SubtitleDisplay::Update() {
    for (Slot& s : slots_) {
        if (s.state == kFree) continue;
        // The update that brings the counter to 0 leaves the state alone; the next one changes it.
        // A fade-in of 10 frames stays kFadingIn for 10 updates and becomes kShown on the 11th.
        if (s.counter > 0) {
            --s.counter;
            continue;
        }
        switch (s.state) {
            case kFadingOut:
                s.state = kFree;
                break;
            case kShown:
                // A counter of -1 keeps the line until HideLine.
                if (s.counter == 0) {
                    s.state = kFadingOut;
                    s.counter = s.line.fadeOutFrames;
                }
                break;
            case kFadingIn:
                s.state = kShown;
                s.counter = s.line.shownFrames;
                break;
            default:
                break;
        }
    }
}

// Fades are linear in the counter: fading out with 4 of 5 frames left gives 204, fading in with 3
// of 10 left gives 178.5, truncated to 178.
uint32_t SubtitleDisplay::SlotAlpha(const Slot& slot) {
    // Full alpha also stands for a fade of 0 frames, which must not reach the divisions below.
    float alpha = 255.0f;
    const float counter = static_cast<float>(slot.counter);
    if (slot.state == kFadingOut && slot.line.fadeOutFrames > 0)
        alpha = counter / static_cast<float>(slot.line.fadeOutFrames) * 255.0f;
    else if (slot.state == kFadingIn && slot.line.fadeInFrames > 0)
        alpha = (1.0f - counter / static_cast<float>(slot.line.fadeInFrames)) * 255.0f;
    // The lower clamp has to come before the cast: converting a float of -1 or less to an unsigned
    // type is undefined.
    alpha = std::max(alpha, 0.0f);
    return std::min(static_cast<uint32_t>(alpha), 255u);
}

bool SubtitleDisplay::Place(const SubtitleLine& line, float textureWidth, float textureHeight,
                            const SubtitleScreen& screen, SubtitlePlacement* out) const {
    if (out == nullptr || screen.width <= 0 || screen.height <= 0) return false;
    const float w = static_cast<float>(screen.width);
    const float h = static_cast<float>(screen.height);
    // The display's ratio against the ratio of the screen's pixels: 1 when they agree. For 16:9 on
    // 1280 x 1024 it is 1.778 / 1.25 = 1.42, and heights grow by that factor.
    const float aspect = screen.aspectRatio / (w / h);
    float sx = 0.0f;
    float sy = 0.0f;
    switch (screen.aspectMode) {
        case 0:
            sx = w / kReferenceWidth;
            sy = h / kReferenceHeight * aspect;
            break;
        case 1:
        case 2:
            // The letterboxed modes scale by whole multiples of the viewport.
            if (screen.viewportHeight == 0) return false;
            sx = w / kReferenceWidth;
            // An integer division: 1440 rows over a viewport of 720 give 2, 1000 over 720 give 1.
            // The vertical scale starts from sx, not from the screen's height.
            sy = sx * static_cast<float>(screen.height / screen.viewportHeight) * aspect;
            break;
        case 3:
            if (screen.viewportWidth == 0) return false;
            // Here the height leads both scales. On 2560 x 720 with a viewport 1152 wide and a
            // ratio of 1.6, sx is 1 x 2 = 2 and sy is 1 x 1.6 / 3.556 = 0.45.
            sx = h / kReferenceHeight * static_cast<float>(screen.width / screen.viewportWidth);
            sy = h / kReferenceHeight * aspect;
            break;
        // Another mode leaves both scales at 0: the line counts as placed but has no size.
        default:
            break;
    }
    // The anchor is a fraction of the actual screen, so it takes no scale; offsets are reference
    // pixels and do. At 1280 wide, anchor 0.5 with no offset gives 640.
    out->centreX = w * x_ + line.xOffset * sx;
    out->centreY = h * y_ + line.yOffset * sy;
    out->width = textureWidth * scale_ * sx;
    out->height = textureHeight * scale_ * sy;
    return true;
}

SubtitleScreen SubtitleDisplay::CurrentScreen() {
    SubtitleScreen screen;
    // Without a render system the size stays 0 x 0, which Place turns down.
    if (Eva::EmRenderSystem* render = Eva::EmRenderSystem::GetInstance())
        render->GetRenderView()->GetScreenSize(&screen.width, &screen.height);
    if (Afx::System* system = Afx::System::GetInstance()) {
        screen.viewportWidth = system->GetViewportWidth();
        screen.viewportHeight = system->GetViewportHeight();
        screen.aspectRatio = system->GetAspectRatio();
        screen.aspectMode = system->GetAspectMode();
    }
    return screen;
}

void SubtitleDisplay::Render() const {
    Eva::EmRenderSystem* render = Eva::EmRenderSystem::GetInstance();
    if (render == nullptr || textures_ == nullptr) return;
    Eva::EmRenderView* view = render->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    const SubtitleScreen screen = CurrentScreen();
    state->PushSortKey();
    state->SetSortKeyParts(kSubtitleKey.layer, kSubtitleKey.group, kSubtitleKey.subGroup,
                           kSubtitleKey.order);
    state->ApplySortKey();
    for (const Slot& s : slots_) {
        if (s.state == kFree) continue;
        // A line whose picture the list does not hold draws nothing.
        const Eva::EmTexture* texture = textures_->GetTexture(s.line.index);
        if (texture == nullptr) continue;
        SubtitlePlacement place;
        if (!Place(s.line, static_cast<float>(textures_->GetWidth(s.line.index)),
                   static_cast<float>(textures_->GetHeight(s.line.index)), screen, &place))
            continue;
        state->SetSamplerFilter(kSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                                Eva::kEmFilterLinear, 1);
        state->SetBlendState(0, Eva::kEmBlendAlpha);
        state->SetDepthState(0, 0);
        texture->Bind(view, kSampler);
        const uint32_t colour = (SlotAlpha(s) << 24) | 0x00FFFFFFu;
        const uint32_t colours[Eva::kEmCornerCount] = {colour, colour, colour, colour};
        const float halfW = place.width / 2.0f;
        const float halfH = place.height / 2.0f;
        // The textured and coloured quad takes the view's own 2D program and layout.
        Eva::EmDrawScreenRect(view,
                              Eva::EmRect{place.centreX - halfW, place.centreY - halfH,
                                          place.centreX + halfW, place.centreY + halfH},
                              Eva::EmUvRect{0.0f, 0.0f, 1.0f, 1.0f}, colours, 0.0f);
        // These are fixed values, not the ones found on entry: after a drawn line, later code gets
        // point filtering, wrapped addressing and depth state 1, 1.
        state->SetSamplerFilter(kSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                                Eva::kEmFilterLinear, 1);
        state->SetSamplerAddress(kSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
        state->SetDepthState(1, 1);
    }
    state->PopSortKey();
    // Applied again so that later draws go by the key the pop brought back.
    state->ApplySortKey();
}

int32_t SubtitleDisplay::BindTextures(const void* bundle, size_t size) {
    if (textures_ != nullptr) {
        // The old list goes before the new one is made. Clearing the pointer means a failed Create
        // leaves null, not a deleted list.
        textures_->Destroy();
        textures_ = nullptr;
    }
    textures_ = Eva::EmTextureList::Create("subtitle_display", __LINE__);
    if (textures_ == nullptr) return -1;
    // The list stays held even when its load fails; Destroy or the next call releases it.
    return textures_->Load(bundle, size, kBundleFlags);
}

Eva::EmTextureList* SubtitleDisplay::DetachTextures() {
    Eva::EmTextureList* textures = textures_;
    textures_ = nullptr;
    return textures;
}

// May run twice, as when the destructor follows an explicit call: by then the pointer is null and
// the slots are gone. The slots are not made again, so the display takes no more lines.
void SubtitleDisplay::Destroy() {
    Clear();
    if (textures_ != nullptr) {
        textures_->Destroy();
        textures_ = nullptr;
    }
    slots_.clear();
}

}  // namespace Prelk::Game
