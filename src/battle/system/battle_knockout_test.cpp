// A knock-out in a real battle: two sample fighters fight through the battle system, its flow
// and game manager and the real fighter unit. Side 0 walks in and jabs from the pad; side 1
// stands still. The victim's vitality is lowered before the round's deciding jab, so the round
// ends in a few seconds, but the knock-out itself comes from the landed jab: the collision
// passes record it and the victim's hit application takes the last vitality off, plays the
// knock-out collapse, the flow leaves the fight and the game manager gives the attacker the
// round. Two such rounds bring the match to its result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "battle/base/battle_records.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/flow.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/sample_battle_fixture.h"
#include "engine/em_file_loader.h"
#include "input/pad_types.h"
#include "render/assets/em_texture_test_support.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kAttacker = 0;
constexpr int32_t kVictim = 1;
// Frame caps of every wait.
constexpr int32_t kFightCap = 2000;  // from a round's start call to the fight
constexpr int32_t kHitCap = 1200;    // walking in and jabbing until the knock-out
constexpr int32_t kAfterCap = 240;   // from the knock-out until the flow leaves the fight
// Frames the collapse is watched for: the knock-out's hit stop and its slow motion (a quarter of
// the speed) over the air knock-out's 60 frames.
constexpr int32_t kCollapseFrames = 260;
constexpr int32_t kMatchCap = 20000;  // the whole match
// What the victim keeps before the deciding jab (16.16): one point, less than a jab deals.
constexpr int32_t kLastVitality = 1 << 16;
// The air knock-out reaction.
constexpr int32_t kAirKnockOut = 192;
// The body distance the attacker closes before jabbing.
constexpr float kJabReach = 0.8f;

class BattleKnockOutTest : public Testing::SampleBattleTest {
protected:
    // A two-round versus battle of the two sample fighters, loaded and started.
    void Begin() { SampleBattleTest::Begin(0, 1); }

    // One frame, update and render, with side 0 holding `hold` and side 1 idle.
    void Frame(uint32_t hold) {
        pads_.Clear();
        pads_.hold[kAttacker] = hold;
        system_->Update();
        system_->Render();
        ++frames_;
    }
    // Side 0's input: walk in while the opponent is out of the jab's reach, then press LP (the
    // pad's X) once every 16 frames, so each jab plays out before the next press.
    uint32_t WalkAndJab(int32_t t) const {
        const float gap = std::fabs(Fighter(kVictim)->GetBodyX() - Fighter(kAttacker)->GetBodyX());
        if (gap > kJabReach) return static_cast<uint32_t>(Pad::Right);
        return t % 16 == 0 ? static_cast<uint32_t>(Pad::X) : 0u;
    }

    // Frames with no input until the fight is on; false at the cap.
    bool RunToFight() {
        for (int32_t i = 0; i < kFightCap && !system_->IsFighting(); ++i) Frame(0);
        return system_->IsFighting();
    }

    // What one knocked-out round showed.
    struct Round {
        int32_t framesToKnockOut = -1;  // from the fight's start to the victim's zero vitality
        int32_t collapseAction = -1;    // the victim's action after the knock-out
        int32_t collapseKind = -1;      // and its state kind
        int32_t reactionRewrite = -1;   // knockOutWithReaction: 1 when 147/148 replaced the hit
        int32_t lastAction = -1;        // the victim's action once the collapse has played
        float standingHeight = 0.0f;    // the victim's centre height at the knock-out
        float lyingHeight = 0.0f;       // and once the collapse has played
        int32_t framesToLeave = -1;     // from the knock-out until the flow leaves the fight
        int32_t finishKind = -1;        // the game manager's finish kind
        int32_t winner = -2;            // the game manager's round winner
    };

    // Fights one round to its knock-out by side 0's jab; the victim holds one vitality point.
    Round KnockOutRound() {
        Round round;
        if (!RunToFight()) {
            ADD_FAILURE() << "the fight did not start within " << kFightCap << " frames";
            return round;
        }
        Chara::Actor* victim = Fighter(kVictim);
        if (victim == nullptr) {
            ADD_FAILURE() << "no victim fighter";
            return round;
        }
        EXPECT_GT(Vitality(kVictim), kLastVitality) << "a round starts at full vitality";
        // Both marks: vitality alone would climb back to the recoverable mark.
        victim->Fields().vitality = kLastVitality;
        victim->Fields().recoverableVitality = kLastVitality;
        const int32_t attackerVitality = Vitality(kAttacker);

        int32_t t = 0;
        for (; t < kHitCap && Vitality(kVictim) == kLastVitality; ++t) Frame(WalkAndJab(t));
        if (Vitality(kVictim) > 0) {
            ADD_FAILURE() << "no knock-out within " << kHitCap << " frames; vitality "
                          << Vitality(kVictim);
            return round;
        }
        round.framesToKnockOut = t;
        EXPECT_EQ(Vitality(kAttacker), attackerVitality) << "the idle side dealt nothing";

        // The hit is applied and its reaction entered in the frame that took the vitality.
        round.collapseAction = victim->GetCurrentAction();
        round.collapseKind = victim->Fields().stateKind;
        round.reactionRewrite = victim->Fields().knockOutWithReaction;
        round.standingHeight = victim->GetCentreHeight();
        // The flow leaves the fight; the collapse plays on in the knock-out's slow motion.
        const int32_t knockOutFrame = frames_;
        for (int32_t i = 0; i < kAfterCap && round.framesToLeave < 0; ++i) {
            if (round.framesToLeave < 0 && !system_->IsFighting()) {
                round.framesToLeave = frames_ - knockOutFrame;
                round.winner = system_->GetGameManager()->GetRoundWinner();
                round.finishKind = system_->GetGameManager()->GetFinishKind();
            }
            Frame(0);
        }
        for (int32_t i = 0; i < kCollapseFrames; ++i) Frame(0);
        round.lastAction = victim->GetCurrentAction();
        round.lyingHeight = victim->GetCentreHeight();
        EXPECT_LE(Vitality(kVictim), 0) << "the knocked-out fighter stays at zero";
        return round;
    }

    int32_t frames_ = 0;
};

TEST_F(BattleKnockOutTest, ALandedJabKnocksOutEndsTheRoundAndTwoRoundsDecideTheMatch) {
    Begin();
    GameManager* manager = system_->GetGameManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(Fighter(kVictim), nullptr);

    for (int32_t r = 0; r < 2; ++r) {
        SCOPED_TRACE("round " + std::to_string(r + 1));
        const Round round = KnockOutRound();
        ASSERT_GE(round.framesToKnockOut, 0);
        // The jab records its hits with flag 0x40, which keeps a knock-out from trading the
        // standing hit (128/131/134) for the standing collapse 147; the hit's action has no
        // down posture, so the knock-out becomes the air knock-out.
        EXPECT_EQ(round.collapseAction, kAirKnockOut);
        EXPECT_EQ(round.collapseKind, static_cast<int32_t>(Chara::StateKind::AirHit));
        EXPECT_EQ(round.reactionRewrite, 0);
        // It collapses to the floor and lies there for the rest of the round's end.
        EXPECT_EQ(round.lastAction, kAirKnockOut);
        EXPECT_LT(round.lyingHeight, round.standingHeight - 0.5f);
        ASSERT_GE(round.framesToLeave, 0) << "the flow stayed in the fight";
        EXPECT_EQ(round.winner, kAttacker);
        // The attacker was never touched: a perfect round, ahead of the jab's 0x40 finish.
        EXPECT_EQ(round.finishKind, kFinishPerfect);
        EXPECT_EQ(manager->GetSideWord(kAttacker, kSideRoundsWon), r + 1);
        EXPECT_EQ(manager->GetSideWord(kVictim, kSideRoundsWon), 0);
        std::printf(
            "round %d: knock-out %d frames into the fight, flow out of the fight %d "
            "frames later, centre %.2f -> %.2f\n",
            r + 1, round.framesToKnockOut, round.framesToLeave, round.standingHeight,
            round.lyingHeight);
    }
    EXPECT_EQ(manager->GetMatchWinner(), kAttacker);

    const int32_t before = frames_;
    for (int32_t i = 0; i < kMatchCap && !system_->IsFinished(); ++i) Frame(0);
    ASSERT_TRUE(system_->IsFinished()) << "no result within " << kMatchCap << " frames";
    std::printf("result %d frames after the second collapse was watched, %d frames in all\n",
                frames_ - before, frames_);
    EXPECT_EQ(system_->GetFlowState(), kFlowEnd);
    EXPECT_EQ(system_->GetResultCode(), 0);
    const BattleResult* result = system_->GetResult();
    EXPECT_EQ(result->matchWinner, kAttacker);
    EXPECT_EQ(result->sides[kAttacker].words[kResultWins], 2);
    EXPECT_EQ(result->sides[kVictim].words[kResultWins], 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle
