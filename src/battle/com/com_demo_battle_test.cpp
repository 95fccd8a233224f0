// The attract demo's battle: two computer players fight through the real battle system, the real
// fighter unit and the built sample data under the demo's rules (the benchmark kind at the
// demo's difficulty, regulation and speed). Whichever fighters, stage and seed the demo draws,
// both sides must land a blow within the demo's 1800 frames, or the harness's demo suite (which
// checks that both fighters lose health) fails now and then. A projectile is not something every
// draw brings; it is tested here with its fighters fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/system/request.h"
#include "battle/testing/demo_request_test_support.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/view/camera_unit.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle::Com {
namespace {

// The demo's frames from its start to its end.
using Testing::kDemoFrames;

struct DemoCase {
    const char* what;
    int32_t fighters[2];
    int32_t stage;
};

// Every roster number wears one of the two sample fighters by its parity; the computer opponent
// itself treats some numbers apart (distance keepers, back jumpers, the stance fighter).
const DemoCase kCases[] = {
    {"even against odd", {0, 1}, 3},
    {"odd against even", {1, 0}, 20},
    {"two distance keepers of one build", {2, 4}, 7},
    {"a distance keeper against a close fighter of one build", {43, 1}, 14},
    {"two back jumpers", {14, 27}, 27},
    {"the stance fighter", {25, 10}, 1},
};

// Seeds of the computer's generator, among them draws under which one side used to land nothing
// for the whole demo.
const int32_t kSeeds[] = {-626627309, 2027808452, 1401181143, -2119232319, 113005316};

class ComDemoBattleTest : public Testing::SampleBattleTest {
protected:
    // The demo's request (the scene's FillDemoRequest) with these fighters, stage and seed.
    void BeginDemo(const DemoCase& c, int32_t seed) {
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        Testing::FillDemoRequest(request_, c.fighters, c.stage, seed);
        StartLoaded();
    }
    // A versus battle of two computer sides with these fighters, stage and seed, under the
    // demo's rules but for the battle kind.
    void BeginComVersus(const DemoCase& c, int32_t seed) {
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        Testing::FillDemoRequest(request_, c.fighters, c.stage, seed);
        request_->SetBattleKind(kBattleKindVersus);
        for (int32_t side = 0; side < 2; ++side) {
            request_->SetControlKind(side, kControlComputer);
            request_->SetComLevel(side, Testing::kDemoComDifficulty);
            request_->SetPadIndex(side, side);
        }
        StartLoaded();
    }
    void EndDemo() {
        system_->Stop();
        system_->Teardown();
        request_->Destroy();
        request_ = nullptr;
    }
    int32_t Health(int32_t side) const {
        auto* unit = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
        const Chara::Actor* fighter = unit != nullptr ? unit->GetFighter(side) : nullptr;
        int32_t vitality = 0;
        if (fighter != nullptr) fighter->GetVitality(&vitality);
        return vitality >> 16;  // the whole points the harness reads
    }
};

TEST_F(ComDemoBattleTest, BothComputerSidesLandABlowWithinTheDemo) {
    for (const DemoCase& c : kCases) {
        for (const int32_t seed : kSeeds) {
            SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
            BeginDemo(c, seed);
            if (HasFatalFailure()) return;
            int32_t frame = 0;
            while (!system_->IsFighting() && frame < kDemoFrames) {
                Frames(1);
                ++frame;
            }
            ASSERT_TRUE(system_->IsFighting());
            const int32_t atFight[2] = {Health(0), Health(1)};
            ASSERT_GT(atFight[0], 0);
            ASSERT_GT(atFight[1], 0);
            bool hurt[2] = {false, false};
            for (; frame < kDemoFrames && !(hurt[0] && hurt[1]); ++frame) {
                Frames(1);
                for (int32_t side = 0; side < 2; ++side)
                    hurt[side] = hurt[side] || Health(side) < atFight[side];
            }
            EXPECT_TRUE(hurt[0]) << "side 1 never hurt side 0";
            EXPECT_TRUE(hurt[1]) << "side 0 never hurt side 1";
            EndDemo();
        }
    }
}

// The projectile path with its fighters fixed: two sample fighters that both carry a fireball,
// computer against computer under the demo's rules. Whether a random draw of the demo throws
// one is chance; with these fighters and seeds a projectile flies within the demo, on the
// effect unit, before the demo ends.
TEST_F(ComDemoBattleTest, AComputerSideThrowsAProjectileWithinTheDemo) {
    const DemoCase c{"even against odd", {0, 1}, 3};
    for (const int32_t seed : kSeeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        BeginDemo(c, seed);
        if (HasFatalFailure()) return;
        auto* effects = dynamic_cast<Effect::Unit*>(system_->GetUnit(kUnitEffect));
        ASSERT_NE(effects, nullptr);
        int32_t flying = 0;
        int32_t frame = 0;
        for (; frame < kDemoFrames && flying == 0; ++frame) {
            Frames(1);
            flying = effects->CountFlyingActors(0) + effects->CountFlyingActors(1);
        }
        EXPECT_GT(flying, 0) << "no projectile in " << kDemoFrames << " frames";
        EndDemo();
    }
}

// A camera clip is a sample fighter's launcher's (a crouching move): a computer side counts as
// standing, so the launcher must be among its picks without the crouching state. Under the
// demo's rules, with these fighters and seeds (draws under which a side launches; not every
// draw does), the battle camera is the animation's blend within the demo.
TEST_F(ComDemoBattleTest, AComputerSidePlaysACameraClipWithinTheDemo) {
    const DemoCase c{"even against odd", {0, 1}, 3};
    const int32_t seeds[] = {-626627309, 1401181143, -2119232319, 113005316};
    for (const int32_t seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        BeginDemo(c, seed);
        if (HasFatalFailure()) return;
        auto* camera = dynamic_cast<Camera::Unit*>(system_->GetUnit(kUnitCamera));
        ASSERT_NE(camera, nullptr);
        bool clip = false;
        for (int32_t frame = 0; frame < kDemoFrames && !clip; ++frame) {
            Frames(1);
            clip = camera->GetCurrentCamera() != nullptr &&
                   camera->GetCurrentCamera() == camera->GetBlendCamera();
        }
        EXPECT_TRUE(clip) << "no camera clip in " << kDemoFrames << " frames";
        EndDemo();
    }
}

// Items in flight: roster fighter 9 carries two items and throws one away when hits wear it
// out; against the knife fighter, under the demo's rules, an item flies within the demo.
TEST_F(ComDemoBattleTest, AnItemFliesWithinTheDemo) {
    const DemoCase c{"the claw fighter against the knife fighter", {9, 28}, 3};
    for (const int32_t seed : kSeeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        BeginDemo(c, seed);
        if (HasFatalFailure()) return;
        auto* unit = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
        ASSERT_NE(unit, nullptr);
        const Chara::ItemCollection* items = unit->GetItemCollection();
        ASSERT_NE(items, nullptr);
        ASSERT_GT(items->GetCount(), 0);
        bool flying = false;
        for (int32_t frame = 0; frame < kDemoFrames && !flying; ++frame) {
            Frames(1);
            for (int32_t i = 0; i < items->GetCount() && !flying; ++i)
                flying = items->GetItem(i)->GetState().state == Chara::kItemFlying;
        }
        EXPECT_TRUE(flying) << "no item in flight in " << kDemoFrames << " frames";
        EndDemo();
    }
}

// A deliberate throw: the sample fighters' item toss is a move only a fighter holding its first
// item can start, so the claw fighter's computer side picks it from range. With the claw fighter
// on either side and these seeds (draws under which a toss is not cut short by a hit every time),
// it starts the toss within the demo and, still in the toss, its own first item is in flight.
TEST_F(ComDemoBattleTest, AComputerItemFighterTossesItsItemWithinTheDemo) {
    constexpr int32_t kTossAction = 214;
    struct TossCase {
        DemoCase demo;
        int32_t side;  // the claw fighter's
        std::vector<int32_t> seeds;
    };
    const TossCase cases[] = {
        {{"the claw fighter against the knife fighter", {9, 28}, 3},
         0,
         {-626627309, 2027808452, 1401181143, -2119232319, 113005316}},
        {{"an even fighter against the claw fighter", {0, 9}, 20},
         1,
         {-626627309, 2027808452, 1401181143, 113005316}},
    };
    for (const TossCase& t : cases) {
        for (const int32_t seed : t.seeds) {
            SCOPED_TRACE(testing::Message() << t.demo.what << ", seed " << seed);
            BeginDemo(t.demo, seed);
            if (HasFatalFailure()) return;
            auto* unit = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
            ASSERT_NE(unit, nullptr);
            const Chara::Actor* thrower = unit->GetFighter(t.side);
            ASSERT_NE(thrower, nullptr);
            const Chara::ItemCollection* items = unit->GetItemCollection();
            ASSERT_NE(items, nullptr);
            bool tossed = false;
            bool flying = false;
            for (int32_t frame = 0; frame < kDemoFrames && !flying; ++frame) {
                Frames(1);
                if (thrower->GetCurrentAction() != kTossAction) continue;
                tossed = true;
                const auto* item = items->GetItem(thrower->Fields().itemRefs[0]);
                flying = item != nullptr && item->GetState().state == Chara::kItemFlying;
            }
            EXPECT_TRUE(tossed) << "the claw fighter never started the toss in " << kDemoFrames
                                << " frames";
            EXPECT_TRUE(flying) << "no tossed item in flight during the toss";
            EndDemo();
        }
    }
}

// The knife fighter starts each round without its knife, which lies on the stage between the
// start positions. Its pick-up is a move the command filter offers only while the knife lies
// within its reach, and its toss one only while it holds the knife, so a computer side takes the
// knife from the floor when it comes by, throws it away on purpose and takes it up again. Not in
// the demo itself: a knife is taken only from a floor the fight shows, which a benchmark battle
// never does, so these are versus battles of two computer sides, under the demo's rules
// otherwise. With the knife fighter on either side and these seeds (draws under which a hit
// does not knock the knife away every time before the toss) it goes through all three within
// three demos' length, and it bends for its knife only where the knife lies within its reach.
TEST_F(ComDemoBattleTest, AComputerKnifeFighterTakesTossesAndRetakesItsKnife) {
    constexpr int32_t kTossAction = 214;
    constexpr int32_t kPickUpAction = 215;
    // The knife's reach under the fighters' own regulation (the latest), measured where the
    // knife fighter stood when the frame before ended.
    constexpr float kKnifeReach = 0.75f;
    struct KnifeCase {
        DemoCase demo;
        int32_t side;  // the knife fighter's
        std::vector<int32_t> seeds;
    };
    const KnifeCase cases[] = {
        {{"the knife fighter against an odd fighter", {28, 1}, 3}, 0, {10, 15, 16, 17}},
        {{"an even fighter against the knife fighter", {0, 28}, 20}, 1, {4, 11}},
    };
    for (const KnifeCase& k : cases) {
        for (const int32_t seed : k.seeds) {
            SCOPED_TRACE(testing::Message() << k.demo.what << ", seed " << seed);
            BeginComVersus(k.demo, seed);
            if (HasFatalFailure()) return;
            auto* unit = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
            ASSERT_NE(unit, nullptr);
            const Chara::Actor* knifer = unit->GetFighter(k.side);
            ASSERT_NE(knifer, nullptr);
            const Chara::ItemCollection* items = unit->GetItemCollection();
            ASSERT_NE(items, nullptr);
            EXPECT_EQ(knifer->GetItemStock(0), 0) << "the knife fighter starts with its knife";
            // What the knife fighter went through, in order: 0 nothing yet, 1 took the knife
            // with its pick-up, 2 had it in flight from its toss, 3 took it up again.
            int32_t step = 0;
            int32_t held = 0;
            int32_t before = -1;  // the action of the frame before
            for (int32_t frame = 0; frame < 3 * kDemoFrames && step < 3; ++frame) {
                const auto* knife = items->GetItem(knifer->Fields().itemRefs[0]);
                ASSERT_NE(knife, nullptr);
                float at[3];
                knife->GetPosition(at);
                const float distance = std::fabs(at[0] - knifer->GetPartPosition(25)[0]);
                Frames(1);
                const int32_t action = knifer->GetCurrentAction();
                if (action == kPickUpAction && before != kPickUpAction) {
                    EXPECT_LE(distance, kKnifeReach) << "a pick-up started away from the knife";
                    EXPECT_EQ(held, 0) << "a pick-up started with the knife at hand";
                }
                const int32_t now = knifer->GetItemStock(0);
                if (now != held && now != 0 && action == kPickUpAction && (step == 0 || step == 2))
                    ++step;
                if (step == 1 && action == kTossAction &&
                    knife->GetState().state == Chara::kItemFlying)
                    step = 2;
                held = now;
                before = action;
            }
            EXPECT_GE(step, 1) << "the knife fighter never picked its knife up";
            EXPECT_GE(step, 2) << "the knife fighter never tossed its knife";
            EXPECT_EQ(step, 3) << "the knife fighter never took its tossed knife up again";
            EndDemo();
        }
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Com
