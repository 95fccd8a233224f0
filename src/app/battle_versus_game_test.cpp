// The whole game over the built sample data plays a versus match of the two sample fighters with
// scripted pads. The title, left alone, leads to the attract demo's scene, which hosts the battle
// (its request swapped through GameDemo::SetBattle for a two-round versus request on local pads,
// the battle's pads read from a scripted pad system): the application sets the battle up, loads
// it over its own loaders, starts, updates, draws, stops and tears it down. In that one running
// battle: while a fireball flies a second cannot be thrown, jabs in separate combos each deal
// their full damage, a jab cancelled into a fireball is a combo whose bonus is paid and counted,
// and after side 0 wins the match, the battle's rematch starts from the win streak and the
// records the match left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/demo_battle_test_support.h"
#include "app/whole_game_test_support.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/effect/effect_unit.h"
#include "input/pad_types.h"
#include "scenes/offline/boot/game_demo.h"
#include "shim/win/window.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kGameFrames = 20000;
// Battle frames run per frame of the game: the demo's scene leaves after its own count of
// frames, and the whole match and its rematch must fit in it.
constexpr int32_t kBattleFramesPerGameFrame = 6;

constexpr int32_t kAttacker = 0;  // the fireball fighter, on the left, facing right
constexpr int32_t kVictim = 1;
constexpr int32_t kFightCap = 2000;   // frames from a round's start to its fight
constexpr int32_t kReachCap = 600;    // frames to walk in and land a blow
constexpr int32_t kSettleCap = 600;   // frames for a blow's combo to end
constexpr int32_t kHitCap = 1200;     // walking in and jabbing until the knock-out
constexpr int32_t kMatchCap = 20000;  // from the last knock-out to the result
constexpr float kJabReach = 0.8f;     // in body distance
constexpr int32_t kJabDamage = 30;    // points
constexpr int32_t kLastVitality = 1 << 16;
constexpr int32_t kStartStreak = 4;  // the win streak side 0 comes with
// The records a won round, a combo's bonus and a won match add to.
constexpr int32_t kRecordBonus = 10;
constexpr int32_t kRecordRoundsWon = 57;
constexpr int32_t kRecordMatchesWon = 58;

constexpr uint32_t kRight = Pad::Right;
constexpr uint32_t kLeft = Pad::Left;
constexpr uint32_t kDown = Pad::Down;
constexpr uint32_t kPunch = Pad::X;  // the light punch

// The running battle, driven by a list of steps. Before each battle frame the current step looks
// at the state the last frame left and either finishes (the next step goes on at once) or sets
// the pads for the frame: side 0 the next scripted hold, side 1 `victimHold`. A step that runs
// past its cap fails the test and ends the run.
class VersusMatch {
public:
    struct Step {
        std::string name;
        int32_t cap;
        std::function<bool()> run;  // true when the step is over
    };

    VersusMatch() = default;
    ~VersusMatch() { ReleaseRequest(); }
    VersusMatch(const VersusMatch&) = delete;
    VersusMatch& operator=(const VersusMatch&) = delete;

    // The versus request, made in the running game: filling it acquires the battle's data from
    // the game's loaders.
    Game::Request* MakeRequest() {
        if (request_ != nullptr) return request_;
        request_ = Battle::Testing::MakeSampleVersusRequest(kAttacker, kVictim, 77);
        if (request_ == nullptr) return nullptr;
        request_->SetSideParam24(kAttacker, kStartStreak);
        request_->SetSideParam24(kVictim, 9);
        request_->SetExtraWord(kAttacker, kRecordRoundsWon, 20);
        request_->RequestAll();
        return request_;
    }
    // After the battle's tear-down, in the running game.
    void ReleaseRequest() {
        if (request_ != nullptr) request_->Destroy();
        request_ = nullptr;
    }

    Battle::Puppets::ScriptedPadSystem* GetPads() { return &pads_; }
    bool IsOver() const { return next_ >= steps_.size(); }
    int32_t GetFrames() const { return frames_; }
    void Add(std::string name, int32_t cap, std::function<bool()> run) {
        steps_.push_back({std::move(name), cap, std::move(run)});
    }

    // One frame of the battle, unless the steps are over.
    void Frame() {
        while (next_ < steps_.size()) {
            Step& step = steps_[next_];
            const bool over = step.run();
            if (next_ >= steps_.size()) return;  // abandoned
            if (over) {
                ++next_;
                used_ = 0;
                continue;
            }
            if (++used_ > step.cap) {
                ADD_FAILURE() << "the step \"" << step.name << "\" did not finish in " << step.cap
                              << " frames";
                next_ = steps_.size();
                return;
            }
            pads_.Clear();
            if (!script.empty()) {
                pads_.hold[kAttacker] = script.front();
                script.pop_front();
            }
            pads_.hold[kVictim] = victimHold;
            System()->Update();
            ++frames_;
            return;
        }
    }
    // Ends the run at once (after a failed check that later steps build on).
    void Abandon() { next_ = steps_.size(); }

    static Battle::System* System() { return Battle::System::GetInstance(); }
    static Battle::Chara::Actor* Fighter(int32_t side) {
        auto* unit = dynamic_cast<Battle::Chara::Unit*>(System()->GetUnit(Battle::kUnitChara));
        return unit != nullptr ? unit->GetFighter(side) : nullptr;
    }
    static int32_t Vitality(int32_t side) {
        int32_t v = 0;
        Fighter(side)->GetVitality(&v);
        return v;
    }
    static float Gap() {
        return std::fabs(Fighter(kVictim)->GetBodyX() - Fighter(kAttacker)->GetBodyX());
    }
    static bool IsNeutral(int32_t side) {
        const Battle::Chara::Actor* f = Fighter(side);
        return f->GetStateKind() == Battle::Chara::ToInt(Battle::Chara::StateKind::Stand) &&
               f->Fields().comboHits == 0;
    }
    bool IsSettled() const { return script.empty() && IsNeutral(kAttacker) && IsNeutral(kVictim); }
    void ScriptFireball() { Battle::Testing::PushFireball(&script); }
    void ScriptJab() { Battle::Testing::PushJab(&script); }

    std::deque<uint32_t> script;
    uint32_t victimHold = 0;

private:
    Game::Request* request_ = nullptr;
    Battle::Puppets::ScriptedPadSystem pads_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int32_t used_ = 0;
    int32_t frames_ = 0;
};

// The demo scene's battle: set up from the match's versus request with its scripted pads; each
// update of the scene runs the match's next battle frames.
class VersusDemoBattle final : public Testing::ForwardingDemoBattle {
public:
    VersusDemoBattle(GameEvents::IDemoBattle* system, VersusMatch* match)
        : ForwardingDemoBattle(system), match_(match) {}
    bool Setup(Game::Request*) override {
        ++setups;
        Battle::System::GetInstance()->SetPadSystem(match_->GetPads());
        Game::Request* request = match_->MakeRequest();
        return request != nullptr && system_->Setup(request);
    }
    void Update() override {
        ++updates;
        if (Testing::CurrentRootScene() != "DemoBattle") ++updatesOutsideTheScene;
        for (int32_t i = 0; i < kBattleFramesPerGameFrame; ++i) match_->Frame();
    }
    void Teardown() override {
        system_->Teardown();
        Battle::System::GetInstance()->SetPadSystem(nullptr);
        match_->ReleaseRequest();
    }

    int32_t setups = 0;
    int32_t updates = 0;
    int32_t updatesOutsideTheScene = 0;

private:
    VersusMatch* match_;
};

// Side 0's flying projectiles this frame.
std::set<const Battle::Effect::Actor*> Flying() {
    std::set<const Battle::Effect::Actor*> flying;
    auto* effects =
        dynamic_cast<Battle::Effect::Unit*>(VersusMatch::System()->GetUnit(Battle::kUnitEffect));
    if (effects == nullptr) return flying;
    for (const Battle::Effect::Actor* a = effects->GetFirstActor(kAttacker); a != nullptr;
         a = a->next)
        if (a->IsFlying()) flying.insert(a);
    return flying;
}

class BattleVersusGameTest : public Testing::WholeGameTest {};

TEST_F(BattleVersusGameTest, FireballsCombosBonusAndTheRematchStreakInTheRunningGame) {
    VersusMatch m;

    // The fight of the current round.
    const auto fight = [] { return VersusMatch::System()->IsFighting(); };
    // Both fighters back to neutral, no combo open.
    const auto settle = [&m] { return m.IsSettled(); };
    // Side 0 walks in until the jab reaches.
    const auto walkIn = [&m] {
        if (VersusMatch::Gap() <= kJabReach) {
            m.script.clear();
            return true;
        }
        m.script.assign(1, kRight);
        return false;
    };

    // 1. While a fireball flies, a second one cannot be thrown.
    int32_t backedAway = 0;
    int32_t launches = 0;
    int32_t mostFlying = 0;
    int32_t attemptsFromNeutral = 0;
    int32_t firstFlight = -1;  // launches when the first fireball was gone
    bool scripted = false;
    std::set<const Battle::Effect::Actor*> before;
    const auto watch = [&] {
        const std::set<const Battle::Effect::Actor*> now = Flying();
        for (const Battle::Effect::Actor* a : now) launches += before.count(a) == 0 ? 1 : 0;
        mostFlying = std::max(mostFlying, static_cast<int32_t>(now.size()));
        before = now;
    };
    m.Add("the first round's fight", kFightCap, fight);
    // Both back away to the screen's edges, so the fireball flies long after its thrower
    // recovers.
    m.Add("backing away", 150, [&] {
        if (backedAway == 150) {
            m.script.clear();
            m.victimHold = 0;
            return true;
        }
        ++backedAway;
        m.script.assign(1, kLeft);
        m.victimHold = kRight;
        return false;
    });
    m.Add("settling before the fireballs", kSettleCap, settle);
    m.Add("the first fireball", 60, [&] {
        if (!scripted) {
            scripted = true;
            m.ScriptFireball();
        }
        watch();
        return launches > 0;
    });
    // While it flies the thrower tries again and again, from neutral each time.
    m.Add("the first fireball's flight", 400, [&] {
        watch();
        if (before.empty()) {
            firstFlight = launches;
            m.script.clear();
            scripted = false;
            return true;
        }
        if (m.script.empty() && VersusMatch::IsNeutral(kAttacker)) {
            m.ScriptFireball();
            ++attemptsFromNeutral;
        }
        return false;
    });
    m.Add("settling after the first fireball", kSettleCap, settle);
    // Once it is gone, the same motion throws the next one.
    m.Add("the next fireball", 60, [&] {
        if (!scripted) {
            scripted = true;
            m.ScriptFireball();
        }
        watch();
        return launches > firstFlight;
    });
    // The next fireball may reach the victim: its combo ends before the jabs.
    m.Add("the next fireball's flight", kReachCap, [&] {
        watch();
        return before.empty() && m.IsSettled();
    });

    // 2. Jabs in separate combos, each landed from neutral after a long pause.
    std::vector<int32_t> damage;
    for (int32_t blow = 0; blow < 4; ++blow) {
        const std::string name = "jab " + std::to_string(blow + 1);
        m.Add(name + ": walking in", kReachCap, walkIn);
        m.Add(name + ": settling", kSettleCap, settle);
        auto vitalityBefore = std::make_shared<int32_t>(-1);
        m.Add(name + ": landing", kReachCap, [&, vitalityBefore] {
            if (*vitalityBefore < 0) *vitalityBefore = VersusMatch::Vitality(kVictim);
            if (VersusMatch::Vitality(kVictim) != *vitalityBefore) {
                damage.push_back((*vitalityBefore - VersusMatch::Vitality(kVictim)) >> 16);
                m.script.clear();
                return true;
            }
            if (m.script.empty() && VersusMatch::IsNeutral(kAttacker)) m.ScriptJab();
            return false;
        });
        // The victim returns to neutral, which ends the combo; then a long pause.
        m.Add(name + ": its combo's end", kSettleCap, settle);
        auto paused = std::make_shared<int32_t>(0);
        m.Add(name + ": the pause", 120, [paused] { return ++*paused > 120; });
    }

    // 3. A jab cancelled into a fireball: a combo of two attacks, whose end pays its bonus.
    int32_t mostHits = 0;
    int32_t bonus = 0;
    bool comboEnded = false;
    bool comboScripted = false;
    struct Seen {
        int32_t hits, comboScore, comboBonus, score, bonusRecord;
    } seen{};
    m.Add("the combo: walking in", kReachCap, walkIn);
    m.Add("the combo: settling", kSettleCap, settle);
    m.Add("the combo", kSettleCap, [&] {
        const Battle::GameManager* manager = VersusMatch::System()->GetGameManager();
        const Battle::Chara::ActorFields& victim = VersusMatch::Fighter(kVictim)->Fields();
        const Seen now{victim.comboHits, victim.comboScore, victim.comboBonus,
                       manager->GetSideWord(kAttacker, Battle::kSideScore),
                       manager->GetRecord(kAttacker, kRecordBonus)};
        if (!comboScripted) {
            // The jab, and the fireball's motion while the jab's hit can still be cancelled.
            comboScripted = true;
            m.script.push_back(kPunch);
            for (uint32_t hold :
                 {kDown, kDown, kDown | kRight, kDown | kRight, kRight, kRight | kPunch})
                m.script.push_back(hold);
        } else {
            mostHits = std::max(mostHits, now.hits);
            bonus = std::max(bonus, now.comboBonus);
            if (seen.hits > 0 && now.hits == 0) {
                // The combo's end pays 500 a count of its bonus on top of its hits' scores,
                // and raises the attacker's bonus statistic by the count.
                comboEnded = true;
                EXPECT_EQ(seen.hits, 2);
                EXPECT_EQ(seen.comboBonus, 2);
                EXPECT_EQ(now.score - seen.score, seen.comboBonus * 500 + seen.comboScore);
                EXPECT_EQ(now.bonusRecord - seen.bonusRecord, seen.comboBonus);
            }
        }
        seen = now;
        return comboEnded;
    });

    // 4. Side 0 wins both rounds by a knock-out: before each round's deciding jab the victim is
    // lowered to one point. Then the match's result, and the rematch.
    for (int32_t round = 0; round < 2; ++round) {
        const std::string name = "round " + std::to_string(round + 1);
        if (round > 0) m.Add(name + ": the fight", kFightCap, fight);
        auto t = std::make_shared<int32_t>(-1);
        m.Add(name + ": the knock-out", kHitCap, [&m, t] {
            Battle::Chara::Actor* victim = VersusMatch::Fighter(kVictim);
            if (*t < 0) {
                victim->Fields().vitality = kLastVitality;
                victim->Fields().recoverableVitality = kLastVitality;
            }
            if (VersusMatch::Vitality(kVictim) <= 0) return true;
            // Walk in while out of the jab's reach, then the punch once every 16 frames.
            ++*t;
            uint32_t hold = kRight;
            if (VersusMatch::Gap() <= kJabReach) hold = *t % 16 == 0 ? kPunch : 0u;
            m.script.assign(1, hold);
            return false;
        });
        m.Add(name + ": its end", kFightCap, [&m] {
            m.script.clear();
            return !VersusMatch::System()->IsFighting();
        });
    }
    bool matchDecided = false;
    int32_t requestedStreak[2] = {-1, -1};
    int32_t requestedRoundsWon = -1;
    m.Add("the match's result", kMatchCap, [&] {
        Battle::System* system = VersusMatch::System();
        if (!system->IsFinished()) return false;
        matchDecided =
            system->GetResultCode() == 0 && system->GetResult()->matchWinner == kAttacker;
        const Game::BattlePlayerSetup* requested = system->GetRequestedSetup()->Players;
        requestedStreak[0] = requested[kAttacker].SideParam24;
        requestedStreak[1] = requested[kVictim].SideParam24;
        requestedRoundsWon = requested[kAttacker].ExtraWords[kRecordRoundsWon];
        if (!matchDecided) {
            ADD_FAILURE() << "the match was not won by side 0";
            m.Abandon();
            return true;
        }
        // The rematch: no loading, the same units, the set-up the first match left.
        system->Restart(nullptr, false);
        return true;
    });
    int32_t rematchStreak[2] = {-1, -1};
    int32_t rematchRecords[2] = {-1, -1};
    int32_t rematchRoundsWon = -1;
    m.Add("the rematch's fight", kFightCap, [&] {
        if (!VersusMatch::System()->IsFighting()) return false;
        const Battle::GameManager* referee = VersusMatch::System()->GetGameManager();
        rematchStreak[0] = referee->GetSideWord(kAttacker, Battle::kSideWinStreak);
        rematchStreak[1] = referee->GetSideWord(kVictim, Battle::kSideWinStreak);
        rematchRecords[0] = referee->GetRecord(kAttacker, kRecordRoundsWon);
        rematchRecords[1] = referee->GetRecord(kAttacker, kRecordMatchesWon);
        rematchRoundsWon = referee->GetSideWord(kAttacker, Battle::kSideRoundsWon);
        return true;
    });

    // The demo scene runs the battle; the match's frames run in its updates.
    VersusDemoBattle battle(GameEvents::GameDemo::GetBattle(), &m);
    GameEvents::GameDemo::SetBattle(&battle);
    bool closing = false;
    const int32_t result = RunGame({}, kGameFrames, [&](Afx::System&, uint64_t frame) {
        if (closing || !m.IsOver()) return;
        closing = true;
        Win::WindowTest::SetCloseAfterFrames(frame + 1);
    });
    GameEvents::GameDemo::SetBattle(nullptr);
    std::printf(
        "versus: %d battle frames in %d updates of the demo scene; fireballs %d, "
        "combo of %d hits with bonus %d, streak %d in the rematch\n",
        m.GetFrames(), battle.updates, launches, mostHits, bonus, rematchStreak[0]);

    EXPECT_EQ(result, 0);
    ASSERT_TRUE(m.IsOver()) << "the demo scene ended before the match and its rematch";
    EXPECT_TRUE(closing);
    // One battle, set up once and run only by its scene.
    EXPECT_EQ(battle.setups, 1);
    EXPECT_EQ(battle.updatesOutsideTheScene, 0);
    // 1. One fireball at a time.
    EXPECT_EQ(firstFlight, 1) << "a second fireball was thrown while the first flew";
    EXPECT_GE(attemptsFromNeutral, 2) << "the thrower had no time to try again";
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(mostFlying, 1);
    // 2. Each jab in its own combo deals its full damage.
    EXPECT_EQ(damage, std::vector<int32_t>(4, kJabDamage));
    // 3. The jab and the fireball: two attacks, each counted once in the bonus.
    EXPECT_TRUE(comboEnded) << "the combo did not end";
    EXPECT_EQ(mostHits, 2) << "the fireball did not combo from the jab";
    EXPECT_EQ(bonus, 2);
    // 4. The won match's streak and records go back into the set-up, and the rematch starts
    // from them.
    ASSERT_TRUE(matchDecided);
    EXPECT_EQ(requestedStreak[0], kStartStreak + 1);
    EXPECT_EQ(requestedStreak[1], 0);
    EXPECT_EQ(requestedRoundsWon, 22);
    EXPECT_EQ(rematchStreak[0], kStartStreak + 1);
    EXPECT_EQ(rematchStreak[1], 0);
    EXPECT_EQ(rematchRecords[0], 22);
    EXPECT_EQ(rematchRecords[1], 1);
    EXPECT_EQ(rematchRoundsWon, 0) << "a new match";
}

}  // namespace
}  // namespace Prelk
