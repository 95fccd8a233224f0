/*
 * Turns sound messages into narration requests for an arcade and a versus battle. Both handlers
 * drop messages of another kind before the cast, which itself checks nothing. The versus path
 * leads from the message type through one table to a group in a second, then to a drawn cue; a
 * fighter's own line skips both tables.
 */
#include "battle/sound/sound_handlers.h"

#include "battle/base/message.h"
#include "battle/sound/narration_player.h"
#include "battle/sound/sound_battle_host.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Sound {

namespace {

// The cue ranges do not overlap, and a count must stay above zero because the draw is taken modulo
// it. Group 20 spans cues 100 to 143, the range that type 18 addresses directly.
constexpr VsLineGroup kVsGroups[kVsLineGroups] = {
    {0, 5, 0},   {5, 5, 5},   {10, 5, 0},  {15, 5, 2},   {20, 5, 2},  {25, 5, 3},
    {30, 5, 3},  {35, 5, 3},  {40, 5, 4},  {45, 5, 0},   {50, 5, 1},  {55, 5, 1},
    {60, 5, 2},  {65, 5, 2},  {70, 5, 6},  {75, 5, 6},   {80, 5, 6},  {85, 10, 6},
    {95, 1, 6},  {96, 1, 6},  {100, 44, 6}, {144, 5, 2}, {149, 6, 6},
};
// By message type 0..20; -1: no group.
constexpr int32_t kVsTypeGroup[21] = {1,  3,  4,  5,  12, 13, 14, 15, 16, -1, 8,
                                      0,  2,  6,  7,  9,  10, 11, -1, 21, 22};
constexpr int32_t kFighterLineType = 18;
constexpr int32_t kFighterLineCue = 100;
constexpr int32_t kFighterLinePriority = 6;
constexpr int32_t kRosterSize = 44;
constexpr int32_t kLinePoint = 3;

}  // namespace

// With both sides steered by players this still gives 1, and with no player at all it gives 0.
int32_t GetRivalSide() {
    return GetBattleHost()->IsPlayerControlled(0) ? 1 : 0;
}

int32_t GetPlayerSide() {
    return 1 - GetRivalSide();
}

void AcNormalSoundHandler::HandleMessage(const Message& message) {
    if (narration_ == nullptr || message.GetKind() != kMessageSound) return;
    const auto& sound = static_cast<const SoundMessage&>(message);
    if (sound.GetType() != 0) return;
    const IBattleHost* host = GetBattleHost();
    const int32_t side = sound.GetSide();
    if (host->GetRoundNumber() != 0 || side != GetPlayerSide()) return;
    narration_->Request(cue_, 0, side, host->GetPoint(side, kLinePoint));
}

const VsLineGroup& GetVsLineGroup(int32_t group) {
    return kVsGroups[group >= 0 && group < kVsLineGroups ? group : 0];
}

int32_t GetVsGroupOfType(int32_t type) {
    return type >= 0 && type <= 20 ? kVsTypeGroup[type] : -1;
}

void VsSoundHandler::HandleMessage(const Message& message) {
    if (narration_ == nullptr || silent_ || message.GetKind() != kMessageSound) return;
    const auto& sound = static_cast<const SoundMessage&>(message);
    const int32_t type = sound.GetType();
    if (type == kFighterLineType) {
        // The value is a roster index; the group holds one line per fighter.
        const int32_t fighter = sound.GetValue();
        if (fighter >= 0 && fighter < kRosterSize)
            narration_->Request(kFighterLineCue + fighter, kFighterLinePriority, -1, nullptr);
        return;
    }
    const int32_t group = GetVsGroupOfType(type);
    if (group < 0) return;
    const VsLineGroup& line = kVsGroups[group];
    Eva::EmRandom* random = GetBattleHost()->GetRandom();
    // The draw comes after the group check, so ignored types leave the generator where it was.
    // Without a generator r is 0 and the group's first cue plays; r = 17 in group 17 gives 85 + 7
    // = 92.
    const uint32_t r = random != nullptr ? random->Next() : 0;
    const int32_t cue = line.firstCue + static_cast<int32_t>(r % static_cast<uint32_t>(line.count));
    narration_->Request(cue, line.priority, -1, nullptr);
}

}  // namespace Prelk::Game::Battle::Sound
