// Stage signals: what each kind stores, the horizontal distance tests the scripts ask through
// Util.CheckSignal, the 32-signal frame limit, and the battle messages that become signals.
#include "battle/world/stage/stage_signals.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/action/battle_actor.h"
#include "battle/base/message.h"
#include "battle/world/stage/stage_script_test_support.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

// An actor of a chosen type with a position and a different node 0.
class FakeActor final : public Battle::Actor {
public:
    // The own position sits in row 3 of the world matrix. Giving x and nodeX different values
    // shows which of the two a signal was placed by.
    FakeActor(int32_t type, int32_t player, float x, float nodeX) : type_(type), player_(player) {
        worldMatrix[3][0] = x;
        worldMatrix[3][3] = 1.0f;
        node_[0] = nodeX;
        node_[3] = 1.0f;
    }
    int32_t GetActorType() const override { return type_; }
    int32_t GetPlayerIndex() const override { return player_; }
    // Answers the same node whatever index is asked for.
    const float* GetPartPosition(int32_t) const override { return node_; }

private:
    int32_t type_;
    int32_t player_;
    float node_[4] = {};
};

// Covers the three branches of ReferencePosition, then the Actor and Node places, each case in a
// fresh pool so that its signal is at index 0.
TEST(StageSignalsTest, EachKindStoresItsRadiusSourceAndPlace) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t actorType;
        float radius;
        // Stays at -1, the default of Signal, for kinds whose row fills no source.
        int32_t source;
        float x;  // the signal's position along X: the actor is at 1, its node 0 at 2
    };
    const Case cases[] = {
        {"jump of a fighter: node 0", kSignalJump, kActorTypeFighter, 0.3f, -1, 2.0f},
        {"jump of a projectile: its own position", kSignalJump, kActorTypeEffect, 0.3f, -1, 1.0f},
        {"jump of an afterimage: the origin", kSignalJump, kActorTypeAfterimage, 0.3f, -1, 0.0f},
        {"landing: the actor's position", kSignalLanding, kActorTypeFighter, 0.2f, -1, 1.0f},
        {"blow: node 0 and the player", kSignalBlow, kActorTypeEffect, 1.5f, 1, 2.0f},
        {"large bound", kSignalBoundLarge, kActorTypeFighter, 4.0f, 1, 2.0f},
        {"super: everywhere", kSignalSuper, kActorTypeFighter, -1.0f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalPool pool;
        const FakeActor actor(c.actorType, 1, 1.0f, 2.0f);
        // The argument 99 must not turn up as a source: these kinds take the player index, here 1,
        // or nothing.
        pool.Emit(c.kind, 99, &actor);
        // Has to stop the test on failure, because Get(0) would be null and is dereferenced next.
        ASSERT_EQ(pool.GetCount(), 1);
        const Signal* signal = pool.Get(0);
        EXPECT_EQ(signal->kind, c.kind);
        EXPECT_FLOAT_EQ(signal->radius, c.radius);
        EXPECT_EQ(signal->source, c.source);
        EXPECT_FLOAT_EQ(signal->position[0], c.x);
        EXPECT_EQ(signal->value, 0);
    }
}

TEST(StageSignalsTest, OnlyDamageGoesWithoutASourceAndUnhandledKindsAddNothing) {
    SignalPool pool;
    // Goes past both ends of the table (-1 and 13), through the rows without a handler (0, 1, 12)
    // and through a jump, which is refused for its null actor.
    for (int32_t kind : {-1, 0, 1, kSignalJump, 12, 13}) pool.Emit(kind, 5, nullptr);
    EXPECT_EQ(pool.GetCount(), 0);
    pool.Emit(kSignalDamage, 5, nullptr);
    ASSERT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.Get(0)->source, 5);
    // Damage has no place, so the position keeps its zeros.
    EXPECT_FLOAT_EQ(pool.Get(0)->position[0], 0.0f);
}

TEST(StageSignalsTest, TheThirtyThirdSignalOfAFrameIsDropped) {
    StandaloneStage stage;
    SignalPool& pool = *stage->GetSignalPool();
    const FakeActor actor(kActorTypeFighter, 0, 0.0f, 0.0f);
    // The jumps take slots 0 to 30 and the flare slot 31, so the tornado finds the pool full.
    for (int i = 0; i < 31; ++i) pool.Emit(kSignalJump, 0, &actor);
    pool.Emit(kSignalFlare, 0, &actor);  // the 32nd
    pool.Emit(kSignalTornado, 0, &actor);
    EXPECT_EQ(pool.GetCount(), SignalPool::kCapacity);
    LuaRunner lua;
    // The search includes its start slot, so the flare is found at 31. The dropped tornado left no
    // trace to find.
    EXPECT_EQ(lua.Eval("Util.SearchSignal('FLARE', 31), Util.SearchSignal('TORNADO', 0)"), "31 -1");
    // A start of -4 counts as 0. From 31 on there is just the flare, so no jump is found.
    EXPECT_EQ(lua.Eval("Util.SearchSignal('JUMP', -4), Util.SearchSignal('JUMP', 31)"), "0 -1");
}

TEST(StageSignalsTest, ScriptsTestSignalsOnTheGroundPlaneOnly) {
    StandaloneStage stage;
    SignalPool& pool = *stage->GetSignalPool();
    const FakeActor atOrigin(kActorTypeEffect, 0, 0.0f, 0.0f);
    // The order fixes the indices used below: the jump is signal 0 and the ultra signal 1.
    pool.Emit(kSignalJump, 0, &atOrigin);
    pool.Emit(kSignalUltra, 0, &atOrigin);
    struct Case {
        const char* call;
        const char* result;
    };
    // Squared distances decide: 0.04 + 0.04 = 0.08 is within the jump's 0.09, while 0.09 + 0.09 =
    // 0.18 is not. A fourth number replaces the signal's own radius: with 1.5 the limit is 2.25,
    // so a point 1 away passes and one 2 away (4) fails. Position 2 lies past the last signal and
    // reads as zeros.
    const Case cases[] = {
        // Horizontal distance about 0.28 < 0.3; the height does not count.
        {"Util.CheckSignal('JUMP', 0.2, 50, 0.2)", "0"},
        {"Util.CheckSignal('JUMP', 0.3, 0, 0.3)", "-1"},
        {"Util.CheckSignal('JUMP', 9, 9, 9, -1)", "0"},
        {"Util.CheckSignal('JUMP', 1, 0, 0, 1.5)", "0"},
        {"Util.CheckSignal('JUMP', 2, 0, 0, 1.5)", "-1"},
        {"Util.CheckSignal('uc', 100, 0, -100)", "0"},
        {"Util.CheckSignal(11, 100, 0, -100)", "0"},
        {"Util.CheckSignal('SC', 0, 0, 0)", "-1"},
        {"Util.CheckSignal('NOSUCH', 0, 0, 0)", "-1"},
        {"Util.CheckSignal()", "-1"},
        {"Util.GetSignalPosition(1)", "0 0 0"},
        {"Util.GetSignalPosition(2)", "0 0 0"},
    };
    LuaRunner lua;
    for (const Case& c : cases) EXPECT_EQ(lua.Eval(c.call), c.result) << c.call;
    // Once made, "SC" covers every point as "UC" does.
    pool.Emit(kSignalSuper, 0, &atOrigin);
    EXPECT_EQ(lua.Eval("Util.CheckSignal('SC', 100, 0, -100)"), "0");
    pool.Clear();
    // After Clear even a kind that covers every point is not found, and the position of index 0
    // reads as zeros.
    EXPECT_EQ(lua.Eval("Util.CheckSignal('UC', 0, 0, 0), Util.GetSignalPosition(0)"), "-1 0 0 0");
}

TEST(StageSignalsTest, KindNamesIgnoreCase) {
    EXPECT_EQ(SignalKindFromName("BOUND_L"), kSignalBoundLarge);
    EXPECT_EQ(SignalKindFromName("bound_l"), kSignalBoundLarge);
    EXPECT_EQ(SignalKindFromName("Damage"), kSignalDamage);
    // A name missing from the table gives -1, the same answer as null.
    EXPECT_EQ(SignalKindFromName("IDLE"), -1);
    EXPECT_EQ(SignalKindFromName(nullptr), -1);
}

TEST(StageSignalsTest, StageTriggersAndHitsBecomeSignals) {
    StandaloneStage stage;
    const SignalPool& pool = *stage->GetSignalPool();
    // A plain trigger packs the category in its low half and the kind in its high half.
    stage->Receive(TriggerMessage(3 | kSignalDamage << 16, 7));
    EXPECT_EQ(pool.GetCount(), 0) << "category 3 is not the stage's";
    // The shift binds tighter than the or, so this is category 4 with kind 4 in the high half. The
    // 7 arrives as the argument, which damage stores as its source.
    stage->Receive(TriggerMessage(4 | kSignalDamage << 16, 7));
    ASSERT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.Get(0)->source, 7);
    stage->Receive(TriggerMessage(4 | kSignalJump << 16, 7));  // a jump needs its actor
    EXPECT_EQ(pool.GetCount(), 1);
    // A character message of type 6 becomes damage with its second number as the source; type 5,
    // sent below, adds nothing.
    stage->Receive(CharaMessage(6, 1));
    ASSERT_EQ(pool.GetCount(), 2);
    EXPECT_EQ(pool.Get(1)->kind, kSignalDamage);
    EXPECT_EQ(pool.Get(1)->source, 1);
    stage->Receive(CharaMessage(5, 1));
    EXPECT_EQ(pool.GetCount(), 2);
    // The frame's last job empties the pool.
    stage->UpdateForTesting();
    EXPECT_EQ(pool.GetCount(), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
