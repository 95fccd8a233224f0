#include "battle/fighter/actor/chara_unit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "battle/action/action_file.h"
#include "battle/action/collision_pool.h"
#include "battle/base/battle_setup.h"
#include "battle/base/flow_state.h"
#include "battle/base/job_manager.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/afterimage_fighter.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/fighter/items/item.h"
#include "battle/fighter/body/vibration.h"
#include "engine/em_random.h"
#include "engine/em_task.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"
#include "platform/graphics_profile.h"
#include "render/core/em_render_system.h"
#include "render/core/em_view_culling.h"
#include "render/passes/render_canvas.h"

namespace Prelk::Game::Battle::Chara {

namespace {

constexpr uint32_t kPriorityPreCollision = 0x2000000;
constexpr uint32_t kPriorityCollision = 0x2200000;
constexpr uint32_t kPriorityExecute = 0x2300000;
constexpr uint32_t kPriorityRoutine = 0x2500000;
constexpr uint32_t kPrioritySync = 0x2f00000;
constexpr uint32_t kPriorityVibration = 0x2f00000;
constexpr uint32_t kPriorityDraw = 0x5000000;
// The stop flags under which the pads stop vibrating (bits 0, 2 and 3).
constexpr uint32_t kStopVibration = 13;
constexpr uint32_t kAllParts = 0xFFFFFFFFu;
// The public canvas of the background's projection map, the draw task's third shadow target.
constexpr int32_t kThirdShadowCanvas = 5;
// The sphere around the waist that holds a whole fighter, for culling.
constexpr float kCullRadius = 1.5f;
// The head, neck, eyes and head tips, which the look-ats move.
constexpr uint32_t kHeadParts = 0xcd000008u;
// Job groups: each fighter's model and effect work, then the unit's work over both.
constexpr int32_t kJobGroupModel = 0;
constexpr int32_t kJobGroupUnit = 1;
constexpr int32_t kJobGroupEffect = 3;
constexpr int32_t kJobOrder[3] = {kJobGroupModel, kJobGroupEffect, kJobGroupUnit};
constexpr int32_t kStateScripted = 24;
constexpr float kSameX = 1.1920929e-7f;  // 2^-23
// The start positions' distance from the stage centre, and that of the one-fighter bonus fight.
constexpr float kStartX = 1.5f;
constexpr float kStartXBonus = 2.0f;
constexpr int32_t kVariantBonus = 3;
// How far from the centre a fighter may strike its win pose: the stage bound 5.0 plus the
// screen margin 2.5, less the start distance 1.5.
constexpr float kPoseBound = 6.0f;
// Where the flow's placed item lies (y and z; x between the fighters' start positions).
constexpr float kPlacedItemY = 0.02f;
constexpr float kPlacedItemZ = -0.55f;

bool InHitStop(const Actor* actor) {
    return actor->IsStopTimerActive();
}

// The fighter that starts each round with its timed gauge C running, under the later balance
// regulations (4 and up) other than the odd ones from 7.
constexpr int32_t kTimedGaugeCFighter = 33;
constexpr uint16_t kEventStartTimedGaugeC = 25;
bool StartsRoundWithTimedGaugeC(int32_t charaId, int32_t regulation) {
    if (charaId != kTimedGaugeCFighter || regulation <= 3) return false;
    return !(regulation >= 7 && regulation <= 15 && (regulation & 1) != 0);
}

bool HasAction(const Actor* actor, int32_t action) {
    const Action::IEngine* engine = actor->GetEngine();
    return engine != nullptr && engine->HasAction(action);
}

std::atomic<bool> drawLogging{false};

// A fighter hook called by its pass: the battle's fighter unit draws the pass.
void DrawInPass(int32_t slot, CharaPassContext& context) {
    if (auto* unit = dynamic_cast<Unit*>(ISystem::GetInstance()->GetUnit(kUnitChara)))
        unit->RunRenderPass(slot, context);
}

}  // namespace

void Unit::SetDrawLogging(bool on) {
    drawLogging.store(on);
}

// Each side's script and command files, opened from the fighter loader's bytes for the computer
// opponent (the resource set keeps the bytes alive).
struct Unit::SideFiles {
    ResourceSet set;
    Action::ActionFile actions;
    Command::CommandData commands;
    bool hasActions = false;
    bool hasCommands = false;
};

Unit::Unit()
    : renderRecord_(std::make_unique<CharaRenderRecord>()) {
    renderRecord_->logging = drawLogging.load();
}

Unit::~Unit() {
    Terminate();
}

Battle::IUnit* CreateUnit() {
    return new Unit();
}

void Unit::Init(const BattleSetup& setup) {
    variant_ = setup.Block.Rule.Variant;
    if (items_ == nullptr) items_ = std::make_unique<ItemCollection>();
    for (int32_t side = 0; side < 2; ++side) {
        if (actors_[side] != nullptr || setup.Players[side].Fighter == -1) continue;
        actors_[side] = new Actor(side);
        actors_[side]->SetItemCollection(items_.get());
        actors_[side]->SetPlacedItemIndex(&placedItemIndex_);
        actors_[side]->AttachPlayerSetup(setup.Players);
    }
}

void Unit::BindResources(const BattleSetup& setup) {
    for (Actor* actor : actors_)
        if (actor != nullptr) actor->BindResources(0);
    for (int32_t side = 0; side < 2; ++side) {
        files_[side].reset();
        if (setup.Players[side].Fighter == -1) continue;
        auto files = std::make_unique<SideFiles>();
        Loader::GetInstance()->GetResourceSet(&files->set, PlayerRef{setup.Players, side});
        std::string error;
        if (const RawFileResource* script = files->set.ActionScript.get();
            script != nullptr && script->GetData() != nullptr)
            files->hasActions = Action::ActionFile::Open(script->GetData(), script->GetSize(),
                                                         &files->actions, &error);
        if (const RawFileResource* commands = files->set.CommandData.get();
            commands != nullptr && commands->GetData() != nullptr)
            files->hasCommands = Command::CommandData::Load(
                commands->GetData(), commands->GetSize(), &files->commands, &error);
        files_[side] = std::move(files);
    }
}

void Unit::RegisterTasks() {
    struct TaskEntry {
        int32_t list;
        uint32_t priority;
        uint32_t flags;
        const char* name;
        void (Unit::*body)(Eva::EmTaskHandle*);
    };
    static constexpr TaskEntry kTasks[] = {
        {0, kPriorityPreCollision, kCharaTaskFlagHalting, "CHARA PRECOLI", &Unit::TaskPreCollision},
        {0, kPriorityCollision, kCharaTaskFlagHalting, "CHARA COLI", &Unit::TaskCollision},
        {0, kPriorityExecute, kCharaTaskFlagHalting, "CHARA EXEC", &Unit::TaskExecute},
        {0, kPriorityRoutine, kCharaTaskFlagHalting, "CHARA ROUT", &Unit::TaskRoutine},
        {0, kPrioritySync, kCharaTaskFlagHalting, "CHARA SYNC", &Unit::TaskSync},
        {0, kPriorityVibration, kCharaTaskFlag, "CHARA VIB", &Unit::TaskVibration},
        {1, kPriorityDraw, kCharaTaskFlag, "CHARA DRAW", &Unit::TaskDraw},
        {1, kPriorityDraw, kCharaTaskFlag, "CHARA ALPHA PLANE", &Unit::TaskAlphaPlane},
    };
    for (const TaskEntry& entry : kTasks) {
        Eva::EmTaskList* list = ISystem::GetInstance()->GetTaskList(entry.list);
        if (list == nullptr) continue;
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, entry.priority, kCharaTaskGroup, entry.flags);
        if (handle.IsNull()) continue;
        handle.SetName(entry.name);
        handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, entry.body));
    }
    for (int32_t side = 0; side < 2; ++side) {
        executionOrder_[side] = drawOrder_[side] = actors_[side];
        Actor* actor = actors_[side];
        if (actor == nullptr) continue;
        actor->ResetForRound();
        actor->SetFacing(side);
        actor->Fields().desiredFacing = side;
        StartPosition(side);
        // The parts follow the start position at once: the first state change commits the
        // position from the landing part, which would otherwise still be where binding left it.
        actor->RefreshPartPositions(kAllParts);
        actor->SavePreviousPose();
    }
    InstallCharaPassHooks(&DrawInPass);
}

void Unit::UnregisterTasks() {
    for (int32_t index = 0; index < 2; ++index)
        if (Eva::EmTaskList* list = ISystem::GetInstance()->GetTaskList(index))
            list->KillTasks(kCharaTaskGroup, kCharaTaskFlag, Eva::kEmTaskFilterAnyFlag);
    RemoveCharaPassHooks();
}

void Unit::Terminate() {
    // The items' models stand over the fighters' files: they go first.
    items_.reset();
    for (int32_t side = 0; side < 2; ++side) {
        executionOrder_[side] = drawOrder_[side] = nullptr;
        files_[side].reset();
        if (actors_[side] == nullptr) continue;
        actors_[side]->SetItemCollection(nullptr);
        actors_[side]->Release();
        actors_[side]->Destroy();
        actors_[side] = nullptr;
    }
}

IActor* Unit::GetActor(int32_t side) const {
    return GetFighter(side);
}

Actor* Unit::GetFighter(int32_t side) const {
    return side >= 0 && side < 2 ? actors_[side] : nullptr;
}

Actor* Unit::GetExecutionOrderActor(int32_t i) const {
    return i >= 0 && i < 2 ? executionOrder_[i] : nullptr;
}

Actor* Unit::GetDrawOrderActor(int32_t i) const {
    return i >= 0 && i < 2 ? drawOrder_[i] : nullptr;
}

bool Unit::IsAnyFighterInputEnabled() const {
    for (const Actor* actor : actors_)
        if (actor != nullptr && actor->IsInputEnabled()) return true;
    return false;
}

Com::FighterData Unit::GetFighterData(int32_t side) const {
    if (side < 0 || side > 1 || files_[side] == nullptr) return {};
    const SideFiles& files = *files_[side];
    return Com::FighterData{files.hasActions ? &files.actions : nullptr,
                            files.hasCommands ? &files.commands : nullptr};
}

int32_t Unit::PushMemento(const GameMementoKey& key) {
    KeyedSnapshot::PushMemento(key);
    if (drawOrder_[0] == nullptr || drawOrder_[1] == nullptr) return 1;
    for (Actor* actor : drawOrder_) actor->SaveMementoKey(key);
    if (items_ != nullptr) items_->SaveMementoKey(key);
    return 1;
}

int32_t Unit::PopMemento(const GameMementoKey& key) {
    if (!HasMemento(key)) return 0;
    if (drawOrder_[0] != nullptr && drawOrder_[1] != nullptr) {
        for (Actor* actor : drawOrder_) actor->RestoreMementoKey(key);
        if (items_ != nullptr) items_->RestoreMementoKey(key);
    }
    return 1;
}

bool Unit::HasMemento(const GameMementoKey& key) const {
    if (drawOrder_[0] != nullptr) return drawOrder_[0]->HasMementoKey(key);
    return KeyedSnapshot::HasMemento(key);
}

// ---------------------------------------------------------------------------------------------
// The frame

void Unit::PreCollisionStep() {
    ISystem* system = ISystem::GetInstance();
    // The fighters take turns at coming first (the world step moves the turn offset).
    Actor* order[2] = {};
    int32_t count = 0;
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t side = system->GetSideInOrder(k);
        if (side >= 0 && side < 2 && actors_[side] != nullptr) order[count++] = actors_[side];
    }
    for (int32_t k = 0; k < 2; ++k) executionOrder_[k] = order[k];
    // Outside a highlighted stretch (a combo-class move or a timed gauge) no fighter is marked.
    if (system->IsHighlighted() == 0)
        for (Actor* actor : executionOrder_)
            if (actor != nullptr) actor->SetMarkFlag(0);
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->SavePreviousPose();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->PrepareCollision();
}

// The first and the last pass show the stage the fighters from left to right; the others take
// them in this frame's execution order, so the fighter that comes first is tested first.
void Unit::CollisionStep() {
    PassStageAttackReactions(drawOrder_);
    PassProjectileCancel(executionOrder_);
    PassProjectileClash(executionOrder_);
    PassProjectileStrikeClash(executionOrder_);
    PassFighterHits(executionOrder_);
    PassStrikeClash(executionOrder_);
    PassStageObjects(executionOrder_);
    PassStageHazards(executionOrder_);
    PassStageHurtReactions(drawOrder_);
}

// The side the fighter wants to face: as the input says while its body centre lies in the
// stage's facing-hold area or level with the opponent's, else toward the opponent's.
void Unit::UpdateDesiredFacing(Actor* actor) {
    const Actor* other = actor->GetOpponent();
    const float x = actor->Fields().partPositions[kPartCentre][0];
    const float otherX = other != nullptr ? other->Fields().partPositions[kPartCentre][0] : 0.0f;
    const float d = x - otherX;
    int32_t facing = actor->GetInputFacing();
    const auto* ground =
        CachedCast<const IStageGroundSource>(ISystem::GetInstance()->GetUnit(kUnitStage));
    const bool held = ground != nullptr && ground->IsInTurnArea(x);
    if (!held && std::fabs(d) > kSameX) facing = d < 0.0f ? 0 : 1;
    actor->Fields().desiredFacing = facing;
}

void Unit::ExecuteStep() {
    ISystem* system = ISystem::GetInstance();
    for (Actor* actor : executionOrder_) {
        if (actor == nullptr) continue;
        actor->RememberDesiredSide();
        UpdateDesiredFacing(actor);
        actor->LockFacingOnGuardTurn();
    }
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->ApplyHit();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->ConsumeHit();

    // A fighter in a stun or a scripted action, or in hit stop, runs after one that is not.
    if (executionOrder_[0] != nullptr && executionOrder_[1] != nullptr) {
        int32_t weight[2] = {};
        for (int32_t k = 0; k < 2; ++k) {
            const Actor* actor = executionOrder_[k];
            const int32_t kind = actor->GetStateKind();
            weight[k] = (kind >= 21 && kind <= 24 ? 1 : 0) + (InHitStop(actor) ? 1 : 0);
        }
        if (weight[1] < weight[0]) std::swap(executionOrder_[0], executionOrder_[1]);
    }

    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->PostStateStep();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr && !InHitStop(actor)) actor->UpdateState();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->CommandStep();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->StartQueuedMove();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->UpdateStateMasks();

    // Engine step limits: in a fast-running battle both fighters are held to the same number
    // of script steps.
    if (system->GetTimeScale() <= kFixedOne) {
        for (Actor* actor : executionOrder_)
            if (actor != nullptr && actor->GetEngine() != nullptr)
                actor->GetEngine()->SetStepLimit(0, 0);
    } else {
        int32_t answer[2] = {100, 100};
        for (int32_t k = 0; k < 2; ++k) {
            Actor* actor = executionOrder_[k];
            if (actor == nullptr || actor->GetEngine() == nullptr) continue;
            actor->GetEngine()->LimitStepsBeforeSkip(Actor::GetTimeStep(actor, 0), &answer[k]);
        }
        const int32_t limit = std::min(answer[0], answer[1]);
        for (int32_t k = 0; k < 2; ++k)
            if (executionOrder_[k] != nullptr && executionOrder_[k]->GetEngine() != nullptr)
                executionOrder_[k]->GetEngine()->SetStepLimit(limit, answer[k]);
    }

    // Movement, the action engines and the timed work by each fighter's time step.
    for (Actor* actor : executionOrder_) {
        if (actor == nullptr) continue;
        const int32_t step = Actor::GetTimeStep(actor, 0);
        if (!InHitStop(actor)) {
            actor->ApplyFrameMovement(step);
            Action::UpdateAction(actor, step);
            actor->TimedStep(step);
        }
        actor->SecondaryStep(step);
        actor->CheckFloorDrop();
        actor->CopyColourFade();
    }
}

void Unit::RoutineStep() {
    JobManager* jobs = JobManager::GetInstance();
    const auto queue = [this, jobs](int32_t group, JobFunctor<Unit>* functor, Actor* actor) {
        Job* job = jobs->IsStarted() ? jobs->PopJob() : nullptr;
        if (job != nullptr && job->work != nullptr) {
            *static_cast<Actor**>(job->work) = actor;
            job->functor = functor;
            job->ownsFunctor = false;
            job->group = group;
            jobs->AddJob(job, 0);
            return;
        }
        if (job != nullptr) jobs->AddJob(job, 0);  // no work area: handed back unused
        // No manager or no free job: the work runs here; the calls below keep the group order.
        Actor* local = actor;
        Job here;
        here.work = &local;
        functor->Run(&here);
        here.work = nullptr;
    };
    // The look-ats read the opponent's head and body parts from a copy taken now, since the
    // opponent's own effect job rewrites them at the same time.
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->CaptureLookTargets(actor->GetOpponent());
    // A throw hold ties the two fighters' model work together (the attachment reads the
    // opponent's position while its own job moves it): then one job does both in turn.
    bool coupled = false;
    for (Actor* actor : executionOrder_)
        if (actor != nullptr && actor->IsInThrowHold()) coupled = true;
    if (coupled)
        queue(kJobGroupModel, &pairModelFunctor_, nullptr);
    else
        for (Actor* actor : executionOrder_)
            if (actor != nullptr) queue(kJobGroupModel, &modelFunctor_, actor);
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) queue(kJobGroupEffect, &effectFunctor_, actor);
    queue(kJobGroupUnit, &unitFunctor_, nullptr);
}

void Unit::SyncStep() {
    JobManager* jobs = JobManager::GetInstance();
    if (jobs->IsStarted()) jobs->Execute(kJobOrder, 3);
    ExtrasStep();
}

// After the jobs: each fighter's external forces for the next secondary step, then the item
// landing sounds.
void Unit::ExtrasStep() {
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->ApplyExternalForces();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->UpdateItemSounds();
}

namespace {
Actor* JobActor(Job* job) {
    return job->work != nullptr ? *static_cast<Actor**>(job->work) : nullptr;
}
// The fighter's time step: its side's time scale times its own (16.16).
int32_t SideStep(const Actor* actor) {
    const int64_t side = ISystem::GetInstance()->GetSideTimeScale(actor->GetPlayerIndex());
    return static_cast<int32_t>((side * actor->Fields().timeScale) >> 16);
}
}  // namespace

// One fighter's pose from its animation.
void Unit::ModelWork(Actor* actor) {
    actor->FaceLikeOpponent();
    actor->ApplyMotion();
    actor->RefreshPartMatrices(kAllParts);
    actor->AttachToThrow();
}

void Unit::ModelJob(Job* job) {
    if (Actor* actor = JobActor(job)) ModelWork(actor);
}

void Unit::PairModelJob(Job*) {
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) ModelWork(actor);
}

// One fighter's look-at, secondary motion and special look, centre, boxes and body quads,
// ground and camera points, and last the head parts the look-at turned. The afterimages step in
// the unit job instead: their effect stops go to the one visual-effects unit, which two effect
// jobs running at once would share.
void Unit::EffectJob(Job* job) {
    if (Actor* actor = JobActor(job)) {
        // The skeletal model's frame: world matrix and held attachments before the look-at,
        // closed once the special look has run.
        actor->ApplyHeldPose();
        actor->UpdateLookAt(actor->LookSelection());
        actor->UpdateSecondary();
        actor->UpdateSpecialLook(SideStep(actor));
        actor->CommitModelPose();
        actor->RefreshCentre();
        Action::PlaceBoxes(actor);
        actor->RefreshBodyQuads();
        actor->UpdateGroundPoint();
        actor->UpdateCameraFocusPoint();
        actor->RefreshPartMatrices(kHeadParts);
        actor->RefreshPartPositions(kHeadParts);
    }
}

// Both fighters: the draw order runs left to right (equal x keep their order unless the
// previous frame's x tell them apart), then every part's position.
void Unit::UnitJob(Job*) {
    if (drawOrder_[0] != nullptr && drawOrder_[1] != nullptr) {
        const float* a = drawOrder_[0]->GetRelativePosition();
        const float* b = drawOrder_[1]->GetRelativePosition();
        float d = a[0] - b[0];
        if (std::fabs(d) < kSameX)
            d = drawOrder_[0]->GetPreviousRelativePosition()[0] -
                drawOrder_[1]->GetPreviousRelativePosition()[0];
        if (d > 0.0f) std::swap(drawOrder_[0], drawOrder_[1]);
    }
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->UpdateAfterimages();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->RememberPosition();
    RunSeparation(executionOrder_);
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->UpdateItemProximity();
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->MarkMoved();
    for (Actor* actor : executionOrder_) {
        if (actor == nullptr) continue;
        actor->AttachToThrow();
        actor->UpdateRootTransform();
        actor->RefreshPartPositions(kAllParts);
        if (!actor->IsStopTimerActive()) actor->DispatchActionEventsFor();
        actor->PlayCameraAnimationStep();
        actor->SendCockpitMessage();
    }
    if (items_ != nullptr) {
        UpdateItemStage();
        items_->Update(ISystem::GetInstance()->GetSideTimeScale(-1));
    }
}

// Items lying on the ground follow the stage's slope, which the stage's scripts may change.
void Unit::UpdateItemStage() {
    ISystem* system = ISystem::GetInstance();
    const BattleSetup* setup = system->GetSetup();
    const auto* ground = CachedCast<const IStageGroundSource>(system->GetUnit(kUnitStage));
    items_->SetStage(setup != nullptr ? setup->Block.Stage : -1,
                     ground != nullptr ? ground->GetGroundSlope() : 0.0f);
}

void Unit::VibrationStep() {
    ISystem* system = ISystem::GetInstance();
    const BattleSetup* setup = system->GetSetup();
    // The online training mode's pause menu stops the pads as the battle's own stops do.
    const bool halted = system->TestStopFlags(kStopVibration) ||
                        (setup != nullptr &&
                         setup->Block.Rule.TrainingSource == kTrainingSourceOnline &&
                         IsOnlineTrainingPauseOpen());
    for (Actor* actor : executionOrder_)
        if (actor != nullptr) actor->StepVibration(halted);
}

// What the drawing reads of one fighter.
void Unit::MakeDrawView(const Actor* actor, FighterDrawView* view) const {
    const ActorFields& f = actor->Fields();
    FighterDrawView& v = *view;
    v.playerIndex = f.playerIndex;
    v.charaId = f.charaId;
    v.colorId = f.colorId;
    v.facing = f.facing;
    v.drawable = actor->IsDrawable();
    v.model = f.modelInstance;
    v.materials = f.modelMaterials;
    v.textureList = f.textureList;
    v.shadowModel = f.shadowModel;
    v.skeletonModel = f.skeletonModel;
    v.skeletonMaterials = f.skeletonMaterials;
    if (const FighterRig* rig = actor->GetRig()) {
        v.skeletalModel = rig->GetModel();
        v.skeletalSkeleton = rig->GetSkeletonModel();
        v.skeletalShadow = actor->GetSkeletalShadowModel();
        v.skeletalMaterials = f.modelMaterials;
        v.skeletalSkeletonMaterials = f.skeletonMaterials;
        v.skeletalTextures = actor->GetTextureListObject();
    }
    v.colorCurve = actor->GetColorCurve();
    // The colour fade's three colour vectors come first, then its skeleton switch.
    v.skeletonShown = f.colourFade[12] != 0.0f;
    v.fadeActive = f.members.colourFadeActive != 0;
    std::copy(f.colourFade, f.colourFade + 12, v.fade);
    v.afterimageModeA = f.afterimageModeA != 0;
    v.afterimagePulse = f.afterimagePulse != 0;
    v.afterimages[0] = f.afterimages[0];
    v.afterimages[1] = f.afterimages[1];
    v.hatching = IsHatchingEnabled(f.playerIndex);
    v.gimmickChanging = actor->IsGimmickChanging();
    std::copy(actor->GetPosition(), actor->GetPosition() + 4, v.position);
    std::copy(std::begin(f.partPositions[0]), std::end(f.partPositions[0]), v.waist);
    std::copy(std::begin(f.groundPoint), std::end(f.groundPoint), v.groundPoint);
    std::copy(std::begin(f.lookValue), std::end(f.lookValue), v.lookValue);
    // The player's colour constants from the unit that supplies them, else the renderer's
    // defaults.
    const auto* colors = CachedCast<const IColourConstantsSource>(
        ISystem::GetInstance()->GetUnit(kUnitVfx));
    if (colors == nullptr || !colors->GetColourConstants(f.playerIndex, &v.colors))
        v.colors = CharaColorConstants{};
    // A fighter wholly outside the frustum of the camera the frame is drawn from is left out.
    const Eva::EmBoundingSphere bounds{v.waist[0], v.waist[1], v.waist[2], kCullRadius,
                                       kCullRadius * kCullRadius, 2.0f * kCullRadius};
    Eva::EmMatrix world;
    world.SetIdentity();
    if (Eva::EmViewTestSphere(Eva::EmRenderSystem::GetInstance()->GetRenderView(), world,
                              bounds) == Eva::kEmSphereOutside)
        v.drawable = false;
}

void Unit::DrawStep() {
    ISystem* system = ISystem::GetInstance();
    FighterDrawView views[2];
    const FighterDrawView* present[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        if (drawOrder_[k] == nullptr) continue;
        MakeDrawView(drawOrder_[k], &views[k]);
        present[k] = &views[k];
    }
    CharaDrawFrame frame;
    frame.fightShown = system->IsFightShown();
    frame.items = items_.get();
    frame.flowState = system->GetFlowState();
    frame.fadeLevel = system->GetFadeLevel();
    const CharaShadowSetup shadows = MakeShadowSetup();
    frame.shadows = &shadows;
    // The record shows one frame: the log starts empty every frame.
    renderRecord_->log.clear();
    renderRecord_->logging = drawLogging.load();
    // The device states go into the frame the game records (nothing while it has no arena).
    renderRecord_->renderState =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    RunCharaDrawTask(*renderRecord_, present, frame, &drawCount_);
}

void Unit::RunRenderPass(int32_t pass, CharaPassContext& context) {
    if (!IsCharaPassHookInstalled(pass)) return;
    // Pass 12 draws the fighters of both slots, the others in the draw order.
    Actor* const* order = pass == 12 ? actors_ : drawOrder_;
    FighterDrawView views[2];
    const FighterDrawView* present[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        if (order[k] == nullptr) continue;
        MakeDrawView(order[k], &views[k]);
        present[k] = &views[k];
    }
    ISystem* system = ISystem::GetInstance();
    context.items = items_.get();
    context.fightShown = system->IsFightShown();
    context.fadeLevel = system->GetFadeLevel();
    for (int32_t light = 0; light < 2; ++light)
        RenderParam::GetShadowMapMatrices(light, &context.lightMatrices[light][0],
                                          &context.lightMatrices[light][1]);
    if (const auto* camera = CachedCast<const Camera::IUnit>(system->GetUnit(kUnitCamera))) {
        context.hasCamera = true;
        context.view = *camera->GetViewMatrix();
        context.projection = *camera->GetProjectionMatrix();
        context.previousView = *camera->GetPreviousViewMatrix();
        context.previousProjection = *camera->GetPreviousProjectionMatrix();
    }
    // The pass's device work goes into the frame under the key the pass opened.
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    renderRecord_->renderState = state;
    if (pass >= 0 && pass < 13)
        renderRecord_->passKeys[pass] = Eva::EmPackSortKey(state->GetSortKeyParts());
    RunCharaPass(*renderRecord_, pass, present, context);
}

void Unit::AlphaPlaneStep() {
    FighterDrawView views[2];
    const FighterDrawView* present[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        const Actor* actor = actors_[k];
        if (actor == nullptr) continue;
        std::copy(std::begin(actor->Fields().groundPoint), std::end(actor->Fields().groundPoint),
                  views[k].groundPoint);
        present[k] = &views[k];
    }
    alphaPlaneDrawn_ = ComputeAlphaPlane(present, alphaPlane_);
    if (!alphaPlaneDrawn_) return;
    renderRecord_->renderState =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    DrawAlphaPlane(*renderRecord_, alphaPlane_);
}

CharaShadowSetup Unit::MakeShadowSetup() const {
    CharaShadowSetup shadows;
    // The fighters' two shadow maps (the depth canvases where the device samples depth) and the
    // background's projection, the third shadow target.
    for (int32_t light = 0; light < 2; ++light) {
        shadows.mapTextures[light] = RenderPass::GetCanvasTexture(kCharaShadowCanvases[light]);
        RenderParam::GetShadowMapMatrices(light, &shadows.matrices[light][0],
                                          &shadows.matrices[light][1]);
    }
    shadows.thirdTexture = RenderPass::GetCanvasTexture(kThirdShadowCanvas);
    const ShadowMapSize& size = GraphicsProfile::GetInstance().GetSoftShadowMapSize();
    for (auto& map : shadows.mapSize) {
        map[0] = size.widthF;
        map[1] = size.heightF;
    }
    RenderParam::GetShadowMapRange(0, &shadows.depthRange[0], &shadows.depthRange[1]);
    shadows.option = size.widthF;
    return shadows;
}

bool Unit::GetAlphaPlane(float vertices[4][3]) const {
    if (!alphaPlaneDrawn_) return false;
    std::copy(&alphaPlane_[0][0], &alphaPlane_[0][0] + 12, &vertices[0][0]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Flow commands and messages

void Unit::StartPosition(int32_t side) {
    Actor* actor = GetFighter(side);
    if (actor == nullptr) return;
    const float x = variant_ == kVariantBonus ? kStartXBonus : kStartX;
    const float position[4] = {side == 0 ? -x : x, 0.0f, 0.0f, 1.0f};
    actor->SetPosition(position);
}

// The visual effects end and the effect unit drops every projectile and effect actor of both
// sides.
void Unit::ClearEffects() {
    if (auto* vfx = CachedCast<IEffectResetTarget>(ISystem::GetInstance()->GetUnit(kUnitVfx)))
        vfx->ResetEffects();
    if (auto* effects =
            CachedCast<IProjectileLauncher>(ISystem::GetInstance()->GetUnit(kUnitEffect)))
        effects->ClearProjectiles(kProjectilesOfBothSides, false);
}

void Unit::ResetRound() {
    for (int32_t side = 0; side < 2; ++side)
        executionOrder_[side] = drawOrder_[side] = actors_[side];
    ClearEffects();
    for (int32_t side = 0; side < 2; ++side) {
        Actor* actor = actors_[side];
        if (actor == nullptr) continue;
        actor->ResetNodeSwitchGroups();
        actor->ReleaseStateVoice(0);
        actor->ResetForRound();
        actor->SetThrowHeld(0);
        actor->SetIsHidden(0);
        actor->ChangeState(0, 0, -1, nullptr);
        ActorFields& f = actor->Fields();
        f.transitionMark = 1;
        actor->SetFacing(side);
        f.desiredFacing = side;
        StartPosition(side);
        // A fighter that was not standing shows the new pose at once.
        if (f.previousStateKind != 0) {
            actor->ApplyMotion();
            actor->RefreshPartMatrices(kAllParts);
            actor->RefreshPartPositions(kAllParts);
            actor->UpdateRootTransform();
            actor->RefreshBodyQuads();
            actor->SavePreviousPose();
            actor->SaveBoxesAsPrevious();
            actor->SavePushBoxesAsPrevious();
        }
        if (f.secondaryState > 0) f.secondaryState = 0;
        for (float& v : f.cameraFocusPoint) v = 0.0f;
        if (f.commandRecognizer != nullptr) f.commandRecognizer->Reset();
        f.timeScale = kFixedOne;
        if (StartsRoundWithTimedGaugeC(f.charaId, f.regulation)) {
            // The timed gauge C event (category 0, kind 25) its scripts would raise: 720 frames
            // within a cap of 3000, which also switches the fighter to its second action set.
            Action::ScriptEventRecord event{};
            event.category = 0;
            event.kind = kEventStartTimedGaugeC;
            event.argument[0] = 720;
            event.argument[1] = 3000;
            actor->OnScriptEvent(event);
        }
    }
}

void Unit::ForceAction(int32_t side, int32_t action, int32_t alternative) {
    Actor* actor = GetFighter(side);
    if (actor == nullptr) return;
    ActorFields& f = actor->Fields();
    f.forcedActionId = alternative >= 0 && HasAction(actor, alternative) ? alternative : action;
    f.forcedActionNow = 0;
}

void Unit::Pose(int32_t side, int32_t action) {
    ClearEffects();
    Actor* given = GetFighter(side);
    if (given == nullptr) return;
    const bool keepOther = action == 632 && given->GetCharaId() == 38;
    for (int32_t i = 0; i < 2; ++i) {
        Actor* actor = actors_[i];
        if (actor == nullptr) continue;
        ActorFields& f = actor->Fields();
        if (action != 632) {
            actor->SetFacing(i);
            f.desiredFacing = i;
        }
        if (actor == given) {
            actor->SetIsHidden(0);
            if (action != 632) actor->SetThrowHeld(0);
            actor->ChangeState(kStateScripted, 0, action, nullptr);
            f.timeScale = kFixedOne;
            if (action != 649 && f.secondaryState > 0) f.secondaryState = 0;
            if (action == 648 || action == 650) actor->ResetSpecialLook();
            if (action == 648) f.knockedOut = 0;
            if (action == 632) actor->ClampToBounds(kPoseBound);
        } else {
            actor->SetIsHidden(keepOther ? 0 : 1);
            actor->ChangeState(kStateScripted, 0, 0, nullptr);
            f.timeScale = keepOther ? kFixedOne : 0;
            if (action == 632 && !keepOther) actor->ResetItems();
        }
        if (action != 632) actor->ResetItems();
        if (action == 648 || action == 650) {
            StartPosition(i);
            actor->RefreshPartPositions(kAllParts);
            actor->SavePreviousPose();
        }
    }
}

void Unit::Intro(int32_t side) {
    ClearEffects();
    Actor* given = GetFighter(side);
    if (given == nullptr) return;
    const BattleSetup* setup = ISystem::GetInstance()->GetSetup();
    int32_t kind = -1;
    if (setup != nullptr && setup->Players[side].SpecialFlag != 0) kind = variant_;
    if (kind == 1 && setup != nullptr) {
        const int32_t main = setup->Block.MainPlayer;
        if (main >= 0 && main < 2 && setup->Players[main].Fighter >= 35) kind = 0;
    }
    Actor* other = GetFighter(1 - side);
    int32_t action = -1;
    bool otherShown = false;
    int32_t otherAction = 0;
    if (kind == 0) {
        action = 600;
    } else if (kind == 1) {
        action = setup->Block.Rule.RivalNumber == 0 ? 680 : 690;
        otherShown = true;
    } else if (kind == 2) {
        const int32_t id = given->GetCharaId();
        if (id == 16) {
            action = 664;
            otherAction = 665;
            otherShown = true;
        } else if (id == 37 || id == 38) {
            action = 700 + (other != nullptr ? other->GetCharaId() : 0);
        } else {
            action = 664;
        }
    }
    if (action < 0 || !HasAction(given, action)) {
        action = 600;
        otherShown = false;
        otherAction = 0;
        kind = 0;
    }
    for (int32_t i = 0; i < 2; ++i) {
        Actor* actor = actors_[i];
        if (actor == nullptr) continue;
        const bool shown = actor == given || otherShown;
        actor->ResetForRound();
        actor->ChangeState(kStateScripted, 0, actor == given ? action : otherAction, nullptr);
        ActorFields& f = actor->Fields();
        actor->SetIsHidden(shown ? 0 : 1);
        f.timeScale = shown ? kFixedOne : 0;
        if (shown) {
            f.transitionMark = 1;
            if (f.secondaryState > 0) f.secondaryState = 0;
        }
        const int32_t facing = kind == 1 ? (actor == given ? 0 : 1) : i;
        actor->SetFacing(facing);
        f.desiredFacing = facing;
        if (kind == 0) {
            StartPosition(i);
        } else {
            const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            actor->SetPosition(origin);
        }
        actor->RefreshPartPositions(kAllParts);
        actor->SavePreviousPose();
    }
}

void Unit::Command(int32_t index, int32_t value) {
    switch (index) {
        case 0:
            for (Actor* actor : actors_)
                if (actor != nullptr) actor->SetInputEnabled(value);
            break;
        case 1:
            Intro(value);
            break;
        case 2:
            ResetRound();
            break;
        case 3: {
            Actor* actor = GetFighter(value);
            if (actor == nullptr) break;
            const int32_t r =
                std::abs(static_cast<int16_t>(ISystem::GetInstance()->GetRandom()->Next())) % 4;
            const int32_t id = actor->GetCharaId();
            const int32_t costume = actor->GetCostumeId();
            const bool alternative = (id == 11 && (costume & 1) != 0) || (id == 35 && costume != 0);
            ForceAction(value, 608 + r, alternative ? 612 + r : -1);
            break;
        }
        case 4:
            ForceAction(value, 616, variant_ == 3 ? 640 : -1);
            break;
        case 5:
        case 8:
            ForceAction(value, 624, variant_ == 3 ? 641 : -1);
            break;
        case 6:
            ForceAction(value, 625, -1);
            if (Actor* actor = GetFighter(value)) actor->Fields().knockedOut = 0;
            break;
        case 7:
            Pose(value, 632);
            break;
        case 9:
            Pose(value, 648);
            break;
        case 10:
            Pose(value, 649);
            break;
        case 11:
            Pose(value, 650);
            break;
        default:
            break;
    }
}

// The flow's item goes down between the fighters' start positions.
void Unit::PlaceItem() {
    if (placedItemIndex_ < 0 || items_ == nullptr) return;
    impl::Item* item = items_->GetItem(placedItemIndex_);
    if (item == nullptr) return;
    const float x = variant_ == kVariantBonus ? kStartXBonus : kStartX;
    float sum = 0.0f;
    int32_t count = 0;
    for (int32_t side = 0; side < 2; ++side) {
        if (actors_[side] == nullptr) continue;
        sum += side == 0 ? -x : x;
        ++count;
    }
    item->SetCommand(kItemCommandPlace);
    item->SetPosition(count != 0 ? sum / static_cast<float>(count) : 0.0f, kPlacedItemY,
                      kPlacedItemZ, 1.0f);
}

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    switch (static_cast<const FlowMessage&>(message).GetState()) {
        case 1:
            ResetRound();
            break;
        case 14:
            PlaceItem();
            break;
        case 15:
            for (Actor* actor : actors_) {
                if (actor == nullptr) continue;
                ActorFields& f = actor->Fields();
                for (int32_t* gauge : {&f.timedGaugeA, &f.timedGaugeB, &f.timedGaugeC})
                    if (*gauge > 1) *gauge = 1;
            }
            break;
        case 17:
            for (Actor* actor : actors_)
                if (actor != nullptr) actor->ResetForRound();
            break;
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Chara
