// The arcade game's player entries, mode status and status display.
#include "scenes/offline/arcade_mode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/records/progress_data.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "input/pad_list.h"
#include "input/pad_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// The texture file is kept while its textures live on its bytes.
constexpr uint32_t kStatusFileFlags = 0x4000;
constexpr uint32_t kStatusTextureFlags = 3;
// Sort layer 3, sub-group 12, order 2048: over the battle's HUD.
constexpr uint32_t kStatusLayer = 3;
constexpr uint32_t kStatusSubGroup = 12;
constexpr uint32_t kStatusOrder = 2048;
constexpr uint32_t kSampler = 0;
// The two sides' rectangles of the 1280 by 720 screen.
constexpr float kStatusRects[2][4] = {{372.0f, 64.0f, 560.0f, 92.0f},
                                      {718.0f, 64.0f, 906.0f, 92.0f}};
constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
constexpr double kPi = 3.14159265358979323846;

// Fades out over half a second and stays dark the other half.
uint32_t BlinkColour(int32_t counter) {
    const double alpha = std::sin((3.0 * counter + 90.0) * kPi / 180.0);
    const double clamped = std::clamp(alpha, 0.0, 1.0);
    const uint32_t a = static_cast<uint32_t>(std::lround(clamped * 255.0));
    return (a << 24) | 0x00FFFFFFu;
}

}  // namespace

PlayerEntry::PlayerEntry() {
    Reset();
}

void PlayerEntry::Reset() {
    const Game::CharaCustomData defaults;
    std::memcpy(selection, defaults.bytes, sizeof selection);
    selectionExtra = defaults.bytes[8];
    carry0 = 0;
    carry1 = 0;
    continues = 0;
    run.reset();
    entered = 0;
}

ModeStatus::ModeStatus(Pad::ISystem* pads, DialogWaitQuery dialogWaiting)
    : pads_(pads), dialogWaiting_(std::move(dialogWaiting)) {}

Pad::ISystem* ModeStatus::Pads() const {
    return pads_ != nullptr ? pads_ : Pad::System::GetInstance();
}

bool ModeStatus::DialogWaiting() const {
    if (dialogWaiting_) return dialogWaiting_();
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    return dialogs != nullptr && dialogs->IsWaitingInput(0);
}

int32_t ModeStatus::IsPlaying(int32_t side) {
    if (!Valid(side) || locked_ != 0) return 0;
    const int32_t state = sides_[side].state;
    return state == kStatePlaying || state == kStateContinue ? 1 : 0;
}

void ModeStatus::SetSideActive(int32_t side, int32_t value) {
    if (Valid(side)) sides_[side].entryAllowed = value;
}

void ModeStatus::SetEntryAllowedExcept(int32_t side, int32_t value) {
    if (Valid(side)) SetSideActive(1 - side, value);
}

void ModeStatus::SetEntryAllowedAll(int32_t value) {
    SetSideActive(0, value);
    SetSideActive(1, value);
}

int32_t ModeStatus::CanEnter(int32_t side) {
    if (!Valid(side) || locked_ != 0 || sides_[side].entryAllowed == 0) return 0;
    const int32_t state = sides_[side].state;
    return state == kStateNotInGame || state == kStateContinue || state == kStateGameOver ? 1 : 0;
}

// Leaving the countdown forgets its frames, leaving game over its timer.
void ModeStatus::ChangeState(Side& side, int32_t state) {
    if (side.state == kStateContinue && state != kStateContinue) side.continueCountdown = 0;
    if (side.state == kStateGameOver && state != kStateGameOver) side.gameOverTimer = 0;
    side.state = state;
}

void ModeStatus::SetPlaying(int32_t side) {
    if (Valid(side)) ChangeState(sides_[side], kStatePlaying);
}

void ModeStatus::OnSideDefeated(int32_t side) {
    if (!Valid(side) || sides_[side].state == kStateContinue) return;
    Side& s = sides_[side];
    ChangeState(s, kStateContinue);
    s.continueResult = kContinueCounting;
    s.continueCountdown = kContinueFrames;
}

void ModeStatus::OnSideOut(int32_t side) {
    if (Valid(side)) ChangeState(sides_[side], kStateOut);
}

void ModeStatus::OnGameOver(int32_t side) {
    if (!Valid(side) || sides_[side].state == kStateGameOver) return;
    Side& s = sides_[side];
    ChangeState(s, kStateGameOver);
    s.gameOverTimer = kGameOverFrames;
    if (IsPlaying(0) == 0 && IsPlaying(1) == 0) SetEntryAllowedExcept(side, 0);
}

int32_t ModeStatus::GetContinueState(int32_t side) {
    return Valid(side) ? sides_[side].state : 0;
}

int32_t ModeStatus::GetContinueAnswer(int32_t side) {
    return Valid(side) ? sides_[side].continueResult : 0;
}

int32_t ModeStatus::GetContinueTime(int32_t side) {
    return Valid(side) ? sides_[side].continueCountdown : 0;
}

int32_t ModeStatus::GetGameOverTimer(int32_t side) const {
    return Valid(side) ? sides_[side].gameOverTimer : 0;
}

int32_t ModeStatus::IsEntryAllowed(int32_t side) const {
    return Valid(side) ? sides_[side].entryAllowed : 0;
}

void ModeStatus::CountdownStep(int32_t side) {
    Side& s = sides_[side];
    s.continueResult = kContinueCounting;
    if (s.continueCountdown < 0) s.continueCountdown = 0;
    if (s.continueCountdown != 0) {
        // A side that may not enter (a challenger holds it) waits with its countdown.
        if (s.entryAllowed == 0) return;
        Pad::PadImpl pad(side, Pad::kInputLayerFree, Pads());
        const uint32_t pressed = pad.GetTrigger();
        if ((pressed & kContinueButton) != 0)
            s.continueResult = kContinueAccepted;
        else if ((pressed & kHurryButtons) != 0)
            s.continueCountdown = s.continueCountdown / 60 * 60;
        else
            --s.continueCountdown;
        return;
    }
    // Time is up: the menus go back to the player who has the menu input.
    Pad::ISystem* pads = Pads();
    const int32_t menuPlayer = pads->GetPrimaryPlayer();
    if (menuPlayer == 0 || menuPlayer == 1) {
        pads->SetJoined(1 - menuPlayer, 0);
        pads->SetFreeMode(1);
        pads->AssignDevice(0, pads->GetDevice(menuPlayer));
    }
    s.continueResult = kContinueDeclined;
}

void ModeStatus::Update() {
    if (locked_ != 0) return;
    // One continue press a frame: the side that takes it keeps it from the other.
    bool pressTaken = false;
    for (int32_t i = 0; i < 2; ++i) {
        Side& s = sides_[i];
        switch (s.state) {
            case kStateContinue:
                if (s.continueResult == kContinueCounting) {
                    if (pressTaken || DialogWaiting()) break;
                    CountdownStep(i);
                    if (s.continueResult == kContinueAccepted) pressTaken = true;
                } else if (s.continueResult == kContinueAccepted) {
                    pressTaken = true;
                } else if (s.continueResult == kContinueDeclined) {
                    ChangeState(s, kStateOut);
                }
                break;
            case kStateGameOver:
                if (IsPlaying(0) == 0 && IsPlaying(1) == 0) break;
                if (--s.gameOverTimer <= 0) ChangeState(s, kStateNotInGame);
                break;
            case kStateOut:
                ChangeState(s, kStateGameOver);
                s.gameOverTimer = kGameOverFrames;
                if (IsPlaying(0) == 0 && IsPlaying(1) == 0) SetEntryAllowedExcept(i, 0);
                break;
            default:
                break;
        }
    }
}

std::string StatusTexturePath(const char* language) {
    return std::string("ui\\arcade_status\\") + (language != nullptr ? language : "") +
           "\\arcade_status.tex.emz";
}

StatusDisplay::~StatusDisplay() {
    ReleaseTexture();
}

void StatusDisplay::RequestTexture(const char* language) {
    ReleaseTexture();
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    if (loader == nullptr || loader->IsInitialized() == 0) return;
    request_ = Eva::EmRequestRead(StatusTexturePath(language).c_str(), kStatusFileFlags);
}

bool StatusDisplay::IsTextureReady() {
    if (textures_ != nullptr || request_ == nullptr) return true;
    const int state = request_->GetState();
    if (state == Eva::kEmFileStateComplete) {
        if (request_->GetData() != nullptr && request_->GetSize() > 0)
            textures_ = Eva::EmTextureList::CreateFromEmbKeep(
                request_->GetData(), static_cast<size_t>(request_->GetSize()),
                kStatusTextureFlags, nullptr);
        // A damaged bundle leaves the display without texture.
        if (textures_ == nullptr) ReleaseTexture();
        return true;
    }
    if (state == Eva::kEmFileStateFailed || request_->GetError() != 0) {
        ReleaseTexture();
        return true;
    }
    return false;
}

void StatusDisplay::ReleaseTexture() {
    // The textures are made in place from the file's bytes: they go first.
    if (textures_ != nullptr) textures_->Destroy();
    textures_ = nullptr;
    if (request_ != nullptr) request_->Release();
    request_ = nullptr;
}

void StatusDisplay::On(Game::ModeStatus* status, float offsetX, float offsetY) {
    status_ = status;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    on_ = 1;
}

void StatusDisplay::Off() {
    on_ = 0;
    for (Side& side : sides_) side = Side{};
}

void StatusDisplay::Update(bool battleEnding) {
    if (on_ == 0 || status_ == nullptr) return;
    for (int32_t i = 0; i < 2; ++i) {
        Side& side = sides_[i];
        const int32_t lastCounter = side.blinkCounter;
        side = Side{};
        const int32_t otherState = status_->GetState(1 - i);
        switch (status_->GetState(i)) {
            case kStateNotInGame:
                if (otherState == kStatePlaying || otherState == kStateContinue) {
                    side.displayState = i + 1;
                    side.blinkCounter = (lastCounter + 1) % kStatusBlinkFrames;
                }
                break;
            case kStateContinue:
                side.displayState = kStatusDisplayContinue;
                // A countdown that stands at its first frame would read 10: the texture's
                // last digit is 9.
                side.digit = std::clamp(status_->GetContinueCountdown(i) / 60, 0, 9);
                break;
            case kStateGameOver:
                side.displayState = kStatusDisplayGameOver;
                break;
            default:
                break;
        }
        if (status_->CanEnter(i) == 0) {
            if (status_->IsLocked() != 0 || !battleEnding) {
                side.displayState = -1;
            } else if (side.displayState >= 1 && side.displayState <= 3) {
                side = Side{};
                side.displayState = kStatusDisplayWait;
            }
        }
    }
}

int32_t StatusDisplay::CollectQuads(Quad (&out)[4]) const {
    int32_t count = 0;
    if (on_ == 0) return 0;
    const float rowHeight = 1.0f / static_cast<float>(kStatusRows);
    for (int32_t i = 0; i < 2; ++i) {
        const Side& side = sides_[i];
        if (side.displayState < 0) continue;
        const uint32_t colour = BlinkColour(side.blinkCounter);
        const float* r = kStatusRects[i];
        auto add = [&](int32_t row) {
            out[count++] = Quad{r[0] + offsetX_, r[1] + offsetY_, r[2] + offsetX_, r[3] + offsetY_,
                                row * rowHeight, (row + 1) * rowHeight, colour};
        };
        add(side.displayState);
        if (side.digit >= 0) add(kStatusDigitRow + side.digit);
    }
    return count;
}

void StatusDisplay::Draw() const {
    if (textures_ == nullptr) return;
    const Eva::EmTexture* texture = textures_->GetTexture(0);
    Eva::EmRenderSystem* render = Eva::EmRenderSystem::GetInstance();
    Eva::EmRenderView* view = render != nullptr ? render->GetRenderView() : nullptr;
    if (texture == nullptr || view == nullptr) return;
    Quad quads[4];
    const int32_t count = CollectQuads(quads);
    if (count == 0) return;
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    state->SetSortKeyParts(kStatusLayer, state->GetSortKeyParts().group, kStatusSubGroup,
                           kStatusOrder);
    state->ApplySortKey();
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    view->GetScreenSize(&savedWidth, &savedHeight);
    view->SetScreenSize(kScreenWidth, kScreenHeight);
    state->SetSamplerFilter(kSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            Eva::kEmFilterLinear, 1);
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    state->SetDepthState(0, 0);
    texture->Bind(view, kSampler);
    for (int32_t q = 0; q < count; ++q) {
        const Quad& quad = quads[q];
        const uint32_t colours[Eva::kEmCornerCount] = {quad.colour, quad.colour, quad.colour,
                                                       quad.colour};
        Eva::EmDrawScreenRect(view, Eva::EmRect{quad.left, quad.top, quad.right, quad.bottom},
                              Eva::EmUvRect{0.0f, quad.v0, 1.0f, quad.v1}, colours, 0.0f);
    }
    state->SetSamplerFilter(kSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterLinear, 1);
    state->SetDepthState(1, 1);
    view->SetScreenSize(savedWidth, savedHeight);
    state->PopSortKey();
    state->ApplySortKey();
}

void EntryFollower::Record(Game::ModeStatus& status) {
    for (int32_t i = 0; i < 2; ++i) {
        lastState_[i] = status.GetState(i);
        lastResult_[i] = status.GetContinueResult(i);
    }
}

void EntryFollower::Follow(Game::ModeStatus& status, PlayerEntry (&entries)[2], Pad::ISystem* pads) {
    for (int32_t i = 0; i < 2; ++i) {
        PlayerEntry& entry = entries[i];
        const int32_t state = status.GetState(i);
        if (state != lastState_[i]) {
            if (state == kStateContinue) entry.entered = 0;
            if (state == kStateGameOver) {
                const bool runWon = entry.run != nullptr && entry.run->finished != 0;
                entry.Reset();
                // A challenger who lost gives the device back, so anyone may challenge next.
                if (i == 1 && !runWon) {
                    Pad::ISystem* system = pads != nullptr ? pads : Pad::System::GetInstance();
                    system->AssignDevice(1, -1);
                }
            }
            lastState_[i] = state;
        }
        const int32_t result = status.GetContinueResult(i);
        if (result != lastResult_[i]) {
            if (result == kContinueAccepted) {
                ++entry.continues;
                entry.carry1 = entry.continues;
                entry.carry0 = 0;
            }
            lastResult_[i] = result;
        }
    }
}

}  // namespace Prelk::GameEvents::Arcade
