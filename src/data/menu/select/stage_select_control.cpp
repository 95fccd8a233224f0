// The stage-select control, least form.
#include "data/menu/select/stage_select_control.h"

#include <cstdio>
#include <cstring>

#include "data/menu/menu_resources.h"
#include "data/records/option_data.h"
#include "data/tables/game_helpers.h"
#include "data/tables/stage_table.h"
#include "input/pad_types.h"

namespace Prelk::GameEvents::StageSelect {

const char* const kCellCodes[kCells] = {
    "RND", "BLD", "IND", "KOR", "ELV", "AFX", "LBX", "USA", "CHN", "HFP",
    "RUS", "BRA", "AFR", "VIE", "MAD", "JPN", "EUR", "SCO", "JPX", "BFU",
    "LAB", "RVR", "VCN", "CNX", "JUR", "BRX", "VNX", "TRN", "DET", "RN2",
};

namespace {

void CopyCode(char (&out)[kCodeBytes], const char* code) {
    std::memset(out, 0, sizeof(out));
    if (code != nullptr) std::snprintf(out, sizeof(out), "%s", code);
}

}  // namespace

ControlDlc4::ControlDlc4(SelectInfo* info, Game::Menu::SoundPlayer* sound, int32_t soundEnabled)
    : info_(info), sound_(sound), soundEnabled_(soundEnabled) {}

void ControlDlc4::Initialize() {
    const Game::OptionData* options = Game::GetRootOptionData();
    if (options != nullptr && !options->IsLatestEditionEnabled()) info_->flags |= kLatestLocked;
    if (sound_ != nullptr && !soundTaken_) {
        sound_->Acquire();
        soundTaken_ = true;
    }
}

bool ControlDlc4::IsReady() {
    return sound_ == nullptr || sound_->IsLoaded();
}

void ControlDlc4::Start() {
    if ((info_->flags & kNoInput) == 0)
        for (int32_t cell = 0; cell < kCells; ++cell)
            if (std::strcmp(kCellCodes[cell], info_->cellCode) == 0) {
                cursor_ = cell;
                break;
            }
    state_ = kStateSelecting;
}

void ControlDlc4::Unload() {
    if (soundTaken_ && sound_ != nullptr) sound_->Release();
    soundTaken_ = false;
}

void ControlDlc4::Input(uint32_t buttons) {
    if (state_ != kStateSelecting || (info_->flags & kNoInput) != 0) return;
    if ((buttons & Pad::A) == 0) return;
    const char* cell = kCellCodes[cursor_];
    CopyCode(info_->cellCode, cell);
    int32_t stage = Game::FindStageByCode(cell);
    // A random cell draws among every stage.
    if (stage == -2) stage = Game::GetRandomStageAny();
    const char* decided = Game::GetStageCode(stage);
    CopyCode(info_->decidedCode, decided != nullptr ? decided : "TRN");
    state_ = kStateDecided;
}

}  // namespace Prelk::GameEvents::StageSelect
