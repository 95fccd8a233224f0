// Fuzzes the fighter's action script data: the load-time check on arbitrary bytes, then, for a
// file it accepts, every action of both tables played the way a fighter plays it (boxes added,
// refreshed and placed, script flags, physics, events and their default handling) at several
// step sizes, both simulations, and a snapshot round trip. An accepted file must play without
// a crash, a sanitizer report or a hang, leave exactly one phase bit after each update, and come
// back from its snapshot unchanged; and every box of it that can hit must find its hit reaction
// table whole inside the file, as the hit handling reads it. The accepted file's projectile
// actions (table 1) also fly on the effect actors of a running battle, launched in every launch
// mode and both facings, frame by frame through the effect unit's two steps and a snapshot.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/action_file.h"
#include "battle/base/memento.h"
#include "battle/base/unit.h"
#include "battle/com/com_host.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/world/effect/effect_unit.h"
#include "engine/em_signature.h"

namespace {

using namespace Prelk::Game;
using namespace Prelk::Game::Battle;
using namespace Prelk::Game::Battle::Action;

constexpr int kParts = 37;
constexpr int32_t kOneFrame = 0x10000;

class FuzzActor final : public Action::Actor {
public:
    FuzzActor() {
        for (int i = 0; i < kBoxPoolCount; ++i) {
            pools_[i] = std::make_unique<CollisionPool>(16, BoxData{});
            SetBoxPool(i, pools_[i].get());
        }
        for (int i = 0; i < kParts; ++i) {
            parts_[i][0] = 0.05f * static_cast<float>(i % 5);
            parts_[i][1] = 0.04f * static_cast<float>(i);
            parts_[i][3] = 1.0f;
        }
    }
    int32_t GetActorType() const override { return type; }
    int32_t GetPlayerIndex() const override { return 0; }
    int32_t IsMirrored() const override { return mirrored ? 1 : 0; }
    int32_t GetMirroredPart(int32_t part) const override {
        return part >= 0 && part < kParts ? kParts - 1 - part : part;
    }
    const float* GetPartPosition(int32_t part) const override {
        return part >= 0 && part < kParts ? parts_[part] : GetPosition();
    }
    void OnActionSelected() override {
        ClearActionState(this);
        ApplyActionStartPhysics(this);
    }
    void OnFrameAdvanced() override {
        RollScriptFlags(this);
        MarkBoxesStale(this);
    }
    int32_t CheckActionCondition(const ConditionRecord& condition) override {
        return EvaluateBaseCondition(this, condition);
    }
    int32_t ApplyScriptFlagsCommand(const ScriptFlagsRecord& record) override {
        AddScriptFlags(this, record.wordA, record.wordB);
        return kScanContinue;
    }
    int32_t ApplyPhysicsCommand(const PhysicsRecord& record) override {
        ApplyPhysicsRecord(this, record);
        return kScanContinue;
    }
    int32_t ApplyBoxCommand(const BoxRecord& record, int32_t key) override {
        AddBox(this, record, key);
        return kScanContinue;
    }
    int32_t OnScriptEvent(const ScriptEventRecord& record) override {
        HandleScriptEventDefault(this, record);
        return kScanContinue;
    }

    int32_t type = kActorTypeFighter;
    bool mirrored = false;

private:
    std::unique_ptr<CollisionPool> pools_[kBoxPoolCount];
    float parts_[kParts][4] = {};
};

void Check(bool condition) {
    if (!condition) std::abort();
}

int PhaseBits(uint32_t status) {
    return __builtin_popcount(
        status & (kStatusBeforePhase1 | kStatusPhase1 | kStatusPhase2 | kStatusPhase3));
}

void Frame(FuzzActor& actor, Engine& engine, int32_t step) {
    SavePreviousPosition(&actor);
    UpdateAction(&actor, step);
    if (engine.GetScript() != nullptr) {
        Check(PhaseBits(engine.GetStatus()) == 1);
        Check(engine.GetPassCount() >= 1 && engine.GetPassCount() <= kMaxPasses);
    }
    IntegratePhysics(&actor, step);
    DispatchActionEvents(&actor);
    PlaceBoxes(&actor);
    for (int i = 0; i < kBoxPoolCount; ++i)
        Check(actor.GetBoxPool(i)->GetUsedCount() <= actor.GetBoxPool(i)->GetCapacity());
}

// The frames an action is stepped through reach this far.
constexpr int32_t kReach = 15;

// The last frame, up to kReach, at which something of a script changes: a command range begins
// or ends, a phase begins, the action ends. Frames past it run what the frames before ran.
int32_t LastChange(const uint8_t* script) {
    int32_t last = 0;
    const auto note = [&last](int32_t frame) {
        if (frame > last && frame <= kReach) last = frame;
    };
    const auto record = ReadRecord<ActionScriptRecord>(script);
    for (int16_t phase : record.phaseFrame) note(phase);
    note(record.endFrame);
    const CommandTables tables = GetCommandTables(script);
    for (uint32_t t = 0; t < tables.count; ++t) {
        const CommandList list = GetCommandList(tables.At(t));
        if (list.ranges == nullptr) continue;
        for (uint32_t k = 0; k < list.count; ++k) {
            const FrameRange range = list.Range(k);
            note(range.start);
            note(range.end);
        }
    }
    return last;
}

// One actor and one engine serve every action of an input: they are reset between actions,
// as a fighter is between rounds. An action is started once, its start deferred or taken at once
// as the id turns, and stepped by every step size: half a frame, none, one frame for each whole
// frame of its first part, then more than two, to reach its later commands; stepping stops once
// the action is past its last change (after one long step at least). It is then started again
// over its running self the other way. How many updates phase 3 is away is asked from frame 0
// at a step size that turns with the id, and from where the action stands.
void Play(FuzzActor& actor, Engine& engine, const ActionFile& file, int32_t table, int32_t id,
          bool snapshot) {
    constexpr int32_t kHalf = kOneFrame / 2;
    constexpr int32_t kLong = 2 * kOneFrame + kOneFrame / 3;
    constexpr int32_t kSteps[] = {kHalf,     0,         kHalf, kOneFrame, kOneFrame, kOneFrame,
                                  kOneFrame, kOneFrame, kLong, kLong,     kLong,     kLong};
    constexpr int32_t kCountSteps[] = {0, kHalf, kOneFrame, kLong};
    actor.ResetActionState();
    actor.type = table == 1 ? kActorTypeEffect : kActorTypeFighter;
    actor.mirrored = (id & 1) != 0;
    engine.Init(&file, &actor);
    engine.SetStepLimit(0, 0);
    const int32_t deferred = (id >> 1) & 1;
    actor.SetDeferActionStart(deferred);
    Action::Actor::StartAction(&actor, id);
    engine.CountUpdatesToPhase3(kCountSteps[id & 3], 0);
    bool tookLong = false;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kSteps)); ++i) {
        int32_t step = kSteps[i];
        const uint8_t* script = engine.GetScript();
        if (i >= 3 && (script == nullptr || (engine.GetFrame() >> 16) > LastChange(script))) {
            if (tookLong) break;
            step = kLong;
        }
        int32_t limit = 64;
        engine.LimitStepsBeforeSkip(step, &limit);
        engine.SetStepLimit(i == 3 ? limit : 0, 0);
        Frame(actor, engine, step);
        tookLong = tookLong || step == kLong;
    }
    engine.CountUpdatesToPhase3(kLong, -1);
    actor.SetDeferActionStart(1 - deferred);
    Action::Actor::StartAction(&actor, id);
    Frame(actor, engine, kOneFrame);
    Frame(actor, engine, kHalf);
    if (!snapshot) return;
    // Saved, run on, restored: the engine state is the saved one again.
    MementoStore store;
    store.Allocate(&actor, 1);
    Check(store.Store(kTrainingMementoKey) == 1);
    const EngineState saved = engine.GetState();
    for (int frame = 0; frame < 4; ++frame) Frame(actor, engine, kOneFrame);
    Check(store.Restore(kTrainingMementoKey) == 1);
    Check(engine.GetState() == saved);
}

// Every box record of an accepted file that can hit names a hit reaction table of 12 entries
// that lies inside the file; the entries are read as the hit handling reads them.
void CheckHitTables(const ActionFile& file) {
    const uint8_t* begin = file.GetBytes();
    const uint8_t* end = begin + file.GetSize();
    for (int32_t table = 0; table < kActionTableCount; ++table) {
        for (int32_t id = 0; id < file.GetActionCount(table); ++id) {
            const CommandTables tables = GetCommandTables(file.GetActionScript(table, id));
            for (uint32_t t = 0; t < tables.count; ++t) {
                const CommandList list = GetCommandList(tables.At(t));
                if (list.type != kCommandBox || list.records == nullptr) continue;
                for (uint32_t k = 0; k < list.count; ++k) {
                    const auto box = ReadRecord<BoxRecord>(list.Record(k));
                    if (box.hitKind == 0) continue;
                    const uint8_t* hit = file.GetHitTable(box.attackId);
                    Check(hit != nullptr && hit >= begin && hit + kHitTableSize <= end);
                    int32_t sum = 0;
                    for (int32_t i = 0; i < kHitEntryCount; ++i)
                        sum += ReadRecord<HitReactionEntry>(hit + i * sizeof(HitReactionEntry))
                                   .reactionAction;
                    static volatile int32_t sink;
                    sink = sum;
                }
            }
        }
    }
}

// ---- The projectiles on effect actors ----

const ActionFile* gProjectileScript = nullptr;

// The fighter unit's part the effect actors read: each side's action script, the input's.
class ScriptUnit final : public Chara::IUnit, public Com::IFighterDataSource {
public:
    Com::FighterData GetFighterData(int32_t) const override { return {gProjectileScript, nullptr}; }
    Chara::IActor* GetActor(int32_t) const override { return nullptr; }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

class PlainUnit final : public Battle::IUnit {};

// One battle for the whole run, in the fight, with the real effect unit.
Effect::Unit* StartBattle() {
    Prelk::Eva::EmAssetSignList::SetForTesting({});
    LoaderTraverser::SetLoaders({});
    System* system = System::GetInstance();
    if (system->Initialize() != 0) return nullptr;
    for (int i = 0; i < kUnitCount; ++i)
        System::SetUnitCreator(i, [] { return static_cast<Battle::IUnit*>(new PlainUnit()); });
    System::SetUnitCreator(kUnitChara,
                           [] { return static_cast<Battle::IUnit*>(new ScriptUnit()); });
    System::SetUnitCreator(kUnitEffect, &Effect::Unit::Create);
    Request* request = Request::Create(nullptr, -1);
    if (request == nullptr) return nullptr;
    request->SetFighter(0, 0);
    request->SetFighter(1, 1);
    request->SetStage(3);
    if (system->Setup(request) == nullptr) return nullptr;
    bool loaded = false;
    for (int i = 0; i < 10 && !loaded; ++i) loaded = system->Load();
    if (!loaded) return nullptr;
    system->ChangeFlowState(kFlowFight);
    return dynamic_cast<Effect::Unit*>(system->GetUnit(kUnitEffect));
}

// The battle runs before the first input: the action actor's default event handling asks the
// battle (its sound unit, its message hub) as a fighter's does.
Effect::Unit* RunningEffectUnit() {
    static Effect::Unit* unit = StartBattle();
    if (unit == nullptr) std::abort();
    return unit;
}

void FlyProjectiles(const ActionFile& file) {
    Effect::Unit* unit = RunningEffectUnit();
    gProjectileScript = &file;
    const int32_t count = file.GetActionCount(1) < 6 ? file.GetActionCount(1) : 6;
    bool saved = false;
    for (int32_t id = 0; id < count; ++id) {
        if (file.GetActionScript(1, id) == nullptr) continue;
        for (int32_t mode = 0; mode < 3; ++mode) {
            for (int32_t facing = 0; facing < 2; ++facing) {
                Effect::Actor* actor = unit->AllocActor(facing);
                Check(actor != nullptr);
                Effect::LaunchInfo info;
                info.position[0] = 0.5f * static_cast<float>(id % 5) - 1.0f;
                info.position[1] = 0.3f * static_cast<float>(mode);
                info.player = facing;
                info.facing = facing;
                info.action = id;
                info.mode = mode;
                actor->Launch(info);
            }
        }
        for (int frame = 0; frame < 8; ++frame) {
            unit->PreCollision(kOneFrame);
            unit->Execute(kOneFrame);
            if (frame == 2 && !saved) {
                saved = unit->PushMemento(kTrainingMementoKey) == 1;
            }
            for (int32_t side = 0; side < 2; ++side)
                Check(unit->GetManager(side)->GetUsedCount() <= Effect::kActorCount);
        }
        if (saved) {
            Check(unit->PopMemento(kTrainingMementoKey) == 1);
            unit->Execute(kOneFrame);
        }
        unit->ClearActors(Effect::kBothSides, false);
    }
    Check(unit->GetFirstActor(0) == nullptr && unit->GetFirstActor(1) == nullptr);
    gProjectileScript = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view keeps no copy: the bytes must stay put while the file is played.
    const std::vector<uint8_t> bytes(data, data + size);
    RunningEffectUnit();
    ActionFile file;
    if (!ActionFile::Open(bytes.data(), bytes.size(), &file, nullptr)) return 0;
    CheckHitTables(file);
    static FuzzActor actor;
    Engine engine;
    actor.SetEngine(&engine);
    int played = 0;
    for (int32_t table = 0; table < kActionTableCount; ++table) {
        for (int32_t id = 0; id < file.GetActionCount(table); ++id) {
            if (file.GetActionScript(table, id) == nullptr) continue;
            Play(actor, engine, file, table, id, played++ < 4);
        }
    }
    // An absent action falls back to action 0, or to nothing.
    Play(actor, engine, file, 0, file.GetActionCount(0), false);
    actor.SetEngine(nullptr);
    FlyProjectiles(file);
    return 0;
}
