// The character-select control, least form.
#include "data/menu/select/chara_select_control.h"

#include <cstdio>
#include <cstring>

#include "data/menu/menu_resources.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "input/pad_system.h"

namespace Prelk::GameEvents::CharaSelect {

namespace {

constexpr const char* kDefaultCodes[2] = {"MAV", "DEQ"};

bool IsRandomCode(const char* code) {
    return std::strcmp(code, "RND") == 0 || std::strcmp(code, "RN2") == 0;
}

}  // namespace

ControlDLC4::ControlDLC4(SelectInfo* info, Game::Menu::SoundPlayer* sound,
                         Game::Menu::ICharacter* portraits)
    : info_(info), sound_(sound), portraits_(portraits) {
    for (int side = 0; side < 2; ++side)
        for (int f = 0; f < Game::CharaCustomDataList::kFighters; ++f)
            working_[side][f] = info_->player[side].custom[f];
}

bool ControlDLC4::TakesPart(int32_t side) const {
    return (info_->flags & (side == 0 ? kPlayer0Takes : kPlayer1Takes)) != 0;
}

int32_t ControlDLC4::SideController(int32_t side) const {
    const uint32_t flags = info_->flags;
    if (side == 0) return (flags & kPlayer0Remote) != 0 ? -1 : 0;
    if ((flags & kPlayer1Remote) != 0) return -1;
    return (flags & kSharedController) != 0 || (flags & kPlayer0Remote) != 0 ? 0 : 1;
}

void ControlDLC4::Apply(int32_t side) {
    PlayerSelection& record = info_->player[side];
    const int32_t fighter = Game::FindFighterByCode(record.fighterCode);
    if (fighter < 0 || fighter >= Game::CharaCustomDataList::kFighters) return;
    const Game::CharaCustomData& entry = working_[side][fighter];
    record.costume = static_cast<uint8_t>(entry.bytes[1]);
    record.colour = static_cast<uint8_t>(entry.bytes[2]);
    record.appeal = entry.bytes[4];
    record.comment = entry.bytes[5];
    record.superMove = static_cast<uint8_t>(entry.bytes[6]);
    if (editionSelectable_) record.regulation = static_cast<uint8_t>(entry.bytes[8]);
}

void ControlDLC4::Initialize(bool editionSelectable) {
    editionSelectable_ = editionSelectable;
    Apply(0);
    Apply(1);
    if (sound_ != nullptr && !soundTaken_) {
        sound_->Acquire();
        soundTaken_ = true;
    }
}

bool ControlDLC4::IsReady() {
    return sound_ == nullptr || sound_->IsLoaded();
}

void ControlDLC4::Start() {
    // The cursor starts on the fighter decided last.
    for (PlayerSelection& record : info_->player)
        if (record.cursorCode[0] == '\0') SetCode(record.cursorCode, record.fighterCode);
    state_ = kStateSelecting;
}

void ControlDLC4::Stop() {
    if (soundTaken_ && sound_ != nullptr) sound_->Release();
    soundTaken_ = false;
}

void ControlDLC4::SetPlayerActive(int32_t player, bool active) {
    if (player == 0 || player == 1) active_[player] = active;
}

bool ControlDLC4::IsPlayerActive(int32_t player) const {
    return (player == 0 || player == 1) && active_[player];
}

void ControlDLC4::Decide(int32_t side) {
    PlayerSelection& record = info_->player[side];
    int32_t fighter = Game::FindFighterByCode(record.cursorCode);
    if (IsRandomCode(record.cursorCode)) {
        const uint64_t all = (uint64_t{1} << Game::CharaCustomDataList::kFighters) - 1;
        uint64_t mask = all;
        if ((info_->flags & kPreviousEditionMasked) != 0) mask &= ~(uint64_t{0xF} << 35);
        if ((info_->flags & kLatestEditionMasked) != 0) mask &= ~(uint64_t{0x1F} << 39);
        fighter = Game::GetRandomFighter(mask, 1, 1);
    }
    if (fighter < 0) fighter = Game::FindFighterByCode(record.fighterCode);
    if (fighter >= 0) SetCode(record.fighterCode, Game::GetFighterCode(fighter));
    Apply(side);
    // The choice is remembered for the fighter.
    if (fighter >= 0 && fighter < Game::CharaCustomDataList::kFighters) {
        Game::CharaCustomData& entry = working_[side][fighter];
        entry.bytes[1] = static_cast<int8_t>(record.costume);
        entry.bytes[2] = static_cast<int8_t>(record.colour);
        if (editionSelectable_) entry.bytes[8] = static_cast<int8_t>(record.regulation);
        for (int f = 0; f < Game::CharaCustomDataList::kFighters; ++f)
            record.custom[f] = working_[side][f];
    }
    decided_[side] = true;
}

void ControlDLC4::PostUpdate() {
    if (state_ != kStateSelecting) return;
    Pad::System* pads = Pad::System::GetInstance();
    if (pads == nullptr) return;
    const uint32_t decide = pads->GetDecideMask();
    const uint32_t cancel = pads->GetCancelMask();
    for (int32_t pad = 0; pad < 2; ++pad) {
        const uint32_t pressed = pads->GetTrigger(pad);
        if (pressed == 0) continue;
        // The first side this pad chooses for that is still open.
        int32_t side = -1;
        for (int32_t s = 0; s < 2 && side < 0; ++s)
            if (TakesPart(s) && !decided_[s] && active_[s] && SideController(s) == pad) side = s;
        if ((pressed & cancel) != 0 && (info_->flags & kMayBackOut) != 0 && active_[pad]) {
            state_ = kStateLeft;
            return;
        }
        if ((pressed & decide) != 0 && side >= 0) Decide(side);
    }
    bool all = true;
    for (int32_t s = 0; s < 2; ++s)
        if (TakesPart(s) && !decided_[s]) all = false;
    if (all) state_ = kStateFinished;
}

Control* CreateControl(SelectInfo* info, Game::Menu::SoundPlayer* sound,
                       Game::Menu::ICharacter* portraits) {
    if (info == nullptr) return nullptr;
    for (int side = 0; side < 2; ++side)
        if (info->player[side].fighterCode[0] == '\0')
            SetCode(info->player[side].fighterCode, kDefaultCodes[side]);
    return new ControlDLC4(info, sound, portraits);
}

}  // namespace Prelk::GameEvents::CharaSelect
