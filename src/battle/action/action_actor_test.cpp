// The action actor: the battle actor bases, state words and their bounds, starting and running
// actions, timers, base conditions, action-start physics, sounds and trigger messages through
// a running battle, and the snapshot of an actor with live and stale boxes.
#include "battle/action/action_actor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battle/action/action_test_support.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/sound/sound_unit.h"

namespace Prelk::Game::Battle::Action {
namespace {

using Testing::Frames;
using Testing::ScriptedActor;
using Testing::ScriptRig;
using Log = std::vector<std::string>;

// The pointer comparisons check identity, not equal contents: GetPartPosition(12) must answer the
// very storage of GetPosition, and GetPartMatrix2(3) that of GetWorldMatrix. A base actor has no
// parts to look up, so its own position and matrix stand in for them.
TEST(BattleActorTest, AFreshActorAnswersTheBaseValues) {
    Battle::Actor actor;
    EXPECT_EQ(actor.GetActorType(), kActorTypeNone);
    EXPECT_EQ(actor.GetPlayerIndex(), -1);
    EXPECT_EQ(actor.GetOwnerIndex(), -1);
    EXPECT_EQ(actor.GetFacing(), -1);
    const float* position = actor.GetPosition();
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    EXPECT_EQ(position[3], 1.0f);
    EXPECT_EQ(actor.GetPartPosition(12), position);
    EXPECT_EQ(actor.GetPartMatrix2(3), actor.GetWorldMatrix());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(actor.GetWorldMatrix()) % 16, 0u);
    // Names are interned: one entry per text.
    EXPECT_STREQ(actor.GetName(), "UNKNOWN");
    // Both sides are C string pointers, so EXPECT_EQ compares addresses. The second actor is a
    // temporary that is gone after this statement, and the equality holds because the name lives
    // in the intern table and not in the actor.
    EXPECT_EQ(actor.GetName(), Battle::Actor().GetName());
    EXPECT_EQ(Prop::InternName("UNKNOWN"), actor.GetName());
    EXPECT_NE(Prop::InternName("OTHER"), actor.GetName());
}

// The same lambda checks the actor twice, fresh and after ResetActionState, so a field that reset
// forgets fails the second pass once the code in between has changed it. A new field with a start
// value needs a line in the lambda and a change before the reset.
TEST(ActionActorTest, ConstructionAndResetGiveTheStartValues) {
    ScriptedActor actor;
    const auto expectStart = [&actor] {
        EXPECT_EQ(actor.GetAuxValue(), -1);
        EXPECT_EQ(actor.GetBoxEnableMask(), ~0u);
        EXPECT_EQ(actor.GetMaskWord(), ~0u);
        EXPECT_EQ(actor.GetScaleA(), 0x10000);
        EXPECT_EQ(actor.GetScaleB(), 0x10000);
        EXPECT_EQ(actor.GetDeferActionStart(), 1);
        EXPECT_EQ(actor.GetCounter(5), 0);
        EXPECT_EQ(actor.GetStateFlags(2), 0u);
        EXPECT_EQ(actor.GetFlagWord(31), 0u);
        EXPECT_EQ(actor.GetBoxOwnerTag(), 0u);
        EXPECT_FALSE(actor.IsStopTimerActive());
        // The action actor keeps its own zero-filled position, so w starts at 0 here, whereas the
        // plain battle actor answers 1.
        EXPECT_EQ(actor.GetPosition()[3], 0.0f);
    };
    expectStart();
    CollisionPool pool(2, BoxData{});
    actor.SetBoxPool(4, &pool);
    pool.Acquire();
    actor.SetAuxValue(3);
    actor.DisableBoxClasses(0xF0);
    actor.ClearMaskBits(1);
    actor.SetScaleA(5);
    actor.SetCounter(5, 9);
    actor.SetStateFlagBits(2, 4);
    actor.SetFlagWordBits(31, 1);
    actor.SetBoxOwnerTag(8);
    actor.StartStopTimer(Frames(2.0));
    const float somewhere[4] = {1, 2, 3, 4};
    actor.SetPosition(somewhere);
    actor.ResetActionState();
    expectStart();
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_EQ(actor.GetBoxPool(4), &pool);  // links stay
}

// Word 0 is filled first so that a stray write has something to damage: clearing at 3, one past
// the three state words, or resetting at -1 must leave its 0xFF alone.
TEST(ActionActorTest, IndexesPastTheArraysAreIgnored) {
    ScriptedActor actor;
    actor.SetStateFlagBits(0, 0xFF);
    actor.ClearStateFlagBits(3, 0xFF);
    actor.SetStateFlagBits(3, 0xFF);
    actor.ResetStateFlags(-1);
    EXPECT_EQ(actor.GetStateFlags(0), 0xFFu);
    EXPECT_EQ(actor.GetStateFlags(3), 0u);
    actor.SetCounter(32, 7);
    // IncrementCounter goes through GetCounter and SetCounter, so the bound checks of those two
    // cover it: at -1 it reads 0, then tries to store 1 and is ignored. At 31, the last valid
    // index, two calls give 2.
    actor.IncrementCounter(-1);
    EXPECT_EQ(actor.GetCounter(32), 0);
    actor.IncrementCounter(31);
    actor.IncrementCounter(31);
    EXPECT_EQ(actor.GetCounter(31), 2);
    actor.SetFlagWordBits(32, 1);
    EXPECT_EQ(actor.GetFlagWord(32), 0u);
    EXPECT_EQ(actor.GetBoxPool(5), nullptr);
    EXPECT_EQ(actor.GetBoxPool(-1), nullptr);
    // Without an engine everything answers neutrally.
    EXPECT_EQ(actor.GetCurrentAction(), -1);
    EXPECT_EQ(actor.GetCurrentFrame(), 0);
    EXPECT_FALSE(actor.HasActionEnded());
    EXPECT_EQ(actor.GetActionFile(), nullptr);
    EXPECT_EQ(actor.GetActionScript(0), nullptr);
    EXPECT_EQ(actor.FindCommandTable(0, kCommandBox), nullptr);
    EXPECT_EQ(actor.GetFacingPart(1), 1);
    // GetFacingPart gives the part itself while the actor is not mirrored and asks for the
    // mirrored part otherwise; the test actor pairs part 1 with part 2.
    actor.mirrored = true;
    EXPECT_EQ(actor.GetFacingPart(1), 2);
}

// The script counts four ids but defines only id 1. Id 0 is therefore absent and id 4 lies just
// past the end, two different ways to get null.
TEST(ActionActorTest, ScriptAndCommandTableLookups) {
    ScriptRig rig(
        "count 0 4\naction 0 1\n table event\n  0 1\n table box\n  0 1\n table box\n  1 2\nend\n");
    EXPECT_NE(rig.actor.GetActionScript(1), nullptr);
    EXPECT_EQ(rig.actor.GetActionScript(0), nullptr);  // no fallback here
    EXPECT_EQ(rig.actor.GetActionScript(4), nullptr);
    const uint8_t* box = rig.actor.FindCommandTable(1, kCommandBox);
    ASSERT_NE(box, nullptr);
    // The tables of the script are numbered event 0, box 1, box 2, so At(1) is the earlier of the
    // two box tables. Finding At(2) would mean the search ran on past the first match.
    EXPECT_EQ(box, GetCommandTables(rig.actor.GetActionScript(1)).At(1));  // the first box table
    EXPECT_EQ(rig.actor.FindCommandTable(1, kCommandFlow), nullptr);
}

// Command ranges include their first frame and exclude their last. In action 1 word A is therefore
// 3 on frames 0 and 1 and 1 on frame 2, while word B is 0x30 on frames 0 and 1 and 0 on frame 2.
// The checks of risen and fallen bits rest on these numbers.
constexpr const char* kTwoActions = R"(
action 0 0
  length 10
  table animation
    0 1 index=0
end
action 0 1
  length 10
  table animation
    0 1 index=1
  table scriptflags
    0 2 a=3 b=0x30
    2 3 a=1
end
)";

// The steps build on one another: the action, the deferral and the script flag words carry over
// from one block to the next, so moving a block changes what the later ones see.
TEST(ActionActorTest, StartingActions) {
    ScriptRig rig(kTwoActions);
    ScriptedActor& actor = rig.actor;
    actor.playsFighter = true;
    // A negative id changes nothing, not even the deferral.
    actor.SetDeferActionStart(0);
    Actor::StartAction(&actor, -1);
    EXPECT_EQ(actor.GetDeferActionStart(), 0);
    EXPECT_TRUE(actor.Take().empty());
    // An immediate start evaluates frame 0 at once, and lasts for one start.
    Actor::StartAction(&actor, 0);
    // The log fixes the order of the callbacks: the selection is reported first, then the frame,
    // then the commands of that frame. "animation 0 at 0" appears without any UpdateAction, which
    // is what sets an immediate start apart.
    EXPECT_EQ(actor.Take(), (Log{"selected 0", "advanced 0", "animation 0 at 0"}));
    EXPECT_EQ(actor.GetDeferActionStart(), 1);
    EXPECT_EQ(actor.IsActionStartPending(), 0);
    // Two deferred starts in one frame: the second keeps the start pending and the next
    // update runs with step 0 on frame 0.
    Actor::StartAction(&actor, 0);
    Actor::StartAction(&actor, 1);
    EXPECT_EQ(actor.IsActionStartPending(), 1);
    // Emptying the log here drops the selection entries of the two starts, so the next check sees
    // just what the update itself delivers.
    actor.Take();
    // The full step of 1.0 is passed in, yet the frame stays 0: the pending start replaces it by 0
    // and is used up. Otherwise the commands that cover frame 0 alone would be skipped.
    UpdateAction(&actor, Frames(1.0));
    EXPECT_EQ(actor.GetCurrentFrame(), 0);
    EXPECT_EQ(actor.IsActionStartPending(), 0);
    EXPECT_EQ(actor.Take(), (Log{"advanced 0", "animation 1 at 0", "flags 3"}));
    EXPECT_EQ(actor.GetScriptFlags(), 3u);
    // Risen bits are those set now and not before: 3 against a previous 0 gives 3. On frame 1 it
    // is 3 against 3, so nothing rises; on frame 2 it is 1 against 3, so bit 1 falls and the
    // fallen word is 2.
    EXPECT_EQ(actor.GetScriptFlagsRisen(), 3u);
    EXPECT_EQ(actor.GetScriptFlags2Risen(), 0x30u);
    DispatchActionEvents(&actor);
    UpdateAction(&actor, Frames(1.0));  // frame 1: the flags roll and are set again
    EXPECT_EQ(actor.GetScriptFlagsRisen(), 0u);
    UpdateAction(&actor, Frames(1.0));  // frame 2: only bit 0 remains
    EXPECT_EQ(actor.GetScriptFlags(), 1u);
    EXPECT_EQ(actor.GetScriptFlagsFallen(), 2u);
    EXPECT_EQ(actor.GetScriptFlags2Fallen(), 0x30u);
    // SetActionAndFrame: the action at a frame, the previous frame one tick before.
    actor.SetActionAndFrame(0, Frames(4.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(4.0));
    // The value is the raw 16.16 number -1, a 65536th of a frame below frame 0, and not one below
    // the requested frame 4.
    EXPECT_EQ(rig.engine.GetPreviousFrame(), -1);
    // Without an engine nothing happens.
    ScriptedActor idle;
    Actor::StartAction(&idle, 0);
    UpdateAction(&idle, Frames(1.0));
    EXPECT_EQ(idle.GetDeferActionStart(), 1);
}

// Ticking and rolling are separate: a tick lowers the remaining time and ends the timer, a roll
// copies the active state into the "was active" state. Callers see the end of a timer as the two
// states differing.
TEST(ActionActorTest, Timers) {
    ScriptedActor actor;
    actor.StartStopTimer(0);
    EXPECT_FALSE(actor.IsStopTimerActive());
    TickStopTimer(&actor, Frames(1.0));
    EXPECT_EQ(actor.GetStopTimerRemaining(), 0);
    actor.StartStopTimer(Frames(2.0));
    EXPECT_TRUE(actor.IsStopTimerActive());
    RollStopTimer(&actor);
    TickStopTimer(&actor, Frames(1.5));
    EXPECT_EQ(actor.GetStopTimerRemaining(), Frames(0.5));
    EXPECT_EQ(actor.GetStopTimerPeak(), Frames(2.0));
    // Half a frame is left and 1.5 is taken, so the timer stops at 0 instead of going to -1.0. No
    // roll follows, so the timer still counts as having been active, and the peak stays at 2.0
    // until ClearStopTimer.
    TickStopTimer(&actor, Frames(1.5));
    EXPECT_EQ(actor.GetStopTimerRemaining(), 0);
    EXPECT_FALSE(actor.IsStopTimerActive());
    EXPECT_TRUE(actor.WasStopTimerActive());
    ClearStopTimer(&actor);
    EXPECT_EQ(actor.GetStopTimerPeak(), 0);
    EXPECT_FALSE(actor.WasStopTimerActive());

    actor.mirrored = true;
    actor.StartShakeTimer(Frames(3.0));
    EXPECT_TRUE(actor.IsShakeTimerActive());
    EXPECT_EQ(actor.GetShakeSign(), 1);
    TickShakeTimer(&actor, Frames(1.0));
    // The roll comes after the tick here; with 2.0 of the 3.0 frames left the timer is still
    // active, and that is the state the roll records.
    RollShakeTimer(&actor);
    EXPECT_EQ(actor.GetShakeTimerRemaining(), Frames(2.0));
    EXPECT_TRUE(actor.WasShakeTimerActive());
    ClearShakeTimer(&actor);
    EXPECT_EQ(actor.GetShakeSign(), 0);
    EXPECT_FALSE(actor.IsShakeTimerActive());
}

// The five boxes carry the tags 0, 3, 6, 9 and 12 while the actor's tag is 0. A box goes when it
// holds all bits of the actor's tag, and zero bits are held by any box, so tag 0 empties the pools
// whoever owns the boxes.
TEST(ActionActorTest, ClearActionStateWithTagZeroReleasesEveryBox) {
    ScriptedActor actor;
    std::vector<std::unique_ptr<CollisionPool>> pools;
    for (int i = 0; i < kBoxPoolCount; ++i) {
        pools.emplace_back(std::make_unique<CollisionPool>(3, BoxData{}));
        // The actor gets a plain pointer and the vector keeps the ownership. Growth of the vector
        // moves the unique_ptrs but not the pools, so links set in earlier rounds stay valid.
        actor.SetBoxPool(i, pools.back().get());
        pools.back()->Acquire()->ownerTag = static_cast<uint32_t>(i * 3);
    }
    actor.DisableBoxClasses(1);
    actor.SetStateFlagBits(1, 1);
    actor.SetFlagWordBits(7, 1);
    actor.SetCounter(9, 4);
    ClearActionState(&actor);
    for (const auto& pool : pools) EXPECT_EQ(pool->GetUsedCount(), 0);
    EXPECT_EQ(actor.GetBoxEnableMask(), ~0u);
    EXPECT_EQ(actor.GetStateFlags(1), 0u);
    EXPECT_EQ(actor.GetFlagWord(7), 0u);
    EXPECT_EQ(actor.GetCounter(9), 0);
    // With a tag, only boxes whose tag holds all of its bits go.
    pools[0]->Acquire()->ownerTag = 0x5;
    pools[0]->Acquire()->ownerTag = 0x4;
    actor.SetBoxOwnerTag(0x5);
    // With tag 5, the box tagged 5 goes because 5 & 5 is 5; the box tagged 4 stays because 4 & 5
    // is 4, not the full tag. Sharing one bit is not enough.
    ClearActionState(&actor);
    EXPECT_EQ(pools[0]->GetUsedCount(), 1);
    EXPECT_EQ(pools[0]->GetHead()->ownerTag, 0x4u);
}

TEST(ActionActorTest, ActionStartPhysicsKeepsWhatTheFlagsSay) {
    ScriptRig rig(R"(
action 0 0
  flags keep_vy keep_speed
end
action 0 1
  length 3
end
)");
    Physics& physics = *rig.actor.GetPhysics();
    const auto load = [&physics] {
        physics.velocity[0] = 1;
        physics.velocity[1] = 2;
        physics.velocity[2] = 3;
        physics.acceleration[0] = 4;
        physics.acceleration[1] = 5;
        physics.pendingVelocity[1] = 6;
        physics.pendingOps = 0x00770077;
    };
    load();
    // The action is selected before ApplyActionStartPhysics because the keep flags are those of
    // the engine's current action. Calling it earlier would apply the flags of the action before.
    rig.engine.SetAction(0);
    rig.engine.SetSpeed(Frames(2.0));
    ApplyActionStartPhysics(&rig.actor);
    EXPECT_EQ(physics.velocity[0], 0.0f);
    EXPECT_EQ(physics.velocity[1], 2.0f);
    EXPECT_EQ(physics.pendingVelocity[1], 6.0f);
    EXPECT_EQ(physics.velocity[2], 3.0f);  // z is left alone
    EXPECT_EQ(physics.acceleration[1], 0.0f);
    // From 0x00770077 one hex digit survives, the one for the y velocity that keep_vy protects.
    // The x digit and the whole upper half go, so an operation queued by the old action cannot act
    // on the new one.
    EXPECT_EQ(physics.pendingOps, 0x00000070u);
    EXPECT_EQ(rig.engine.GetSpeed(), Frames(2.0));
    // The first call already cleared part of the record, so it is filled again; otherwise the
    // zeros checked for action 1 could be left over from action 0.
    load();
    rig.engine.SetAction(1);
    ApplyActionStartPhysics(&rig.actor);
    EXPECT_EQ(physics.velocity[1], 0.0f);
    EXPECT_EQ(physics.pendingVelocity[1], 0.0f);
    EXPECT_EQ(physics.pendingOps, 0u);
    EXPECT_EQ(rig.engine.GetSpeed(), Frames(1.0));

    // Integration takes its locks from script flag word A.
    physics.Reset();
    physics.velocity[0] = 1;
    physics.velocity[1] = 1;
    AddScriptFlags(&rig.actor, kLockVelocityY, 0);
    // Half a frame at velocity 1 moves x by 0.5. The y velocity is 1 as well, but the lock bit in
    // word A holds y at 0.
    IntegratePhysics(&rig.actor, Frames(0.5));
    EXPECT_EQ(rig.actor.GetPosition()[0], 0.5f);
    EXPECT_EQ(rig.actor.GetPosition()[1], 0.0f);
    ResetPhysics(&rig.actor);
    EXPECT_EQ(physics.velocity[0], 0.0f);
}

// A battle with twelve idle units (one of them the sound unit), a hub and a flow, so that the
// actor reaches the battle system as it does in a fight.
class IdleUnit final : public IUnit {};
IUnit* CreateIdleUnit() {
    return new IdleUnit();
}
IUnit* CreateNoUnit() {
    return nullptr;
}

class Listener final : public IMessageReceivable {
public:
    void Receive(const Message& message) override {
        if (message.GetKind() != kMessageTrigger) return;
        // The message kind alone does not prove the type, so the cast decides and other trigger
        // messages are passed over. What is kept is a copy, usable after the sender's message is
        // gone; its source is still a plain pointer to the actor.
        if (const auto* trigger = dynamic_cast<const ScriptTriggerMessage*>(&message))
            heard.push_back(*trigger);
    }
    std::vector<ScriptTriggerMessage> heard;
};

class ActionActorBattleTest : public Battle::Testing::BattleSystemTestBase {
protected:
    void SetUp() override {
        BattleSystemTestBase::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so without this check the
        // set-up would go on with a battle system that is not ready.
        if (HasFatalFailure()) return;
        Sound::ClearLog();
        Sound::SetCommonCueSheet(77);
    }
    void TearDown() override {
        BattleSystemTestBase::TearDown();
        Sound::ClearLog();
        // The log and the common sheet belong to the sound code and not to the fixture, so they
        // outlive a test. Both are put back here, or sheet 77 would leak into later tests.
        Sound::SetCommonCueSheet(-1);
    }
    void StartBattle(bool withSound) {
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreateIdleUnit);
        // This must follow the loop, which has just given the sound slot an idle unit as well.
        // Without sound the creator returns null, and the slot has no unit at all.
        System::SetUnitCreator(kUnitSound, withSound ? &Sound::Unit::Create : &CreateNoUnit);
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        // Loading may need several calls, so it is repeated until it reports done, with ten tries
        // as the bound so that a battle that never loads fails the test instead of hanging it.
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        system_->AddReceiver(&listener_);
    }

    Listener listener_;
};

// One record is reused and only category and kind change between calls. The first two events must
// reach the sound log and leave the listener alone, the last two the reverse, hence two entries in
// each.
TEST_F(ActionActorBattleTest, ScriptEventsPlaySoundsOrBecomeTriggerMessages) {
    StartBattle(true);
    ScriptedActor actor;
    actor.playerIndex = 1;
    const float here[4] = {1, 2, 3, 1};
    actor.SetPosition(here);
    ScriptEventRecord record{};
    record.argument[0] = 3025;
    record.argument[6] = 66;
    HandleScriptEventDefault(&actor, record);  // category 0 kind 0: the actor's own sound
    record.category = 2;
    record.kind = 1;
    HandleScriptEventDefault(&actor, record);  // category 2 kind 1: the common sheet
    record.category = 0;
    record.kind = 2;
    HandleScriptEventDefault(&actor, record);  // anything else: a trigger message
    record.category = 6;
    record.kind = 0;
    HandleScriptEventDefault(&actor, record);

    // The log is held by reference, so the later calls to back() see the sounds played after this
    // point.
    const std::vector<Sound::LogEntry>& log = Sound::GetLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, 5);  // side 1's bank
    EXPECT_EQ(log[0].sheet, 0);
    EXPECT_EQ(log[0].cue, 3025);
    EXPECT_TRUE(log[0].hasPosition);
    EXPECT_EQ(log[0].position[2], 3.0f);
    EXPECT_EQ(log[1].sheet, 77);
    ASSERT_EQ(listener_.heard.size(), 2u);
    EXPECT_EQ(listener_.heard[0].GetSource(), &actor);
    EXPECT_EQ(listener_.heard[0].GetRecord().kind, 2);
    EXPECT_EQ(listener_.heard[0].GetRecord().argument[6], 66);
    // The first word of the message overlays category and kind, with the category in the low half
    // and the kind in the high half: 0 + 2 * 0x10000 = 0x20000.
    EXPECT_EQ(listener_.heard[0].GetWord(0), 0x20000);  // category 0, kind 2
    EXPECT_EQ(listener_.heard[1].GetRecord().category, 6);

    // A negative cue plays nothing; a handle stops through the unit with fade 1.
    EXPECT_TRUE(PlayActorSound(&actor, -1, 0, nullptr).IsEmpty());
    EXPECT_TRUE(PlayCommonSound(&actor, -5, 0, nullptr).IsEmpty());
    const float there[4] = {9, 9, 9, 9};
    const Sound::Handle handle = PlayActorSound(&actor, 12, 4, there);
    EXPECT_EQ(handle.kind, 5);
    // A given position takes the place of the actor's own, whose x is 1; the null position of the
    // script event above fell back to the actor's.
    EXPECT_EQ(log.back().position[0], 9.0f);
    EXPECT_EQ(log.back().flags, 4);
    StopSound(handle);
    EXPECT_EQ(log.back().operation, Sound::LogEntry::kStop);
    EXPECT_EQ(log.back().voice, handle.voice);
    EXPECT_EQ(log.back().mode, 1);
}

TEST_F(ActionActorBattleTest, WithoutASoundUnitNothingPlays) {
    StartBattle(false);
    ScriptedActor actor;
    EXPECT_TRUE(PlayActorSound(&actor, 3, 0, nullptr).IsEmpty());
    EXPECT_TRUE(PlayCommonSound(&actor, 3, 0, nullptr).IsEmpty());
    EXPECT_TRUE(PlayBattleSound(4, 0, 3, 0, nullptr).IsEmpty());
    StopSound(Sound::Handle{4, 0});
    EXPECT_TRUE(Sound::GetLog().empty());
}

// In these cases the argument is the index of a word, not a bit. Kind 3 holds for state word 0
// because it is zero and fails for words 1 and 2; kind 6 does the same for flag words 5 and 4.
// Kind 2 with index 9 reads an ignored index as 0 and is false.
TEST_F(ActionActorBattleTest, BaseConditions) {
    StartBattle(true);
    ScriptedActor actor;
    actor.SetStateFlagBits(1, 0x2);
    actor.SetStateFlagBits(2, 0x24);
    actor.SetFlagWordBits(4, 0x4);
    const struct {
        int16_t kind;
        int16_t argument;
        bool expected;
    } cases[] = {
        {0, 0, true},   {1, 1, true},  {1, 2, false}, {2, 2, true},  {3, 0, true}, {3, 1, false},
        {3, 2, false},  {4, 4, false}, {5, 4, true},  {6, 4, false}, {6, 5, true}, {19, 2, true},
        {19, 1, false}, {7, 0, false}, {17, 0, true}, {2, 9, false},  // past the words: 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateBaseCondition(&actor, ConditionRecord{c.kind, c.argument}) != 0,
                  c.expected)
            << c.kind << "/" << c.argument;
    // Kind 17 looks at the battle's flow and not at the actor: the same actor and record give
    // false in state 2 and true again in state 3.
    system_->ChangeFlowState(2);
    EXPECT_EQ(EvaluateBaseCondition(&actor, ConditionRecord{17, 0}), 0);
    system_->ChangeFlowState(3);
    EXPECT_NE(EvaluateBaseCondition(&actor, ConditionRecord{17, 0}), 0);
}

TEST_F(ActionActorBattleTest, RelativePositionsAreMeasuredFromTheOrigin) {
    StartBattle(true);
    ScriptedActor actor;
    const float origin[4] = {1, 0, -1, 0};
    system_->SetOriginVector(origin);
    const float here[4] = {3, 2, 1, 1};
    actor.SetPosition(here);
    UpdateRelativePosition(&actor);
    // Position less origin: 3 - 1 = 2 in x and 1 - (-1) = 2 in z. The move to x = 4 then gives 3,
    // while the previous relative value stays 2 because it is written only when saved.
    EXPECT_EQ(actor.GetRelativePosition()[0], 2.0f);
    EXPECT_EQ(actor.GetRelativePosition()[2], 2.0f);
    SavePreviousRelativePosition(&actor);
    SavePreviousPosition(&actor);
    const float next[4] = {4, 2, 1, 1};
    actor.SetPosition(next);
    UpdateRelativePosition(&actor);
    EXPECT_EQ(actor.GetPreviousRelativePosition()[0], 2.0f);
    EXPECT_EQ(actor.GetRelativePosition()[0], 3.0f);
    EXPECT_EQ(actor.GetPreviousPosition()[0], 3.0f);
    const float zero[4] = {};
    system_->SetOriginVector(zero);
}

// ---- The snapshot ----

constexpr const char* kBoxScript = R"(
action 0 0
  length 30
  flags loop
  table box
    0 4 pool=1 class=-1 part_a=1 part_b=2 half_width=0.3
    0 30 pool=1 class=-1 part_a=2 half_width=0.1
    1 9 pool=3 class=-1 part_a=1 x=0.5 half_width=0.2
    5 12 pool=0 class=-1 part_a=1 half_width=0.4
  table scriptflags
    2 6 a=0x8000 b=4
  table physics
    0 1 vx=0.25 vy=0.5 ay=-0.0625 ops=0x00100011
    3 4 vx=-1 ops=0x1
  table speed
    6 8 speed=1.5
end
)";

// Everything the snapshot must bring back, flattened for comparison.
struct Picture {
    EngineState engine;
    std::vector<float> floats;
    std::vector<uint32_t> words;
    // One list of numbers per box in list order, and an empty list after each pool. Without these
    // markers a box restored into the wrong pool could compare equal.
    std::vector<std::vector<float>> boxes;
};

Picture Take(const ScriptRig& rig, const std::vector<std::unique_ptr<CollisionPool>>& pools) {
    Picture picture;
    picture.engine = rig.engine.GetState();
    const ScriptedActor& a = rig.actor;
    for (const float* v : {a.GetPosition(), a.GetPreviousPosition()})
        picture.floats.insert(picture.floats.end(), v, v + 4);
    // GetPhysics is not const although the picture only reads from it, hence the cast.
    const Physics& p = *const_cast<ScriptedActor&>(a).GetPhysics();
    picture.floats.insert(picture.floats.end(), p.velocity, p.velocity + 4);
    picture.floats.insert(picture.floats.end(), p.acceleration, p.acceleration + 4);
    picture.words = {a.GetScriptFlags(),
                     a.GetPreviousScriptFlags(),
                     a.GetScriptFlags2(),
                     a.GetScriptFlagsRisen(),
                     p.pendingOps,
                     p.lockFlags,
                     a.GetStateFlags(2),
                     a.GetBoxEnableMask(),
                     uint32_t(a.GetCounter(3)),
                     a.GetFlagWord(5),
                     uint32_t(a.GetStopTimerRemaining())};
    for (const auto& pool : pools) {
        for (const BoxEntry* e = pool->GetHead(); e != nullptr; e = e->next) {
            std::vector<float> box(&e->quad.corners[0][0], &e->quad.corners[0][0] + 16);
            box.push_back(static_cast<float>(e->state));
            box.push_back(static_cast<float>(e->data->key));
            box.push_back(static_cast<float>(e->data->isNew));
            box.insert(box.end(), e->data->direction, e->data->direction + 4);
            picture.boxes.push_back(box);
        }
        picture.boxes.push_back({});  // pool boundary
    }
    return picture;
}

// Floats are compared exactly, with no tolerance: a replay from the snapshot has to repeat the
// same arithmetic on the same values.
bool operator==(const Picture& a, const Picture& b) {
    return a.engine == b.engine && a.floats == b.floats && a.words == b.words && a.boxes == b.boxes;
}

TEST(ActionActorSnapshotTest, SaveRunOnRestoreGivesTheSameStateAndTheSameFollowingFrames) {
    ScriptRig rig(kBoxScript);
    ScriptedActor& actor = rig.actor;
    actor.playsFighter = true;
    std::vector<std::unique_ptr<CollisionPool>> pools;
    for (int i = 0; i < kBoxPoolCount; ++i) {
        pools.emplace_back(std::make_unique<CollisionPool>(8, BoxData{}));
        actor.SetBoxPool(i, pools.back().get());
    }
    for (int part = 0; part < ScriptedActor::kParts; ++part) {
        actor.parts[part][1] = 0.5f * part;
        actor.parts[part][3] = 1.0f;
    }
    // One fighter frame, in the fighter's order.
    const auto frame = [&] {
        // The order matters. The previous position is saved before anything moves, integration
        // reads the lock bits that UpdateAction has just set, and the parts take the new x before
        // PlaceBoxes builds the boxes from them.
        SavePreviousPosition(&actor);
        UpdateAction(&actor, Frames(1.0));
        IntegratePhysics(&actor, Frames(1.0));
        DispatchActionEvents(&actor);
        for (auto& part : actor.parts) part[0] = actor.GetPosition()[0];
        PlaceBoxes(&actor);
        actor.IncrementCounter(3);
        TickStopTimer(&actor, Frames(1.0));
    };
    Actor::StartAction(&actor, 0);
    actor.StartStopTimer(Frames(20.0));
    // The start is deferred, so the first call runs frame 0 and the fifth frame 4. There the range
    // 0 to 4 has closed, making the first box of pool 1 stale, while the range 1 to 9 in pool 3 is
    // open and pool 0 opens only at 5.
    for (int i = 0; i < 5; ++i) frame();
    // Frame 5: live boxes in pools 1 and 3, the first box of pool 1 stale.
    ASSERT_EQ(pools[1]->GetUsedCount(), 2);
    ASSERT_EQ(pools[1]->GetHead()->state, kBoxStale);
    ASSERT_EQ(pools[3]->GetHead()->state, kBoxLive);

    MementoStore store;
    const uint32_t sizeWithThree = actor.GetMementoSize();
    // The slot is sized from the boxes in the pools at this moment, three here, so allocation has
    // to come after the frames that created them and directly before the store.
    store.Allocate(&actor, 1);
    ASSERT_EQ(store.Store(kTrainingMementoKey), 1);
    const Picture saved = Take(rig, pools);
    std::vector<Picture> following;
    for (int i = 0; i < 12; ++i) {
        frame();
        following.push_back(Take(rig, pools));
    }
    // Guards the test itself: if twelve frames changed nothing, the restore check below would pass
    // without restoring. The counter, for one, goes from 5 to 17 and the stop timer from 15 to 3
    // frames.
    EXPECT_FALSE(following.back() == saved);
    // The ranges in pools 3 and 0 have closed by now, yet the size grew by one image and did not
    // shrink: stale boxes still count.
    EXPECT_EQ(actor.GetMementoSize(), sizeWithThree + sizeof(BoxImage));  // the pool-0 box

    ASSERT_EQ(store.Restore(kTrainingMementoKey), 1);
    EXPECT_TRUE(Take(rig, pools) == saved);
    for (int i = 0; i < 12; ++i) {
        frame();
        // Playing on catches what the picture leaves out: a value that was not restored shows up
        // once a later frame depends on it.
        EXPECT_TRUE(Take(rig, pools) == following[i]) << "frame " << i;
    }
    EXPECT_EQ(store.Restore(GameMementoKey{3, 3}), 0);
    store.Release();
}

TEST(ActionActorSnapshotTest, ANullMementoSavesNothing) {
    ScriptedActor actor;
    EXPECT_EQ(actor.SaveMemento(nullptr, kTrainingMementoKey), 0);
    EXPECT_EQ(actor.RestoreMemento(nullptr, kTrainingMementoKey), 0);
    // Without boxes the memento is its fixed part.
    EXPECT_EQ(actor.GetMementoSize(), Actor::Memento::ImageOffset());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Action
