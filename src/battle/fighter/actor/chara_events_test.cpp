// Fighter script events in a battle of two small fighters: routing by category and kind, the
// events a starting move defers to FinishMove, the arcs, gauges and switches of the fighter
// kinds with their mended edge cases, and projectiles that a script launches into the effect
// unit, whose attack boxes the collision phase reads and which go back when their action ends.
#include "battle/fighter/actor/chara_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/view/camera_unit.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/sound/sound_unit.h"
#include "engine/em_signature.h"
#include "render/assets/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Command::Testing::ReadFile;
using Command::Testing::SourcePath;

Actor* gFighters[2] = {};

class EventCharaUnit final : public IUnit, public Com::IFighterDataSource {
public:
    Com::FighterData GetFighterData(int32_t side) const override {
        if (side < 0 || side > 1 || gFighters[side] == nullptr) return {};
        const Action::Engine* engine = gFighters[side]->Fields().actionEngines[side];
        return {engine != nullptr ? engine->GetActionFile() : nullptr, nullptr};
    }
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gFighters[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

std::vector<int32_t> gSignals;

class SignalUnit final : public Battle::IUnit, public IEffectSignalTarget {
public:
    void RaiseSignal(int32_t signal, const Action::Actor*, int32_t) override {
        gSignals.push_back(signal);
    }
    void StopActorEffects(const Action::Actor*, int32_t) override {}
};

// Every script trigger that reaches the battle's receivers.
class TriggerLog final : public IMessageReceivable {
public:
    void Receive(const Message& message) override {
        if (const auto* t = dynamic_cast<const Action::ScriptTriggerMessage*>(&message))
            records.push_back(t->GetRecord());
    }
    std::vector<Action::ScriptEventRecord> records;
};

// A recogniser whose basic walk command and held sides the test sets.
class WalkRecognizer final : public Command::ICommand {
public:
    uint16_t GetHeld() const override { return 0; }
    uint16_t GetPressed() const override { return 0; }
    uint16_t GetReleased() const override { return 0; }
    int32_t GetMoveCommand(uint32_t allowed) override {
        lastMask = allowed;
        facingSeen = fighter != nullptr ? fighter->Fields().facingTowardOther : -1;
        return walk;
    }
    int32_t Match(Command::MatchResult*, uint32_t) override { return 0; }
    void ClearMatch(const Command::CommandEntry*) override {}
    void SetBaseList(int32_t) override {}
    int32_t RematchBaseList(Command::MatchResult*, int32_t) override { return 0; }
    void ClearExtraLists() override {}
    int32_t AddList(int32_t, int32_t) override { return -1; }
    int32_t RemoveList(int32_t) override { return 0; }
    int32_t IsNotHeld(int32_t, uint16_t) override { return 1; }
    int32_t IsHeld(uint16_t) override { return 0; }
    int32_t HasRecentButtonInput(const Command::ButtonSpec&) override { return 0; }
    int32_t IsSideHeld(int32_t side) override { return side == heldSide ? 1 : 0; }
    int32_t CountNewInputs() override { return 0; }
    int32_t SelectByTripleButton(int32_t current) override { return current; }
    void Reset() override {}
    int32_t SaveMemento(const GameMementoKey&) override { return 1; }
    int32_t RestoreMemento(const GameMementoKey&) override { return 1; }

    const Actor* fighter = nullptr;
    int32_t walk = -1;
    int32_t heldSide = -1;
    uint32_t lastMask = 0;
    int32_t facingSeen = -1;
};

Battle::IUnit* CreateIdle() {
    return new SignalUnit();
}
Battle::IUnit* CreateChara() {
    return new EventCharaUnit();
}

constexpr int32_t F(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

// A fighter whose jump (action 5) has the given vertical velocity and pull, and whose
// projectile (table 1, action 0) flies 10 frames with an attack box in pool 1 and another box
// in pool 4.
std::string FighterScript(float vy, float ay) {
    return "action 0 0 STAND\n  length 60\n  flags loop\n  table animation\n"
           "    0 60 index=0 first=0 end=60 loop\nend\n"
           "action 0 5 JUMP\n  length 40\n  table animation\n    0 40 index=0 first=0 end=40\n"
           "  table physics\n    0 1 vy=" +
           std::to_string(vy) + " vy_op=1 ay=" + std::to_string(ay) +
           " ay_op=1\nend\n"
           "action 0 601 THROW\n  length 20\n  table animation\n    0 20 index=0 first=0 end=20\n"
           "  table event\n    2 3 category=0 kind=2 a0=0 a1=9\nend\n"
           "action 0 48 INTRO\n  length 40\n  table animation\n"
           "    0 40 index=12 first=0 end=40\nend\n"
           "action 1 0\n  length 10\n  table physics\n    0 1 vx=0.1 vx_op=1\n  table box\n"
           "    0 10 pool=1 class=-1 part_a=0 half_width=0.2 extension=0.3 group=-1 hit_kind=3 "
           "max_hits=1 attack_id=0\n"
           "    0 10 pool=4 class=-1 part_a=0 half_width=0.15 extension=0.15\nend\n"
           "hittable 0\n  entry 0 damage=10\nend\n";
}

Action::ScriptEventRecord Event(int16_t category, uint16_t kind, std::vector<int32_t> args = {}) {
    Action::ScriptEventRecord record{};
    record.category = category;
    record.kind = kind;
    for (std::size_t i = 0; i < args.size() && i < 7; ++i) record.argument[i] = args[i];
    return record;
}

class CharaEventsTest : public Testing::SystemTestBase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SystemTestBase::SetUp());
        Sound::ClearLog();
        Sound::SetCommonCueSheet(77);
        gSignals.clear();
        for (int side = 0; side < 2; ++side) scripts_[side] = Compile(FighterScript(0.2f, -0.02f));

        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreateIdle);
        System::SetUnitCreator(kUnitChara, &CreateChara);
        System::SetUnitCreator(kUnitEffect, &Effect::Unit::Create);
        System::SetUnitCreator(kUnitSound, &Sound::Unit::Create);
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
        for (int side = 0; side < 2; ++side) MakeFighter(side);
        system_->AddReceiver(&triggers_);
        effects_ = dynamic_cast<Effect::Unit*>(system_->GetUnit(kUnitEffect));
        ASSERT_NE(effects_, nullptr);
    }
    void ReleaseBeforeShutdown() override {
        system_->RemoveReceiver(&triggers_);
        for (Actor*& actor : gFighters) {
            delete actor;
            actor = nullptr;
        }
    }
    void TearDown() override {
        SystemTestBase::TearDown();
        Sound::ClearLog();
        Sound::SetCommonCueSheet(-1);
        Sound::SetStageSound(-1, 0);
    }

    static std::vector<uint8_t> Compile(const std::string& text) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Action::CompileActionSource(text, &bytes, &error)) << error;
        return bytes;
    }
    // (Re)makes the fighter of a side over the present scripts.
    void MakeFighter(int32_t side) {
        delete gFighters[side];
        gFighters[side] = new Actor(side);
        gFighters[side]->AttachPlayerSetup(system_->GetSetup()->Players);
        BindSide sides[2];
        for (int s = 0; s < 2; ++s) {
            sides[s] = MiniSide(ByteView{scripts_[s].data(), scripts_[s].size()});
            sides[s].shadowModel = model_.get();
            sides[s].faceAnimations = sides[s].bodyAnimations;
            sides[s].demoAnimations[0] = sides[s].bodyAnimations;
            sides[s].voiceSheet = 40 + s;
        }
        gFighters[side]->Bind(sides);
        gFighters[side]->ResetForRound();
    }
    Actor& A(int32_t side = 0) { return *gFighters[side]; }
    ActorFields& Fx(int32_t side = 0) { return gFighters[side]->Fields(); }
    void Send(const Action::ScriptEventRecord& record, int32_t side = 0) {
        A(side).OnScriptEvent(record);
    }
    std::vector<Sound::LogEntry> Plays() const {
        std::vector<Sound::LogEntry> plays;
        for (const Sound::LogEntry& e : Sound::GetLog())
            if (e.operation == Sound::LogEntry::kPlay) plays.push_back(e);
        return plays;
    }
    // Puts a fighter's body centre (part 25) at (x, y).
    void PlaceCentre(int32_t side, float x, float y) {
        Fx(side).partPositions[kPartCentre][0] = x;
        Fx(side).partPositions[kPartCentre][1] = y;
    }
    void Frame() {
        effects_->PreCollision(kFixedOne);
        effects_->Execute(kFixedOne);
    }

    std::vector<uint8_t> scripts_[2];
    TriggerLog triggers_;
    Effect::Unit* effects_ = nullptr;
};

// ---- Routing ----

TEST_F(CharaEventsTest, CategoriesAndKindsTakeTheirRoutes) {
    Sound::SetStageSound(90, 0);
    Fx(0).costumeId = 0;
    struct Case {
        const char* name;
        Action::ScriptEventRecord record;
        bool trigger;   // a trigger with a copy of the record goes out
        int32_t sheet;  // the sheet a sound plays on, -1 none
        int32_t cue;
    };
    const Case cases[] = {
        {"fighter kind 33 is past the table", Event(0, 33, {5}), false, -1, 0},
        {"fighter kind 16 is empty", Event(0, 16, {5}), false, -1, 0},
        {"a negative kind counts as past the table", Event(0, 0xFFFF, {5}), false, -1, 0},
        {"fighter sound at a part", Event(0, 0, {12, 9}), false, 40, 12},
        {"a costume bit silences a fighter sound", Event(0, 0, {12, 0, 1}), false, -1, 0},
        {"battle sound plays and stops there", Event(2, 1, {137}), false, 77, 137},
        {"battle kind 2 then the default route", Event(2, 2, {1}), true, -1, 0},
        {"battle kind 9 is the default route", Event(2, 9, {1}), true, -1, 0},
        {"stage sound", Event(4, 0, {3, 0}), false, 90, 3},
        {"stage kind 2 is the default route", Event(4, 2, {3}), true, -1, 0},
        {"signal 50 is dropped", Event(6, 50), false, -1, 0},
        {"signal 21 goes out whole", Event(6, 21, {1, 2, 3, 4, 5, 6, 7}), true, -1, 0},
        {"a plain trigger", Event(3, 5, {8}), true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        triggers_.records.clear();
        Sound::ClearLog();
        Send(c.record);
        ASSERT_EQ(triggers_.records.size(), c.trigger ? 1u : 0u);
        if (c.trigger) {
            EXPECT_EQ(std::memcmp(&triggers_.records[0], &c.record, sizeof c.record), 0);
        }
        ASSERT_EQ(Plays().size(), c.sheet >= 0 ? 1u : 0u);
        if (c.sheet >= 0) {
            EXPECT_EQ(Plays()[0].sheet, c.sheet);
            EXPECT_EQ(Plays()[0].cue, c.cue);
        }
    }
    // Kind 2 also raised the focus tracker's flags; kind 4 clears the display bits it names.
    EXPECT_EQ(system_->TakeFocusTrackerFlags() & 1u, 1u);
    Fx(0).eventFlags = 0x1110F;
    Send(Event(2, kBattleEventClearDisplay, {1, 0, 1, 0, 1}));
    EXPECT_EQ(Fx(0).eventFlags, 0x1110Fu & ~(1u | 0x100u | 0x10000u));
}

TEST_F(CharaEventsTest, EventsOfAStartingMoveWaitForFinishMove) {
    Command::CommandEntry move{};
    Fx(0).currentMoveRecord = &move;
    Sound::ClearLog();
    triggers_.records.clear();
    Send(Event(2, 0, {139}));  // held back
    Send(Event(2, 0, {137}));  // not one of 138 to 140: plays now
    Send(Event(0, kEventPlayVoice, {2012}));
    Send(Event(6, kSignalDeferred));
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].cue, 137);
    EXPECT_TRUE(triggers_.records.empty());
    EXPECT_EQ(Fx(0).deferredSound, 139);
    EXPECT_EQ(Fx(0).deferredVoice, 2012);
    EXPECT_EQ(Fx(0).deferredSignal, 20);
    // A later event of the same sort overwrites the first.
    Send(Event(2, 0, {140}));
    EXPECT_EQ(Fx(0).deferredSound, 140);

    A(0).FinishMove();
    EXPECT_EQ(gSignals, std::vector<int32_t>{20});
    const auto plays = Plays();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[1].cue, 12);   // the voice, number 12 of variant 2
    EXPECT_EQ(plays[2].cue, 140);  // then the sound
    EXPECT_EQ(Fx(0).deferredSound, -1);
    EXPECT_EQ(Fx(0).deferredVoice, -1);
    EXPECT_EQ(Fx(0).deferredSignal, -1);

    // Without a move starting, they act at once.
    Send(Event(6, kSignalDeferred));
    EXPECT_EQ(triggers_.records.size(), 1u);
    Send(Event(2, 0, {139}));
    EXPECT_EQ(Plays().back().cue, 139);
}

// ---- Arcs ----

TEST_F(CharaEventsTest, ArcsAimAtTheOpponentAndTheScreenEdge) {
    PlaceCentre(0, -1.0f, 1.0f);
    PlaceCentre(1, 3.0f, 1.0f);
    Action::Physics& physics = *A(0).GetPhysics();

    // The jump of action 5 (vy 0.2, ay -0.02): t = 20 frames to cover the 4.0.
    Send(Event(0, kEventJumpOntoOpponent));
    EXPECT_FLOAT_EQ(physics.velocity[0], 0.2f);
    EXPECT_FLOAT_EQ(physics.velocity[1], 0.2f);
    EXPECT_FLOAT_EQ(physics.acceleration[1], -0.02f);

    // The hop lands one unit short: 3.0 of the 4.0 over the frames of its arc.
    physics.Reset();
    Send(Event(0, kEventHopToOpponent));
    const float vy = physics.velocity[1];
    const float ay = physics.acceleration[1];
    EXPECT_FLOAT_EQ(vy, 0.15f);
    EXPECT_FLOAT_EQ(ay, -0.015f);
    const float n = std::trunc((-vy - std::sqrt(vy * vy - 2.0f * ay * 1.0f)) / ay);
    EXPECT_NEAR(physics.velocity[0] * n, 3.0f, 1e-5f);

    // The screen edge: 30 frames, 2.0 high, side rule 1 (right, not mirrored).
    physics.Reset();
    Fx(0).facing = 1;
    Send(Event(0, kEventJumpToScreenEdge, {30, 2000, 0, 0, 1}));
    const float ex = physics.velocity[0];
    const float ey = physics.velocity[1];
    const float eay = physics.acceleration[1];
    const auto height = [&](float t) { return ey * t + 0.5f * eay * t * t; };
    EXPECT_NEAR(height(15.0f), 2.0f, 1e-4f);
    EXPECT_NEAR(height(30.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(-1.0f + ex * 30.0f, 2.0f * Camera::GetAreaLimits().CameraRightLimit, 1e-4f);
    EXPECT_EQ(Fx(0).facing, 0);  // faces away from the chosen edge

    // Move to the opponent: straight there in a0 frames, up to a1 per mille.
    physics.Reset();
    Send(Event(0, kEventMoveToOpponent, {0, 500}));  // 0 frames count as 1
    EXPECT_FLOAT_EQ(physics.velocity[0], 3.0f - A(0).GetPosition()[0]);
    EXPECT_FLOAT_EQ(physics.velocity[1], 0.5f - A(0).GetPosition()[1]);

    // Offsets to a target part, mirrored in x.
    Fx(0).mirrored = 1;
    Fx(0).frameOffset[0] = Fx(0).frameOffset[1] = 0.0f;
    Send(Event(0, kEventOffsetToTarget, {1, 7, 250, 100}));
    EXPECT_FLOAT_EQ(Fx(0).frameOffset[0], 4.0f - 0.25f);
    EXPECT_FLOAT_EQ(Fx(0).frameOffset[1], -1.0f + 0.1f);  // other sources give 0
}

TEST_F(CharaEventsTest, WalkInputsDecideWalksEdgesAndWallActions) {
    WalkRecognizer recognizer;
    recognizer.fighter = gFighters[0];
    Fx(0).commandRecognizer = &recognizer;
    Fx(0).inputEnabled = 1;
    Fx(0).facing = 1;
    Fx(0).facingTowardOther = 0;
    PlaceCentre(0, -1.0f, 1.5f);
    struct Walk {
        int32_t walk, mirrored;
        float velocity;
    };
    for (const Walk& c :
         {Walk{5, 0, 0.02f}, Walk{6, 0, -0.01f}, Walk{5, 1, -0.02f}, Walk{2, 0, 0.0f}}) {
        recognizer.walk = c.walk;
        Fx(0).mirrored = c.mirrored;
        Fx(0).frameVelocity[0] = 0.0f;
        Send(Event(0, kEventInputWalk, {20, 10}));
        EXPECT_FLOAT_EQ(Fx(0).frameVelocity[0], c.velocity) << c.walk << " " << c.mirrored;
        // Asked for the walk kinds as if facing its own facing side, then given back.
        EXPECT_EQ(recognizer.lastMask, 0x60u);
        EXPECT_EQ(recognizer.facingSeen, 1);
        EXPECT_EQ(Fx(0).facingTowardOther, 0);
    }

    // The screen edge by the walk command: back (6) the left edge, another command leaves the
    // side undecided (the right edge, the facing kept).
    Fx(0).mirrored = 0;
    const Camera::AreaLimits& limits = Camera::GetAreaLimits();
    struct Edge {
        int32_t walk;
        float edge;
        int32_t facing;
    };
    for (const Edge& c :
         {Edge{6, 2.0f * limits.CameraLeftLimit, 1}, Edge{5, 2.0f * limits.CameraRightLimit, 0},
          Edge{3, 2.0f * limits.CameraRightLimit, 7}}) {
        recognizer.walk = c.walk;
        Fx(0).facing = 7;  // marks an untouched facing
        Fx(0).mirrored = 0;
        Action::Physics& physics = *A(0).GetPhysics();
        physics.Reset();
        Send(Event(0, kEventJumpToScreenEdge, {10, 1000, 0, 0, 0}));
        EXPECT_NEAR(-1.0f + physics.velocity[0] * 10.0f, c.edge, 1e-4f) << c.walk;
        EXPECT_EQ(Fx(0).facing, c.facing) << c.walk;
    }

    // A wall action: touching the left limit with that side held turns and starts the action.
    Fx(0).facing = 1;
    Fx(0).wallContact = 1;
    recognizer.heldSide = 1;  // the other side: nothing
    Fx(0).stateKind = 2;
    Send(Event(0, kEventWallAction, {17}));
    EXPECT_EQ(Fx(0).stateKind, 2);
    recognizer.heldSide = 0;
    Send(Event(0, kEventWallAction, {17}));
    EXPECT_EQ(Fx(0).stateKind, 16);
    EXPECT_EQ(Fx(0).nextActionId, 17);
    EXPECT_EQ(Fx(0).facing, 0);
    Fx(0).commandRecognizer = nullptr;
}

TEST_F(CharaEventsTest, ArcsWithoutALandingTimeDoNotMove) {
    struct Case {
        const char* name;
        float vy, ay;
        bool jumpMoves, hopMoves;
    };
    const Case cases[] = {
        {"no pull", 0.2f, 0.0f, false, false},
        {"a pull upward gives the hop a negative root", 0.05f, 0.01f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts_[0] = Compile(FighterScript(c.vy, c.ay));
        MakeFighter(0);
        MakeFighter(1);
        PlaceCentre(0, 0.0f, 1.0f);
        PlaceCentre(1, 2.0f, 1.0f);
        for (const uint16_t kind : {kEventJumpOntoOpponent, kEventHopToOpponent}) {
            Action::Physics& physics = *A(0).GetPhysics();
            physics.Reset();
            Send(Event(0, kind));
            const bool moves = kind == kEventJumpOntoOpponent ? c.jumpMoves : c.hopMoves;
            EXPECT_EQ(physics.velocity[0] != 0.0f, moves) << kind;
            EXPECT_TRUE(std::isfinite(physics.velocity[0]));
        }
    }
}

// ---- Gauges, flags and switches ----

TEST_F(CharaEventsTest, GaugeEventsGoThroughTheGaugeOperations) {
    for (int side = 0; side < 2; ++side) {
        ActorFields& f = Fx(side);
        f.vitality = f.vitalityMax = f.recoverableVitality = F(1000);
        f.superGauge = 0;
        f.superGaugeMax = F(1000);
    }
    // Damage as the damage operation gives it.
    Send(Event(0, kEventChangeGauges, {-100}));
    A(1).ApplyDamage(F(100), 0, 0);
    EXPECT_EQ(Fx(0).vitality, Fx(1).vitality);
    EXPECT_LT(Fx(0).vitality, F(1000));
    // Healing stops at the maximum; the recoverable part follows.
    Fx(0).vitality = F(950);
    Send(Event(0, kEventChangeGauges, {100}));
    EXPECT_EQ(Fx(0).vitality, F(1000));
    EXPECT_EQ(Fx(0).recoverableVitality, F(1000));
    // Only the low 16 bits of an amount count.
    Send(Event(0, kEventChangeGauges, {0, 0x10000 + 50}));
    EXPECT_EQ(Fx(0).superGauge, F(50));

    // Timed gauge C: regulation 7 takes a0 as it is, regulation 4 adds up to max(c, a1).
    struct Case {
        int32_t regulation, before, a0, a1, after;
    };
    for (const Case& c : {Case{7, 80, 30, 200, 30}, Case{4, 80, 30, 100, 100},
                          Case{4, 80, 30, 50, 80}, Case{4, 10, 30, 100, 40}}) {
        Fx(0).regulation = c.regulation;
        Fx(0).timedGaugeC = F(c.before);
        Send(Event(0, kEventStartTimedGaugeC, {c.a0, c.a1}));
        EXPECT_EQ(Fx(0).timedGaugeC, F(c.after)) << c.regulation << " " << c.before;
        EXPECT_EQ(Fx(0).timedGaugeCMax, F(c.after));
    }

    // Flag bits wrap at 32.
    Fx(0).commandStateBits = 0;
    Send(Event(0, kEventSetFlagBit, {33}));
    EXPECT_EQ(Fx(0).commandStateBits, 2u);
    Send(Event(0, kEventClearFlagBit, {1}));
    EXPECT_EQ(Fx(0).commandStateBits, 0u);

    // Slow motion: 60 frames at 30 runs at half speed; a rate of 0 freezes.
    Send(Event(0, kEventSlowMotion, {0, 60, 30, 0}));
    EXPECT_TRUE(system_->IsSlowMotionMarked(0));
    EXPECT_EQ(system_->GetSideTimeScale(-1), F(0.5));
    Send(Event(0, kEventSlowMotion, {1}));
    EXPECT_FALSE(system_->IsSideSlowMotion(0));
    EXPECT_FALSE(system_->IsSlowMotionMarked(0));
    Send(Event(0, kEventSlowMotion, {0, 60, 0, 1}));
    EXPECT_EQ(system_->GetSideTimeScale(-1), 0);
    EXPECT_FALSE(system_->IsSlowMotionMarked(0));
}

TEST_F(CharaEventsTest, NodeSwitchesAndScriptIndicesStayInsideTheirTables) {
    // Group 1 has two nodes: two advances send signals 641, the third finds it finished.
    Fx(0).nodeSwitchGroups[1] = {
        2, 0, {model_->FindNode("DST_1_0"), model_->FindNode("DST_1_1"), -1}};
    triggers_.records.clear();
    Fx(0).facing = 0;
    Send(Event(0, kEventAdvanceNodeSwitch, {1, 0}));
    EXPECT_EQ(Fx(0).nodeSwitchGroupDone, 0);
    Send(Event(0, kEventAdvanceNodeSwitch, {1, 0}));
    EXPECT_EQ(Fx(0).nodeSwitchGroupDone, 1);
    Send(Event(0, kEventAdvanceNodeSwitch, {1, 0}));
    ASSERT_EQ(triggers_.records.size(), 2u);
    EXPECT_EQ(triggers_.records[0].category, 6);
    EXPECT_EQ(triggers_.records[0].kind, 641);
    // Facing 1 takes a1; groups outside 0..5 do nothing.
    Fx(0).facing = 1;
    Send(Event(0, kEventAdvanceNodeSwitch, {0, 6}));
    Send(Event(0, kEventAdvanceNodeSwitch, {0, -1}));
    EXPECT_EQ(triggers_.records.size(), 2u);

    // Gimmick nodes: the mirrored pair, hidden above node 3 at 0; outside 0..7 nothing.
    Fx(0).mirrored = 1;
    Send(Event(0, kEventSetGimmickNode, {0, 5, 0, 0}));
    EXPECT_EQ(Fx(0).gimmickNodeState[5], -1);
    EXPECT_EQ(Fx(0).gimmickChanged, 1);
    Fx(0).gimmickChanged = 0;
    Send(Event(0, kEventSetGimmickNode, {0, 12, 0, 0}));
    Send(Event(0, kEventSetGimmickNode, {0, -3, 0, 0}));
    EXPECT_EQ(Fx(0).gimmickChanged, 0);

    // Item sides outside 0..1 are ignored; an undecided screen-edge side keeps the facing.
    const ActorFields before = Fx(0);
    for (const int32_t side : {-1, 2, 1000})
        for (const uint16_t kind : {kEventDropItem, kEventPickUpItem})
            Send(Event(0, kind, {side, 0}));
    EXPECT_EQ(std::memcmp(&before, &Fx(0), sizeof before), 0);
}

TEST_F(CharaEventsTest, WordKindsWriteTheFighterOrItsOpponent) {
    Fx(0).charaId = 37;  // announces its afterimage switch
    Fx(0).lastDamage = F(42);
    Fx(0).mirrored = 1;
    Fx(1).airHitCounter = 3;
    triggers_.records.clear();
    Send(Event(0, kEventResetOpponentAirHits));
    EXPECT_EQ(Fx(1).airHitCounter, 0);
    Send(Event(0, kEventSetActionVariantSet, {2}));
    EXPECT_EQ(Fx(0).actionVariantSet, 2);
    EXPECT_EQ(Fx(0).actionVariantSetDefault, 2);
    Send(Event(0, kEventPulseAfterimages));
    EXPECT_EQ(Fx(0).afterimagePulseRequest, 1);
    Send(Event(0, kEventOpenOpponentCollision));
    EXPECT_EQ(A(0).GetAuxValue2(), F(42));
    EXPECT_EQ(Fx(1).collisionMasks[1], 0x7777F);
    EXPECT_EQ(Fx(1).effectiveCollisionMasks[1], 0x7777F);
    Send(Event(0, kEventSetAfterimages, {0, 1}));
    EXPECT_EQ(Fx(0).afterimagesEnabled, 0);
    EXPECT_EQ(Fx(1).afterimagesEnabled, 1);
    ASSERT_EQ(triggers_.records.size(), 1u);  // only fighter 37 announces, here "off"
    EXPECT_EQ(triggers_.records[0].kind, 1008);
    EXPECT_EQ(triggers_.records[0].argument[0], 630);

    // The vibration ramp goes to the opponent with a3, strengths clamped to 0..1.
    Send(Event(0, kEventStartVibration, {0, 150, -20, 1}));
    EXPECT_EQ(Fx(1).vibrationFrom, 65535.0f);
    EXPECT_EQ(Fx(1).vibrationTo, 0.0f);
    EXPECT_EQ(Fx(1).vibrationDuration, 1.0f);
    EXPECT_EQ(Fx(0).vibrationDuration, 0.0f);

    // Fighter 38's look takes its four targets mirrored by the facing side.
    Fx(0).charaId = 38;
    Send(Event(0, kEventSetSpecialLook, {50, 10, 20, 30, 40, 60, 70}));
    const EventFields& e = Fx(0).events;
    EXPECT_EQ(e.lookScripted, 1);
    EXPECT_FLOAT_EQ(e.lookRate, 0.5f);
    EXPECT_FLOAT_EQ(e.lookTarget[1], 0.1f);
    EXPECT_FLOAT_EQ(e.lookTarget[0], 0.2f);
    EXPECT_FLOAT_EQ(e.lookTarget[3], 0.3f);
    EXPECT_FLOAT_EQ(e.lookTarget[2], 0.4f);
    EXPECT_FLOAT_EQ(e.lookParamA, 0.6f);
    EXPECT_FLOAT_EQ(e.lookParamB, 0.7f);

    // The level gauge tick: the battle's rate times a 400th of the maximum.
    Fx(0).levelGauge = 0;
    Fx(0).levelGaugeMax = F(400);
    Send(Event(0, kEventGainLevelGaugeTick));
    EXPECT_EQ(Fx(0).levelGauge, F(1));
}

TEST_F(CharaEventsTest, AThrowBreakTurnsBothFightersOut) {
    auto* setup = const_cast<BattleSetup*>(system_->GetSetup());
    // Off: nothing happens even with a ready break.
    setup->Players[0].BehaviourSettings[9] = 0;
    // Held in a throw for a few frames with the break ready: the reaction allows a break.
    Fx(0).hit.throwBreakReady = 1;
    Fx(0).hit.kindAtHit = 16;
    Fx(0).state.stateTime = F(5);
    Fx(0).stateKind = 16;
    Send(Event(0, kEventBreakThrow));
    EXPECT_EQ(Fx(0).stateKind, 16);

    // On, but the throw hold has only just begun: its reaction allows no break yet.
    setup->Players[0].BehaviourSettings[9] = 1;
    Fx(0).state.stateTime = 0;
    Send(Event(0, kEventBreakThrow));
    EXPECT_EQ(Fx(0).stateKind, 16);

    Fx(0).state.stateTime = F(5);
    Fx(1).facing = 0;
    Sound::ClearLog();
    Send(Event(0, kEventBreakThrow));
    EXPECT_EQ(Fx(0).stateKind, 24);
    EXPECT_EQ(Fx(0).nextActionId, 41);
    EXPECT_EQ(Fx(1).stateKind, 24);
    EXPECT_EQ(Fx(1).nextActionId, 40);
    EXPECT_EQ(Fx(0).facing, 1);
    EXPECT_EQ(A(0).GetStopTimerRemaining(), F(16));
    EXPECT_EQ(A(1).GetStopTimerRemaining(), F(16));
    ASSERT_FALSE(Plays().empty());
    EXPECT_EQ(Plays()[0].cue, 115);
    EXPECT_EQ(gSignals.back(), 35);
}

TEST_F(CharaEventsTest, ExtremeArgumentsOfEveryKindStayInsideTheTables) {
    // Script arguments are outside input: every category and kind with extreme words must keep
    // indices inside their tables (the sanitizer builds check the reads and the arithmetic).
    const int32_t words[] = {INT32_MIN, -1, 0, 1, 7, 31, 32, 139, 1000, 1999, INT32_MAX};
    const int16_t categories[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, INT16_MAX};
    std::vector<uint16_t> kinds;
    for (uint16_t k = 0; k <= 34; ++k) kinds.push_back(k);
    for (const uint16_t k : {50, 630, 1001, 0x8000, 0xFFFF}) kinds.push_back(k);
    Fx(0).inputEnabled = 1;
    Fx(0).wallContact = 3;
    Fx(0).hit.throwBreakReady = 1;
    for (const int16_t category : categories) {
        for (const uint16_t kind : kinds) {
            for (std::size_t w = 0; w < std::size(words); ++w) {
                std::vector<int32_t> args(7);
                for (std::size_t i = 0; i < args.size(); ++i)
                    args[i] = words[(w + i * 3) % std::size(words)];
                Send(Event(category, kind, args), static_cast<int32_t>(w % 2));
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        EXPECT_GE(Fx(side).actionVariantSet, 0);
        EXPECT_LT(Fx(side).actionVariantSet, 1000);
        EXPECT_TRUE(Fx(side).facing == 0 || Fx(side).facing == 1);
        EXPECT_LE(effects_->GetManager(side)->GetUsedCount(), Effect::kActorCount);
    }
}

// ---- Projectiles ----

TEST_F(CharaEventsTest, ALaunchedProjectileCarriesItsBoxesUntilItsActionEnds) {
    Fx(0).events.projectileBoost = 2;
    A(0).SetBoxAttribute(0x40);
    Fx(0).partPositions[9][0] = 0.5f;
    Fx(0).partPositions[9][1] = 1.2f;
    Send(Event(0, kEventLaunchProjectile, {0, 9}));
    Effect::Actor* p = effects_->GetFirstActor(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(effects_->GetFirstActor(1), nullptr);
    EXPECT_TRUE(p->IsFlying());
    EXPECT_EQ(p->GetPlayerIndex(), 0);
    EXPECT_FLOAT_EQ(p->GetPosition()[0], 0.5f);
    // The boost (2 x 0.05) went into the first and third scales and is spent.
    EXPECT_EQ(p->GetScaleA(), kFixedOne + 6553);
    EXPECT_EQ(p->GetScaleB(), kFixedOne + 6553);
    EXPECT_EQ(Fx(0).events.projectileBoost, 0);
    EXPECT_EQ(p->GetBoxAttribute(), 0x40);

    // Its first frame places the boxes: the attack box in pool 1, the other in pool 4.
    Frame();
    CollisionPool* attack = effects_->GetCollisionPool(0, Effect::kAttackPoolA);
    ASSERT_NE(attack, nullptr);
    const BoxEntry* box = attack->FirstLive();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->data->actor, p);
    EXPECT_EQ(box->ownerTag, p->GetGroupBit());
    EXPECT_EQ(box->data->attribute, 0x40);
    EXPECT_EQ(box->data->record.attackId, 0);
    ASSERT_NE(effects_->GetCollisionPool(0, 4)->FirstLive(), nullptr);
    EXPECT_EQ(effects_->GetCollisionPool(0, 5), nullptr);
    EXPECT_EQ(effects_->GetCollisionPool(2, 1), nullptr);

    // The next frame moves it by 0.1 and the box sweeps from where it was to where it is.
    Frame();
    EXPECT_NEAR(p->GetPosition()[0], 0.6f, 1e-6f);
    float low = 1e9f;
    float high = -1e9f;
    for (const auto& corner : box->quad.corners) {
        low = std::min(low, corner[0]);
        high = std::max(high, corner[0]);
    }
    EXPECT_NEAR(low, 0.5f - 0.2f, 1e-5f);
    EXPECT_NEAR(high, 0.6f + 0.2f, 1e-5f);
    EXPECT_EQ(effects_->CountFlyingActors(0), 1);

    // Its ten-frame action ends: the actor and its boxes go back to their pools.
    for (int i = 0; i < 12 && effects_->GetFirstActor(0) != nullptr; ++i) Frame();
    EXPECT_EQ(effects_->GetFirstActor(0), nullptr);
    EXPECT_EQ(attack->FirstLive(), nullptr);
    EXPECT_EQ(effects_->GetCollisionPool(0, 4)->FirstLive(), nullptr);
    EXPECT_EQ(effects_->GetManager(0)->GetUsedCount(), 0);
}

TEST_F(CharaEventsTest, TheFightersScriptLaunchesOnItsEventFrame) {
    A(0).StartCommonAction(601);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(effects_->GetFirstActor(0), nullptr) << frame;
        Action::UpdateAction(gFighters[0], kFixedOne);
        Action::DispatchActionEvents(gFighters[0]);
    }
    ASSERT_NE(effects_->GetFirstActor(0), nullptr);
    EXPECT_EQ(effects_->GetFirstActor(0)->GetLaunchInfo().action, 0);
    EXPECT_EQ(effects_->GetFirstActor(0)->GetLaunchInfo().player, 0);
}

TEST_F(CharaEventsTest, ProjectilePoolsRefuseTheSeventeenthAndRestoreBySnapshot) {
    for (int i = 0; i < Effect::kActorCount; ++i) Send(Event(0, kEventLaunchProjectile, {0, 9}));
    EXPECT_EQ(effects_->GetManager(0)->GetUsedCount(), Effect::kActorCount);
    EXPECT_EQ(effects_->AllocActor(0), nullptr);
    // Freeing 3 then 1 puts actor 1 on top of the free stack.
    Effect::ActorManager& manager = *effects_->GetManager(0);
    manager.Free(manager.GetActor(3));
    manager.Free(manager.GetActor(1));
    EXPECT_EQ(effects_->AllocActor(0), manager.GetActor(1));
    effects_->ClearActors(0, false);
    EXPECT_EQ(manager.GetUsedCount(), 0);

    // The collision passes spend the box's one hit and report it: the projectile ends.
    Send(Event(0, kEventLaunchProjectile, {0, 9}));
    Frame();
    Effect::Actor* p = effects_->GetFirstActor(0);
    ASSERT_NE(p, nullptr);
    Chara::IProjectileCollisions& passes = *effects_;
    EXPECT_TRUE(passes.CanClash(p));
    EXPECT_FALSE(passes.CanClash(gFighters[0]));
    BoxEntry* box = passes.GetCollisionPool(0, Effect::kAttackPoolA)->FirstLive();
    ASSERT_NE(box, nullptr);
    box->data->further[0] = 1;
    passes.OnProjectileHit(p);
    Frame();
    EXPECT_EQ(effects_->GetFirstActor(0), nullptr);

    // A snapshot mid-flight gives the same frames again after a restore.
    Send(Event(0, kEventLaunchProjectile, {0, 9}));
    Frame();
    Frame();
    ASSERT_EQ(effects_->PushMemento(kTrainingMementoKey), 1);
    std::vector<float> first;
    for (int i = 0; i < 4; ++i) {
        Frame();
        first.push_back(effects_->GetFirstActor(0)->GetPosition()[0]);
        first.push_back(effects_->GetCollisionPool(0, 1)->FirstLive()->quad.centre[0]);
    }
    for (int i = 0; i < 12; ++i) Frame();
    ASSERT_EQ(effects_->GetFirstActor(0), nullptr);
    ASSERT_EQ(effects_->PopMemento(kTrainingMementoKey), 1);
    ASSERT_NE(effects_->GetFirstActor(0), nullptr);
    std::vector<float> again;
    for (int i = 0; i < 4; ++i) {
        Frame();
        again.push_back(effects_->GetFirstActor(0)->GetPosition()[0]);
        again.push_back(effects_->GetCollisionPool(0, 1)->FirstLive()->quad.centre[0]);
    }
    EXPECT_EQ(first, again);
    EXPECT_EQ(effects_->PopMemento(GameMementoKey{3, 3}), 0);

    // The clear signal ends every projectile of both sides.
    Action::ScriptEventRecord clear = Event(Effect::kClearCategory, Effect::kClearSignal);
    system_->Broadcast(Action::ScriptTriggerMessage(gFighters[1], clear));
    EXPECT_EQ(effects_->GetFirstActor(0), nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
