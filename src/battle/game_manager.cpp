// The game manager (least form).
#include "battle/game_manager.h"

#include <new>

#include "engine/em_heap.h"

namespace Prelk::Game::Battle {

// The constructor runs inside a block taken from the engine heap, so the manager must end through
// Release and not through delete. Only the set-up pointer is stored, so the set-up has to outlive
// the manager.
GameManager* GameManager::Create(const BattleSetup* setup) {
    void* block = Eva::EmHeap::GetInstance()->Alloc(sizeof(GameManager), nullptr, -1);
    if (block == nullptr) return nullptr;
    return new (block) GameManager(setup);
}

// Undoes Create in reverse: the destructor is called by hand, then the block goes back to the same
// heap. No member may be touched after this call.
void GameManager::Release() {
    this->~GameManager();
    Eva::EmHeap::GetInstance()->Free(this);
}

void GameManager::Begin() {
    playerCount_ = setup_ != nullptr ? setup_->Block.PlayerCount : 0;
    battleCounter_ = 0;
    StartBattle();
}

void GameManager::StartBattle() {
    matchWinner_ = -1;
    roundNumber_ = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        // The record is cleared before it is seeded, so the rounds won in an earlier battle do not
        // carry over.
        sides_[side] = RoundSideRecord{};
        if (setup_ != nullptr) {
            const BattlePlayerSetup& p = setup_->Players[side];
            sides_[side].words[kRoundSuperGauge] = p.SuperGauge.raw;
            sides_[side].words[kRoundScore] = p.SideParam21;
        }
    }
}

void GameManager::StartRound() {
    // StartBattle leaves the number at 0, so the first round of a battle is round 1.
    ++roundNumber_;
}

void GameManager::SaveRoundState(RoundRecord* record) const {
    if (record == nullptr) return;
    record->setup = setup_;
    for (int32_t side = 0; side < kSideCount; ++side) record->sides[side] = sides_[side];
    record->round = roundNumber_;
}

// Only the side words and the round number come back; the set-up pointer in the record, the match
// winner and the battle counter are not touched.
void GameManager::RestoreRoundState(const RoundRecord& record) {
    for (int32_t side = 0; side < kSideCount; ++side) sides_[side] = record.sides[side];
    roundNumber_ = record.round;
}

void GameManager::SetSideRoundWords(int32_t side, const RoundSideRecord& words) {
    if (side == 0 || side == 1) sides_[side] = words;
}

void GameManager::GetResult(BattleResult* record) const {
    if (record == nullptr) return;
    *record = MakeEmptyResult();
    if (setup_ == nullptr) return;
    for (int32_t side = 0; side < kSideCount; ++side) {
        // A side with a negative fighter keeps the cleared entry that MakeEmptyResult gave it.
        if (setup_->Players[side].Fighter < 0) continue;
        record->sides[side].setup = setup_->Players[side];
        record->sides[side].words[kResultWins] = sides_[side].words[kRoundRoundsWon];
    }
    record->matchWinner = matchWinner_;
}

BattleResult GameManager::MakeEmptyResult() {
    return BattleResult{};
}

}  // namespace Prelk::Game::Battle
