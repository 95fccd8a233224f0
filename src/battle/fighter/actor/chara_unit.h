// The fighter unit (battle unit 0), which runs both fighters: it makes one fighter actor per
// player of the set-up, binds each from the fighter loader's files, runs the fighters' frame
// tasks in the battle's update list, carries out the flow's fighter commands and hands the
// computer opponent each side's script and command files. The battle reaches the fighters only
// through IUnit and IActor, so stand-in units (tests, tools) answer the same questions.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/fixed16.h"
#include "battle/base/job_manager.h"
#include "battle/base/unit.h"
#include "battle/com/com_host.h"

namespace Prelk::Eva {
class EmTaskHandle;
}

namespace Prelk::Game::Battle::Chara {

class Actor;

class IActor {
public:
    virtual ~IActor() = default;
    // The battle's own fighter actor behind this interface, null for any other; a virtual call
    // where a cast would walk the class tree several times a frame.
    virtual Actor* AsCharaActor() { return nullptr; }
    virtual const Actor* AsCharaActor() const { return nullptr; }
    // True once the fighter's scripted action has ended (the time-stop request waits for it).
    virtual bool IsScriptedActionFinished() const = 0;
    // Drops what does not survive a training restore.
    virtual void ResetTransientState() = 0;

    // What the flow and the referee read of a fighter; each answer has a neutral default (a
    // standing fighter with full vitality that shows nothing).
    // The kind of the fighter's action state (0 standing, 19 down).
    virtual int32_t GetStateKind() const { return 0; }
    virtual bool IsKnockedOut() const { return false; }
    // Vitality and recoverable vitality over their maximum (16.16).
    virtual int32_t GetVitalityRatio() const { return kFixedOne; }
    virtual int32_t GetRecoverableVitalityRatio() const { return kFixedOne; }
    // How the fighter was finished (0x20, 0x40, 0x200, ... of the finishing move).
    virtual uint32_t GetFinishingFlags() const { return 0; }
    // Byte 16 of the fighter's current command entry.
    virtual int32_t GetCommandByte16() const { return 0; }
    virtual int32_t GetSuperGauge() const { return 0; }
    virtual int32_t GetFightingStyle() const { return 0; }
    // Vitality, recoverable vitality, super gauge, level gauge and stun (16.16); false leaves
    // them 0.
    virtual bool GetResultGauges(int32_t* /*five*/) const { return false; }
    virtual void PlayKnockOutVoice() {}
    // The fighter's reference point in the world (x, y, z); false while it is hidden.
    virtual bool GetReferencePoint(float* /*xyz*/) const { return false; }
};

class IUnit : public Battle::IUnit, public KeyedSnapshot {
public:
    virtual IActor* GetActor(int32_t side) const = 0;
    // Whether training may save the battle now.
    virtual bool CanSaveState() const = 0;
    // What the flow tells the fighters to show (input enable, poses, continue, ...).
    virtual void Command(int32_t index, int32_t value) = 0;
};

class Actor;
class ItemCollection;
struct CharaRenderRecord;
struct CharaPassContext;
struct CharaShadowSetup;
struct FighterDrawView;
}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle {
class Job;
}

namespace Prelk::Game::Battle::Chara {

// Task set-up of the fighter unit in the battle lists.
inline constexpr uint32_t kCharaTaskGroup = 0x2;
inline constexpr uint32_t kCharaTaskFlag = 0x200;
inline constexpr uint32_t kCharaTaskFlagHalting = 0x201;

class Unit final : public IUnit, public Com::IFighterDataSource {
public:
    Unit();
    ~Unit() override;

    void Receive(const Message& message) override;
    // Makes the fighter of each player whose fighter id is not -1.
    void Init(const BattleSetup& setup) override;
    // Binds each fighter from the fighter loader and opens each side's script and command
    // files for the computer opponent.
    void BindResources(const BattleSetup& setup) override;
    // "CHARA PRECOLI", "CHARA COLI", "CHARA EXEC", "CHARA ROUT", "CHARA SYNC" and "CHARA VIB"
    // in the update list and "CHARA DRAW" and "CHARA ALPHA PLANE" in the render list; then both
    // fighters start the round at their start positions, and the render-pass hooks go in.
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    IActor* GetActor(int32_t side) const override;
    Actor* GetFighter(int32_t side) const;
    Actor* GetExecutionOrderActor(int32_t i) const;
    Actor* GetDrawOrderActor(int32_t i) const;
    bool IsAnyFighterInputEnabled() const;
    bool CanSaveState() const override { return true; }
    void Command(int32_t index, int32_t value) override;
    int32_t GetDrawCount() const { return drawCount_; }
    // The fighters' items (made in Init, gone after Terminate).
    ItemCollection* GetItemCollection() const { return items_.get(); }
    // The item the flow's item-placing message puts on the stage; -1 for none.
    int32_t* GetPlacedItemIndexAddress() { return &placedItemIndex_; }

    Com::FighterData GetFighterData(int32_t side) const override;

    // The fighters keep their state under the key; without both fighters only the key is kept.
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;
    bool HasMemento(const GameMementoKey& key) const override;

    // The frame's tasks, callable on their own.
    void PreCollisionStep();
    // The collision passes between the fighters, their projectiles and the stage, always all of
    // them and in a fixed order.
    void CollisionStep();
    void ExecuteStep();
    // Queues each fighter's model job (group 0) and effect job (group 3), then the unit job
    // (group 1) on the battle's job manager; without a started manager they run at once.
    void RoutineStep();
    // Runs the queued jobs, groups 0, 3 and 1 in that order.
    void SyncStep();
    void DrawStep();
    // The plane under the fighters, centred on their ground points; nothing without a fighter.
    void AlphaPlaneStep();
    // The last alpha plane's strip (x, y, z per vertex); false when none was drawn.
    bool GetAlphaPlane(float vertices[4][3]) const;
    // Each fighter's pad vibration; a halted battle (stop mask 13) drops the ramps.
    void VibrationStep();
    // What the last draw frame did (the drawing's render-state record).
    const CharaRenderRecord& GetRenderRecord() const { return *renderRecord_; }
    // Whether the record keeps its text log, for every fighter unit from the next drawn frame
    // on; off by default (only tests read it).
    static void SetDrawLogging(bool on);
    // The renderer's pass `pass` reaching the fighters through their hook (passes 5, 6, 7, 8,
    // 9 and 12, installed with the tasks); nothing while that hook is not installed.
    void RunRenderPass(int32_t pass, CharaPassContext& context);

private:
    struct SideFiles;

    void StartPosition(int32_t side);
    void ResetRound();
    void ForceAction(int32_t side, int32_t action, int32_t alternative);
    void Pose(int32_t side, int32_t action);
    void Intro(int32_t side);
    void ClearEffects();
    void UpdateDesiredFacing(Actor* actor);
    void UpdateItemStage();
    void PlaceItem();
    void ExtrasStep();
    void TaskPreCollision(Eva::EmTaskHandle*) { PreCollisionStep(); }
    void TaskCollision(Eva::EmTaskHandle*) { CollisionStep(); }
    void TaskExecute(Eva::EmTaskHandle*) { ExecuteStep(); }
    void TaskRoutine(Eva::EmTaskHandle*) { RoutineStep(); }
    void TaskSync(Eva::EmTaskHandle*) { SyncStep(); }
    void ModelWork(Actor* actor);
    void ModelJob(Job* job);
    void PairModelJob(Job* job);
    void EffectJob(Job* job);
    void UnitJob(Job* job);
    void TaskDraw(Eva::EmTaskHandle*) { DrawStep(); }
    void TaskVibration(Eva::EmTaskHandle*) { VibrationStep(); }
    void TaskAlphaPlane(Eva::EmTaskHandle*) { AlphaPlaneStep(); }
    void MakeDrawView(const Actor* actor, FighterDrawView* view) const;
    // The draw task's shadow maps of the frame: textures, matrices, sizes and range.
    CharaShadowSetup MakeShadowSetup() const;

    Actor* actors_[2] = {};
    Actor* executionOrder_[2] = {};
    Actor* drawOrder_[2] = {};
    std::unique_ptr<ItemCollection> items_;
    int32_t placedItemIndex_ = -1;
    int32_t drawCount_ = 0;
    int32_t variant_ = 0;
    bool alphaPlaneDrawn_ = false;
    float alphaPlane_[4][3] = {};
    std::unique_ptr<SideFiles> files_[2];
    std::unique_ptr<CharaRenderRecord> renderRecord_;
    // The jobs' functors, made with the unit and lent to the jobs every frame.
    JobFunctor<Unit> modelFunctor_{this, &Unit::ModelJob};
    JobFunctor<Unit> pairModelFunctor_{this, &Unit::PairModelJob};
    JobFunctor<Unit> effectFunctor_{this, &Unit::EffectJob};
    JobFunctor<Unit> unitFunctor_{this, &Unit::UnitJob};
};

Battle::IUnit* CreateUnit();

}  // namespace Prelk::Game::Battle::Chara
