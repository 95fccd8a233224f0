// Combat in a real versus battle of the two sample fighters, driven by injected pads through the
// battle system, its flow and game manager, the command unit, the fighter unit and the effect
// unit: a fireball cannot be thrown again while the first one flies, blows in separate combos
// each deal their full damage, and a combo of two attacks earns its bonus when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>
#include <vector>

#include "battle/base/game_manager_link.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/effect/effect_unit.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kAttacker = 0;  // the fireball fighter, on the left, facing right
constexpr int32_t kVictim = 1;
constexpr int32_t kFightCap = 2000;  // frames from the round's start call to the fight
constexpr int32_t kReachCap = 600;   // frames to walk in and land a blow
constexpr int32_t kSettleCap = 600;  // frames for a blow's combo to end
// The jab's reach in body distance, and its damage in points.
constexpr float kJabReach = 0.8f;
constexpr int32_t kJabDamage = 30;

constexpr uint32_t kRight = Pad::Right;
constexpr uint32_t kLeft = Pad::Left;
constexpr uint32_t kDown = Pad::Down;
constexpr uint32_t kPunch = Pad::X;  // the light punch

class BattleCombatTest : public Testing::SampleBattleTest {
protected:
    void SetUp() override {
        SampleBattleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Begin(kAttacker, kVictim);
    }

    Effect::Unit* Effects() const {
        return dynamic_cast<Effect::Unit*>(system_->GetUnit(kUnitEffect));
    }
    float Gap() const {
        return std::fabs(Fighter(kVictim)->GetBodyX() - Fighter(kAttacker)->GetBodyX());
    }
    bool IsNeutral(int32_t side) const {
        const Chara::Actor* f = Fighter(side);
        return f->GetStateKind() == Chara::ToInt(Chara::StateKind::Stand) &&
               f->Fields().comboHits == 0;
    }

    // One frame: side 0 holds the next scripted input (nothing once the script is empty), side 1
    // holds `victimHold`.
    void Frame(uint32_t victimHold = 0) {
        pads_.Clear();
        if (!script_.empty()) {
            pads_.hold[kAttacker] = script_.front();
            script_.pop_front();
        }
        pads_.hold[kVictim] = victimHold;
        system_->Update();
        system_->Render();
        ++frames_;
    }
    void ScriptFireball() { Testing::PushFireball(&script_); }
    void ScriptJab() { Testing::PushJab(&script_); }
    bool RunToFight() {
        for (int32_t i = 0; i < kFightCap && !system_->IsFighting(); ++i) Frame();
        return system_->IsFighting();
    }
    // Side 0 walks in until the jab reaches.
    bool WalkIn() {
        for (int32_t i = 0; i < kReachCap && Gap() > kJabReach; ++i) {
            script_.push_back(kRight);
            Frame();
        }
        script_.clear();
        return Gap() <= kJabReach;
    }
    // Frames until both fighters stand with no combo open; false at the cap.
    bool Settle() {
        for (int32_t i = 0; i < kSettleCap; ++i) {
            if (script_.empty() && IsNeutral(kAttacker) && IsNeutral(kVictim)) return true;
            Frame();
        }
        return false;
    }

    std::deque<uint32_t> script_;
    int32_t frames_ = 0;
};

// The effect unit's flying projectiles of side 0 this frame.
std::set<const Effect::Actor*> Flying(const Effect::Unit& effects) {
    std::set<const Effect::Actor*> flying;
    for (const Effect::Actor* a = effects.GetFirstActor(kAttacker); a != nullptr; a = a->next)
        if (a->IsFlying()) flying.insert(a);
    return flying;
}

TEST_F(BattleCombatTest, AFireballCannotBeThrownAgainWhileTheFirstFlies) {
    ASSERT_TRUE(RunToFight());
    Effect::Unit* effects = Effects();
    ASSERT_NE(effects, nullptr);
    // Both back away to the screen's edges, so the fireball flies long after its thrower
    // recovers.
    for (int32_t i = 0; i < 150; ++i) {
        script_.push_back(kLeft);
        Frame(kRight);
    }
    script_.clear();
    ASSERT_TRUE(Settle());
    std::printf("fireballs thrown %.2f apart\n", Gap());

    int32_t launches = 0;
    int32_t mostFlying = 0;
    std::set<const Effect::Actor*> before;
    const auto watch = [&](uint32_t victimHold) {
        Frame(victimHold);
        const std::set<const Effect::Actor*> now = Flying(*effects);
        for (const Effect::Actor* a : now) launches += before.count(a) == 0 ? 1 : 0;
        mostFlying = std::max(mostFlying, static_cast<int32_t>(now.size()));
        before = now;
    };

    // The first fireball.
    ScriptFireball();
    for (int32_t i = 0; i < 60 && launches == 0; ++i) watch(0);
    ASSERT_EQ(launches, 1) << "the first fireball was not thrown";

    // While it flies the thrower tries again and again, from neutral each time.
    int32_t attemptsFromNeutral = 0;
    for (int32_t i = 0; i < 400 && !before.empty(); ++i) {
        if (script_.empty() && IsNeutral(kAttacker)) {
            ScriptFireball();
            ++attemptsFromNeutral;
        }
        watch(0);
    }
    EXPECT_EQ(launches, 1) << "a second fireball was thrown while the first flew";
    EXPECT_EQ(mostFlying, 1);
    EXPECT_GE(attemptsFromNeutral, 2) << "the thrower had no time to try again";
    ASSERT_TRUE(before.empty()) << "the first fireball still flies";

    // Once it is gone, the same motion throws the next one.
    script_.clear();
    ASSERT_TRUE(Settle());
    ScriptFireball();
    for (int32_t i = 0; i < 60 && launches == 1; ++i) watch(0);
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(mostFlying, 1);
}

TEST_F(BattleCombatTest, JabsInSeparateCombosEachDealFullDamage) {
    ASSERT_TRUE(RunToFight());
    std::vector<int32_t> damage;
    for (int32_t blow = 0; blow < 4; ++blow) {
        SCOPED_TRACE(blow);
        ASSERT_TRUE(WalkIn()) << "the attacker did not reach the victim";
        const int32_t before = Vitality(kVictim);
        int32_t i = 0;
        for (; i < kReachCap && Vitality(kVictim) == before; ++i) {
            if (script_.empty() && IsNeutral(kAttacker)) ScriptJab();
            Frame();
        }
        ASSERT_LT(i, kReachCap) << "no jab landed";
        damage.push_back((before - Vitality(kVictim)) >> 16);
        // The victim returns to neutral, which ends the combo; then a long pause.
        script_.clear();
        ASSERT_TRUE(Settle());
        for (int32_t k = 0; k < 120; ++k) Frame();
    }
    EXPECT_EQ(damage, std::vector<int32_t>(4, kJabDamage));
}

TEST_F(BattleCombatTest, AJabCancelledIntoAFireballIsAComboThatEarnsItsBonus) {
    ASSERT_TRUE(RunToFight());
    GameManager* manager = system_->GetGameManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(WalkIn());
    ASSERT_TRUE(Settle());

    // The jab, and the fireball's motion while the jab's hit can still be cancelled.
    script_.push_back(kPunch);
    for (uint32_t hold : {kDown, kDown, kDown | kRight, kDown | kRight, kRight, kRight | kPunch})
        script_.push_back(hold);
    const Chara::ActorFields& victim = Fighter(kVictim)->Fields();
    int32_t mostHits = 0;
    int32_t bonus = 0;
    bool ended = false;
    for (int32_t i = 0; i < kSettleCap && !ended; ++i) {
        const int32_t hits = victim.comboHits;
        const int32_t comboScore = victim.comboScore;
        const int32_t comboBonus = victim.comboBonus;
        const int32_t score = manager->GetSideWord(kAttacker, kSideScore);
        const int32_t bonusRecord = manager->GetRecord(kAttacker, 10);
        Frame();
        mostHits = std::max(mostHits, victim.comboHits);
        bonus = std::max(bonus, victim.comboBonus);
        if (hits > 0 && victim.comboHits == 0) {
            // The combo's end pays 500 a count of its bonus on top of its hits' scores, and
            // raises the attacker's bonus statistic by the count.
            ended = true;
            EXPECT_EQ(hits, 2);
            EXPECT_EQ(comboBonus, 2);
            EXPECT_EQ(manager->GetSideWord(kAttacker, kSideScore) - score,
                      comboBonus * 500 + comboScore);
            EXPECT_EQ(manager->GetRecord(kAttacker, 10) - bonusRecord, comboBonus);
        }
    }
    std::printf("combo of %d hits, bonus %d\n", mostHits, bonus);
    ASSERT_TRUE(ended) << "the combo did not end";
    ASSERT_EQ(mostHits, 2) << "the fireball did not combo from the jab";
    // The jab and the fireball: two attacks, each counted once.
    EXPECT_EQ(bonus, 2);
}

}  // namespace
}  // namespace Prelk::Game::Battle
