// A versus match of the two sample fighters and its rematch, through the real battle system, its
// flow and game manager and the real units. Side 0 walks in and jabs from the pad while side 1
// stands; before each round's deciding jab the victim's vitality is lowered to one point, so each
// round ends in a few seconds by a landed jab. The first match's win streak and records go back
// into the set-up at its end, and the rematch (without loading) begins from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/base/battle_records.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/flow.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "battle/testing/sample_battle_fixture.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kWinner = 0;
constexpr int32_t kLoser = 1;
constexpr int32_t kFightCap = 2000;   // frames from a round's start to its fight
constexpr int32_t kHitCap = 1200;     // walking in and jabbing until the knock-out
constexpr int32_t kMatchCap = 20000;  // from the last knock-out to the result
constexpr int32_t kLastVitality = 1 << 16;
constexpr float kJabReach = 0.8f;
// The records a won round and a won match add to.
constexpr int32_t kRecordRoundsWon = 57;
constexpr int32_t kRecordMatchesWon = 58;

class BattleRematchTest : public Testing::SampleBattleTest {
protected:
    void Frame(uint32_t hold) {
        pads_.Clear();
        pads_.hold[kWinner] = hold;
        system_->Update();
        system_->Render();
    }
    // Walk in while out of the jab's reach, then LP once every 16 frames.
    uint32_t WalkAndJab(int32_t t) const {
        const float gap = std::fabs(Fighter(kLoser)->GetBodyX() - Fighter(kWinner)->GetBodyX());
        if (gap > kJabReach) return static_cast<uint32_t>(Pad::Right);
        return t % 16 == 0 ? static_cast<uint32_t>(Pad::X) : 0u;
    }
    // One round to side 0's knock-out of side 1; false when it did not come.
    bool KnockOutRound() {
        for (int32_t i = 0; i < kFightCap && !system_->IsFighting(); ++i) Frame(0);
        if (!system_->IsFighting()) return false;
        Chara::Actor* victim = Fighter(kLoser);
        victim->Fields().vitality = kLastVitality;
        victim->Fields().recoverableVitality = kLastVitality;
        for (int32_t t = 0; t < kHitCap && Vitality(kLoser) > 0; ++t) Frame(WalkAndJab(t));
        if (Vitality(kLoser) > 0) return false;
        for (int32_t i = 0; i < kFightCap && system_->IsFighting(); ++i) Frame(0);
        return !system_->IsFighting();
    }
    // A two-round match that side 0 wins, to its result.
    void PlayMatch() {
        for (int32_t round = 0; round < 2; ++round)
            ASSERT_TRUE(KnockOutRound()) << "round " << round + 1 << " had no knock-out";
        for (int32_t i = 0; i < kMatchCap && !system_->IsFinished(); ++i) Frame(0);
        ASSERT_TRUE(system_->IsFinished());
        ASSERT_EQ(system_->GetResultCode(), 0);
        ASSERT_EQ(system_->GetResult()->matchWinner, kWinner);
    }
};

TEST_F(BattleRematchTest, TheWinStreakAndTheRecordsCarryIntoARematch) {
    request_ = Testing::MakeSampleVersusRequest(0, 1, 77);
    ASSERT_NE(request_, nullptr);
    request_->SetSideParam24(kWinner, 4);  // the streak the players came with
    request_->SetSideParam24(kLoser, 9);
    request_->SetExtraWord(kWinner, kRecordRoundsWon, 20);
    request_->RequestAll();
    StartLoaded();
    Frame(0);  // the first round begins: the referee takes the set-up's values
    EXPECT_EQ(system_->GetGameManager()->GetSideWord(kWinner, kSideWinStreak), 4);

    PlayMatch();
    if (HasFatalFailure()) return;
    const BattlePlayerSetup* requested = system_->GetRequestedSetup()->Players;
    EXPECT_EQ(requested[kWinner].SideParam24, 5);
    EXPECT_EQ(requested[kLoser].SideParam24, 0);
    EXPECT_EQ(requested[kWinner].ExtraWords[kRecordRoundsWon], 22);
    EXPECT_EQ(requested[kWinner].ExtraWords[kRecordMatchesWon], 1);
    const GameManager* manager = system_->GetGameManager();
    int32_t counted = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        for (int32_t id = 0; id < kRecordCount; ++id) {
            EXPECT_EQ(requested[side].ExtraWords[id], manager->GetRecord(side, id))
                << "side " << side << " record " << id;
            counted += manager->GetRecord(side, id) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(counted, 4) << "the match counted records beyond rounds and matches";

    // The rematch: no loading, the same units, the set-up the first match left.
    system_->Restart(nullptr, false);
    for (int32_t i = 0; i < kFightCap && !system_->IsFighting(); ++i) Frame(0);
    ASSERT_TRUE(system_->IsFighting());
    EXPECT_EQ(manager->GetSideWord(kWinner, kSideWinStreak), 5);
    EXPECT_EQ(manager->GetSideWord(kLoser, kSideWinStreak), 0);
    EXPECT_EQ(manager->GetRecord(kWinner, kRecordRoundsWon), 22);
    EXPECT_EQ(manager->GetRecord(kWinner, kRecordMatchesWon), 1);
    EXPECT_EQ(manager->GetSideWord(kWinner, kSideRoundsWon), 0);  // a new match

    PlayMatch();
    if (HasFatalFailure()) return;
    EXPECT_EQ(system_->GetResult()->sides[kWinner].words[kResultWinStreak], 6);
    EXPECT_EQ(requested[kWinner].SideParam24, 6);
    EXPECT_EQ(requested[kWinner].ExtraWords[kRecordRoundsWon], 24);
    EXPECT_EQ(requested[kWinner].ExtraWords[kRecordMatchesWon], 2);
}

}  // namespace
}  // namespace Prelk::Game::Battle
