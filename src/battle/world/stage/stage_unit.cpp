// Stage unit: life cycle, battle messages, base transform, areas and the frame's update and
// drawing.
#include "battle/world/stage/stage_unit.h"

#include <algorithm>

#include "battle/action/action_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/base/flow_state.h"
#include "battle/base/job_manager.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/view/light_unit.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_battle_host.h"
#include "render/core/em_camera.h"
#include "battle/base/type_cast_cache.h"
#include "battle/view/camera_unit.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_signals.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "engine/em_task.h"
#include "platform/afx_immediate_draw.h"
#include "battle/world/stage/stage_pass_hooks.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_view_culling.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle {

namespace {
// The pointer lives in a function-local static, so it exists from its first use however early that
// comes. Init stores it with release order and GetStageUnit loads it with acquire order, so a
// thread that sees the unit also sees everything Init wrote before publishing it.
std::atomic<Stage::Unit*>& RunningStageUnit() {
    static std::atomic<Stage::Unit*> unit{nullptr};
    return unit;
}
}  // namespace

// Null before the first Init and after Terminate, so callers have to test it. The pointer carries
// no ownership, and it says nothing of how long the unit will stay: Terminate takes it back before
// it deletes the unit's parts.
Stage::Unit* GetStageUnit() {
    return RunningStageUnit().load(std::memory_order_acquire);
}

namespace Stage {

namespace {
constexpr uint32_t kStageUpdatePriority = 0x4000000;
constexpr uint32_t kStageRenderPriority = 0x3000000;
// The update and the render task share this group, which is how UnregisterTasks removes both
// without keeping their handles.
constexpr uint32_t kStageTaskGroup = 0x100;
constexpr uint32_t kStageUpdateFlags = 0x101;
constexpr uint32_t kStageRenderFlags = 0x102;
constexpr uint32_t kStageKillFlags = 0x100;
// A bonus stage runs and draws in full whatever the quality.
constexpr int32_t kVariantBonus = 3;
// A fighter's script event of this category becomes a stage signal; a hit message one of damage.
constexpr int32_t kTriggerCategoryStage = 4;
constexpr int32_t kCharaMessageHit = 6;
// The kinds SendStageClear stores in clearKind_; ResetForBattle puts 0 there, which stands for a
// stage not cleared.
constexpr int32_t kClearComplete = 9;
constexpr int32_t kClearPartial = 10;
// Pixel-shader constants of the stage's fog colours (multiply, add).
constexpr uint32_t kFogMultiplyConstant = 54;
// The grey placeholder of a reduced stage.
constexpr uint32_t kPlaceholderColor = 0xFF808080u;
constexpr uint32_t kColorWriteRgb = 7;
constexpr uint32_t kColorWriteAll = 15;
// The stage's samplers: the environment cube, the background shadow projection and the two
// reflection canvases.
constexpr uint32_t kCubeSampler = 5;
constexpr uint32_t kBgProjSampler = 6;
constexpr uint32_t kReflectSampler = 8;
constexpr uint32_t kReflectGlareSampler = 9;
constexpr int32_t kCanvasBgProj = 5;
constexpr int32_t kCanvasReflect = 6;
constexpr int32_t kCanvasReflectGlare = 7;
constexpr uint32_t kAddressMirror = 2;
constexpr uint32_t kAddressBorder = 4;
// Two stages whose shadow projection must not repeat past its edge.
constexpr int32_t kBorderedStageA = 14;
constexpr int32_t kBorderedStageB = 20;
// Objects of the main scene and the reflections draw their sorted part in this sub-group;
// the stage ends its drawing in sub-group 10.
constexpr uint32_t kObjectSubGroup = 2;
constexpr uint32_t kEndSubGroup = 10;
// The stage effects draw under their own sort group when the draw switch has their bit.
constexpr uint32_t kEffectSortGroup = 16;
constexpr int32_t kDrawSwitchEffects = 8;
constexpr uint32_t kCullCounterClockwise = 3;
// The main scene's object draws: opaque (depth-writing) objects, everything, translucent ones.
constexpr uint32_t kDrawOpaque = 0x80000017u;
constexpr uint32_t kDrawEverything = 0x80000007u;
constexpr uint32_t kDrawTranslucent = 0x80000027u;
constexpr uint32_t kAllLayers = 15;
// The background shadow projection: shadow-map block 1 as the shadow-map light camera.
constexpr int32_t kBackgroundShadowBlock = 1;
constexpr uint32_t kShadowMapCamera = 1;
constexpr float kShadowTexelCentre = 0.5f + 0.5f / 512.0f;

std::atomic<StageQualitySource>& QualitySource() {
    static std::atomic<StageQualitySource> source{nullptr};
    return source;
}
}  // namespace

// A null source is allowed and brings back high quality. The source is called anew for every
// question, so a changed setting shows at the next draw call and has no cached copy to refresh.
void SetStageQualitySource(StageQualitySource source) {
    QualitySource().store(source, std::memory_order_release);
}

int32_t GetStageQuality() {
    const StageQualitySource source = QualitySource().load(std::memory_order_acquire);
    return source != nullptr ? source() : kStageQualityHigh;
}

// Only the matrices are set up here, so that the base transform is usable at once; the pools,
// managers and hosts come with Init.
Unit::Unit() {
    EmMatrixIdentity(baseMatrix_);
    EmMatrixIdentity(inverseBaseMatrix_);
}

Unit::~Unit() {
    Terminate();
}

// Can run again on a unit that already has its parts: each is created only when its pointer is
// null, while the clocks, the base transform, the draw switch and the fade colours return to their
// starting values every time.
void Unit::Init(const BattleSetup& setup) {
    stage_ = setup.Block.Stage;
    variant_ = setup.Block.Rule.Variant;
    if (texturePool_ == nullptr) texturePool_ = TexturePool::Create();
    if (objects_ == nullptr) objects_ = new ObjectManager();
    if (effects_ == nullptr) effects_ = new EffectManager();
    // The effects only borrow the object manager, so the link has to be cut before the objects are
    // deleted; Terminate does that.
    effects_->SetHolderSource(objects_);
    if (sound_ == nullptr) sound_ = Sound::Create();
    battleFrame_ = roundFrame_ = 0.0f;
    // No round has begun yet; ResetForRound replaces it with the host's number when the flow
    // reaches the next round.
    roundNumber_ = -1;
    std::fill(baseTranslation_, baseTranslation_ + 4, 0.0f);
    std::fill(baseRotation_, baseRotation_ + 4, 0.0f);
    EmMatrixIdentity(baseMatrix_);
    EmMatrixIdentity(inverseBaseMatrix_);
    // The four lowest bits on. Bit 8 lets DrawEffects run, the whole value goes to the objects as
    // their draw mask, and 0 also stops the placeholder of the reduced stage.
    drawSwitch_ = 15;
    if (signalPool_ == nullptr) signalPool_ = SignalPool::Create();
    SetFadeMultColor(0.3f, 0.3f, 0.3f);
    SetFadeAddColor(0.0f, 0.0f, 0.0f);
    if (lensFlare_ == nullptr) lensFlare_ = LensFlare::Create();
    if (scriptHost_ == nullptr) scriptHost_ = ScriptHost::Create();
    // Published last: from here other threads can reach the unit through GetStageUnit, and they
    // must find the pools and hosts in place.
    RunningStageUnit().store(this, std::memory_order_release);
}

// The pack is used where the loader keeps it, not copied, so the archive must outlive its use
// here. A null archive is stored as an empty pack, with size 0.
void Unit::BindResources(const BattleSetup&) {
    size_t size = 0;
    const uint8_t* pack = Loader::GetInstance()->GetArchive(&size, stage_);
    SetStagePack(pack, size);
    if (scriptHost_ != nullptr) scriptHost_->Update();
    if (sound_ != nullptr) sound_->Load(pack, size);
}

bool Unit::IsReady() {
    return Loader::GetInstance()->IsSettled(stage_);
}

// Runs from the destructor as well as on its own. After one full pass every pointer tested here is
// null, so a second call returns at once, and a unit that never saw Init does not touch the loader
// or the running-unit pointer.
void Unit::Terminate() {
    if (texturePool_ == nullptr && lensFlare_ == nullptr && scriptHost_ == nullptr &&
        signalPool_ == nullptr && effects_ == nullptr && sound_ == nullptr)
        return;
    // The build writes into the pool, the flare, the script host and the fade colours on the
    // resource thread: it must be gone first.
    Loader::GetInstance()->EndBuild(stage_);
    Loader::GetInstance()->WaitIdle(stage_);
    SetFadeMultColor(0.3f, 0.3f, 0.3f);
    SetFadeAddColor(0.0f, 0.0f, 0.0f);
    Unit* self = this;
    // Cleared only if it still names this unit: when another unit has been initialised since, that
    // one stays published. The exchange writes the value it found into its first argument on
    // failure, hence the local copy of this.
    RunningStageUnit().compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    if (sound_ != nullptr) sound_->Shutdown();
    delete sound_;
    sound_ = nullptr;
    // The objects go before the effects, so the effects must let go of them first or they would
    // hold a dangling pointer.
    if (effects_ != nullptr) effects_->SetHolderSource(nullptr);
    delete objects_;
    objects_ = nullptr;
    delete stageBase_;
    stageBase_ = nullptr;
    delete scriptHost_;
    scriptHost_ = nullptr;
    delete effects_;
    effects_ = nullptr;
    delete signalPool_;
    signalPool_ = nullptr;
    delete texturePool_;
    texturePool_ = nullptr;
    // The flare is given up through its own Delete instead of a delete expression; the pointer is
    // dropped afterwards either way.
    if (lensFlare_ != nullptr) lensFlare_->Delete();
    lensFlare_ = nullptr;
    // The pack is only forgotten, not freed, and only after the objects that read its files in
    // place are gone.
    pack_ = nullptr;
    packSize_ = 0;
}

bool Unit::IsFullQuality() const {
    return GetStageQuality() == kStageQualityHigh || variant_ == kVariantBonus;
}

// Stores the value only. The matrices, the lights and the lens flare follow at the next
// RecomputeBaseTransform, so translation and rotation can both be set before one recompute.
void Unit::SetBaseTranslation(float x, float y, float z) {
    baseTranslation_[0] = x;
    baseTranslation_[1] = y;
    baseTranslation_[2] = z;
    baseTranslation_[3] = 1.0f;
}

void Unit::SetBaseRotation(float x, float y, float z) {
    baseRotation_[0] = x;
    baseRotation_[1] = y;
    baseRotation_[2] = z;
    baseRotation_[3] = 0.0f;
}

void Unit::SetFadeMultColor(float r, float g, float b) {
    fadeMultColor_[0] = r;
    fadeMultColor_[1] = g;
    fadeMultColor_[2] = b;
    fadeMultColor_[3] = 0.0f;
}

void Unit::SetFadeAddColor(float r, float g, float b) {
    fadeAddColor_[0] = r;
    fadeAddColor_[1] = g;
    fadeAddColor_[2] = b;
    fadeAddColor_[3] = 0.0f;
}

// Rebuilds the base matrix and its inverse together, then hands the result to what depends on it.
// Because the turn comes after the move, the stage's own origin swings round too: a translation of
// (10, 0, 0) with half a turn about y puts it at (-10, 0, 0). Row 3 of the matrix holds that
// turned position, which CollisionJob passes on.
void Unit::RecomputeBaseTransform() {
    // T x R: a point is moved first, then turned about the origin.
    Eva::EmMatrix translation;
    EmMatrixIdentity(translation);
    translation.m[3][0] = baseTranslation_[0];
    translation.m[3][1] = baseTranslation_[1];
    translation.m[3][2] = baseTranslation_[2];
    Eva::EmMatrix rotation;
    EmMatrixRotationXYZ(rotation, baseRotation_[0], baseRotation_[1], baseRotation_[2]);
    Eva::EmMatrixMultiply(baseMatrix_, translation, rotation);
    EmMatrixInverse(inverseBaseMatrix_, baseMatrix_);
    SyncObjectBase();
    if (Light::Unit* lights = Light::GetLightUnit()) lights->SetStageMatrix(baseMatrix_);
    if (lensFlare_ != nullptr) {
        // The stored flare position is relative to the stage. Its fourth component is 1 so that
        // the base matrix's translation applies to it as well as the rotation.
        const Eva::EmVector4 source = EmVector4Transform(
            {lensFlarePosition_[0], lensFlarePosition_[1], lensFlarePosition_[2], 1.0f},
            baseMatrix_);
        const float world[4] = {source.x, source.y, source.z, source.w};
        lensFlare_->SetWorldPosition(world);
    }
}

// The transform is computed before the tasks exist, so the first update and draw already have
// valid matrices. The tasks hold a pointer to this unit and Terminate does not remove them:
// UnregisterTasks must come before the unit is destroyed.
void Unit::RegisterTasks() {
    RecomputeBaseTransform();
    ISystem* system = ISystem::GetInstance();
    // A missing system, a missing list or a null handle skips just that task without an error, and
    // registration carries on with the rest.
    const auto add = [this, system](int32_t listIndex, uint32_t priority, uint32_t flags,
                                    void (Unit::*body)(Eva::EmTaskHandle*)) {
        Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(listIndex) : nullptr;
        if (list == nullptr) return;
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, priority, kStageTaskGroup, flags);
        if (handle.IsNull()) return;
        handle.SetName("STAGE MAIN");
        handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, body));
    };
    add(0, kStageUpdatePriority, kStageUpdateFlags, &Unit::Update);
    add(1, kStageRenderPriority, kStageRenderFlags, &Unit::Render);
    InstallStagePassHooks();
    ResetForBattle();
}

// The counterpart of RegisterTasks: the pass hooks go first, then the stage's group is killed in
// list 0 (update) and list 1 (render).
void Unit::UnregisterTasks() {
    RemoveStagePassHooks();
    ISystem* system = ISystem::GetInstance();
    for (int32_t i = 0; i < 2; ++i)
        if (Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(i) : nullptr)
            list->KillTasks(kStageTaskGroup, kStageKillFlags, 0);
}

void Unit::ObjectJob(Job*) {
    // The props update in their own jobs of this group, queued by the object manager.
    // A base object a script hung on a prop updates with that prop instead.
    if (stageBase_ != nullptr && objects_ != nullptr && stageBase_->GetParent() == nullptr)
        stageBase_->Update(objects_->GetFrame());
}

void Unit::EffectJob(Job*) {
    // Alone in its group: the effect manager restores the scene's world matrix before it ends.
    if (effects_ != nullptr) effects_->Update(jobFrameStep_, baseMatrix_);
}

void Unit::CollisionJob(Job*) {
    // Alone in its group: the quads follow the stage, and last frame's hit marks go.
    const float origin[3] = {baseMatrix_.m[3][0], baseMatrix_.m[3][1], baseMatrix_.m[3][2]};
    // The hit marks age by the same step as the effects, since both jobs read the value Update
    // stored before the jobs began.
    collisions_.Update(origin, jobFrameStep_, this);
    // After the collisions, the frame's signals have been read by everyone.
    if (signalPool_ != nullptr) signalPool_->Clear();
}

// Runs one frame of stage logic: the scripts on this thread, then objects, effects and collisions
// in that order. Each body relies on the group before it being finished, so the order must hold
// even when the job system is not started or is short of records.
void Unit::RunJobs() {
    struct StageJob {
        int32_t group;
        void (Unit::*body)(Job*);
    };
    static constexpr StageJob kJobs[] = {
        {kStageJobGroupObjects, &Unit::ObjectJob},
        {kStageJobGroupEffects, &Unit::EffectJob},
        {kStageJobGroupCollisions, &Unit::CollisionJob},
    };
    JobManager* jobs = JobManager::GetInstance();
    const bool started = jobs->IsStarted();
    // The three records are taken before the object manager queues the props, so the props' jobs
    // cannot use up the ones the stage needs.
    Job* records[3] = {};
    bool allRecords = true;
    for (Job*& record : records) {
        record = started ? jobs->PopJob() : nullptr;
        allRecords = allRecords && record != nullptr;
    }
    // The scripts run on this thread before any job: they see last frame's objects and a whole
    // signal pool.
    if (scriptHost_ != nullptr) scriptHost_->Update();
    PrepareObjectFrame();
    if (objects_ != nullptr) objects_->QueueUpdateJobs(started ? jobs : nullptr);
    const auto queue = [this, jobs](Job* job, int32_t i) {
        // The functor is a member of this unit and is used again every frame, so the job is told
        // not to own it; otherwise it would be freed along with the record.
        job->functor = &jobFunctors_[i];
        job->ownsFunctor = false;
        job->group = kJobs[i].group;
        jobs->AddJob(job, 0);
    };
    if (allRecords) {
        for (int32_t i = 0; i < 3; ++i) queue(records[i], i);
        jobs->Execute();
        return;
    }
    // A job the pool had no record for runs here in its group's turn: the groups before it
    // have finished, the groups after it wait for it.
    for (int32_t i = 0; i < 3; ++i) {
        // With records for objects and collisions but none for effects, for example, the object
        // job is queued and executed, EffectJob runs on this thread, and then the collision job is
        // queued and executed. With the job system not started, all three run here one after the
        // other.
        if (records[i] != nullptr) {
            queue(records[i], i);
            jobs->Execute();
        } else {
            // The job only fills the parameter: none of the three bodies looks at it.
            Job here;
            jobFunctors_[i].Run(&here);
        }
    }
}

// One frame of the stage. The step is fixed first, the coli hits are found before the scripts ask
// for them, and the clocks move on last, so scripts, jobs and sound all see the clock as it stood
// when the frame began: 0 in the first frame.
void Unit::Update(Eva::EmTaskHandle*) {
    // The battle's step: effects, re-arm timers, clocks and sound stand still through a time
    // stop and slow down with the world.
    const float step = BattleStep();
    // The jobs read it; it changes only here, between the groups.
    jobFrameStep_ = step;
    // Coli objects meet each other before the scripts read the frame's hits.
    collisions_.HitColiWithColi();
    // The quality only changes the drawing: the logic runs in full at every quality.
    RunJobs();
    if (sound_ != nullptr) sound_->Update(MakeSoundFrame());
    // Counts updates, not time. Three updates at a step of 0.5 give 3 here but add 1.5 to the
    // battle and round clocks, and during a time stop this still grows while the clocks stand.
    ++frameCount_;
    battleFrame_ += step;
    roundFrame_ += step;
    // The floor hit describes one frame; the collisions' hit marks go with the next quad update.
    floorHit_.store(0, std::memory_order_relaxed);
}

// Restarts the round clock and the frame count; the battle clock runs on across rounds.
void Unit::ResetForRound() {
    if (effects_ != nullptr) effects_->KillRoundEffects();
    roundFrame_ = 0.0f;
    roundNumber_ = GetBattleHost()->GetRoundNumber();
    frameCount_ = 0;
}

// Reached both from RegisterTasks and from a restart of the flow. The round number stays at -1
// until the next-round state arrives, and the looped sounds start again after everything has been
// shut down.
void Unit::ResetForBattle() {
    battleFrame_ = 0.0f;
    roundNumber_ = -1;
    frameCount_ = 0;
    if (sound_ != nullptr) {
        sound_->Shutdown();
        sound_->RestartLooped();
    }
    stageCleared_ = 0;
    clearKind_ = 0;
    userEvents_ = 0;
}

int32_t Unit::GetSoundCueSheet() const {
    return sound_ != nullptr ? sound_->GetCommonSheet() : -1;
}

// Both outputs are written only when a current camera exists; on false they keep what the caller
// put in them.
bool Unit::GetCameraPoints(Eva::EmVector4* eye, Eva::EmVector4* target) const {
    ISystem* system = ISystem::GetInstance();
    const auto* cameras =
        system != nullptr ? CachedCast<const Camera::IUnit>(system->GetUnit(kUnitCamera)) : nullptr;
    const Eva::EmCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera == nullptr) return false;
    *eye = camera->GetEye();
    *target = camera->GetTarget();
    return true;
}

// Without a system, time runs at full speed. A time stop gives 0, which freezes whatever advances
// by the step.
float Unit::BattleStep() {
    const ISystem* system = ISystem::GetInstance();
    return system != nullptr ? system->GetSideTimeScaleFloat(-1) : 1.0f;
}

SoundFrame Unit::GetSoundFrameForTesting() const {
    return MakeSoundFrame();
}

// Flow and step are filled in only during a battle and otherwise keep the frame's defaults. The
// battle clock is passed as it is before this update adds its step.
SoundFrame Unit::MakeSoundFrame() const {
    SoundFrame frame;
    ISystem* system = ISystem::GetInstance();
    frame.battle = system != nullptr && system->GetSetup() != nullptr;
    if (frame.battle) {
        frame.flow = system->GetFlowState();
        frame.step = BattleStep();
    }
    const IBattleHost* host = GetBattleHost();
    frame.finishFlags = host->GetRoundFlags();
    frame.knockOut = host->GetFinishKind();
    frame.winner = host->GetRoundWinner();
    frame.result = host->GetResultValue();
    frame.stage = stage_;
    frame.battleFrame = battleFrame_;
    frame.camera = GetCameraPoints(&frame.eye, &frame.target);
    // The frame points back at this unit, so it is meant for use within the current update and
    // must not outlive the unit.
    frame.props = this;
    return frame;
}

void Unit::Receive(const Message& message) {
    switch (message.GetKind()) {
        case kMessageFlow: {
            const int32_t state = static_cast<const FlowMessage&>(message).GetState();
            if (state == kFlowNextRound) ResetForRound();
            if (state == kFlowRestart) ResetForBattle();
            break;
        }
        case kMessageTrigger: {
            if (signalPool_ == nullptr) break;
            const auto& trigger = static_cast<const TriggerMessage&>(message);
            // One word carries two 16-bit numbers: the category in the low half and the signal in
            // the high half. 0x00070004 is category 4, signal 7. Each half is cast back to a
            // signed 16-bit value, so negative numbers survive the packing.
            const auto head = static_cast<uint32_t>(trigger.GetWord(0));
            if (static_cast<int16_t>(head & 0xFFFF) != kTriggerCategoryStage) break;
            // Not every trigger message is a script's. For the others the cast gives null and the
            // signal goes out without a source actor.
            const auto* script = dynamic_cast<const Action::ScriptTriggerMessage*>(&message);
            const Battle::Actor* source = script != nullptr ? script->GetSource() : nullptr;
            signalPool_->Emit(static_cast<int16_t>(head >> 16), trigger.GetWord(1), source);
            break;
        }
        case kMessageChara: {
            const auto& chara = static_cast<const CharaMessage&>(message);
            if (chara.GetType() == kCharaMessageHit && signalPool_ != nullptr)
                signalPool_->Emit(kSignalDamage, chara.GetPlayer(), nullptr);
            break;
        }
        default:
            break;
    }
}

// Eight areas at most; any further one is dropped without notice.
void Unit::AddArea(int32_t id, float min, float max) {
    if (areaCount_ >= 8) return;
    areas_[areaCount_++] = {min, max, id};
}

// Both ends belong to the area and the first one added wins. With 0 to 5 as area 1 and 5 to 10 as
// area 2, x = 5 gives 1. A position outside all of them gives 0, so an area given id 0 could not
// be told from none.
int32_t Unit::GetAreaId(float x) const {
    for (int32_t i = 0; i < areaCount_; ++i)
        if (x >= areas_[i].min && x <= areas_[i].max) return areas_[i].id;
    return 0;
}

void Unit::SendStageClear(bool complete) {
    stageCleared_ = 1;
    clearKind_ = complete ? kClearComplete : kClearPartial;
}

void Unit::SetUserEvent(int32_t bit, bool on) {
    // Bits outside 0 to 31 are ignored: shifting a 32-bit value by such an amount is undefined.
    if (bit < 0 || bit > 31) return;
    if (on)
        userEvents_ |= 1u << bit;
    else
        userEvents_ &= ~(1u << bit);
}

bool Unit::CheckUserEvent(int32_t bit) const {
    // The range is tested first, so the shift never sees a bad amount. With bits 0 and 2 set, the
    // value is 5, and asking for bit 2 gives 5 >> 2 = 1, which is true.
    return bit >= 0 && bit <= 31 && (userEvents_ >> bit & 1u) != 0;
}

// Draws the main scene's stage between a set-up and a matching restore: samplers, shadow
// projection, colour mask, fade and fog are changed for the stage and put back at the end. At
// reduced quality only the placeholder is drawn, and the fog members keep their last values.
void Unit::Render(Eva::EmTaskHandle*) {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    if (!IsFullQuality()) {
        if (drawSwitch_ != 0 && state->CanRecord()) DrawReduced();
        return;
    }
    const bool recording = state->CanRecord();
    const Eva::EmSortKeyParts saved = state->GetSortKeyParts();
    if (recording) {
        BindStageSamplers(state);
        LoadBackgroundShadowProjection(view);
        state->SetColorWriteMaskAt(kColorWriteRgb, 0);
        EnableDepthFade(view->GetShaderGlobals());
    }
    // Called even when nothing is recorded, because it also refreshes the fog members; it makes
    // its own recording test before it touches the device.
    LoadFog();
    if (!recording) return;
    RenderParam::ApplyHemiLight(1, nullptr);
    DrawMainObjects();
    DrawEffects(view);
    RenderParam::ApplyHemiLight(0, nullptr);
    view->GetShaderGlobals()->SetFadeColor(0, nullptr, nullptr, nullptr, 1);
    view->GetShaderGlobals()->SetFadeRange(0, nullptr, nullptr, 1);
    // The frustum set up with the shadow projection serves the stage's props only; without this,
    // later drawing in the view could still be culled against it.
    view->viewFlags &= ~Eva::kEmViewFrustumValid;
    // The restoring commands get a later sub-group than the objects' 2, so they are sorted behind
    // the draws that still need the stage's state.
    state->SetSortSubGroup(kEndSubGroup);
    state->ApplySortKey();
    state->SetColorWriteMask(kColorWriteAll);
    view->GetShaderGlobals()->SetFog(0, nullptr, nullptr, nullptr, nullptr, 1);
    state->SetSortKey(Eva::EmPackSortKey(saved));
    state->ApplySortKey();
}

void Unit::LoadBackgroundShadowProjection(Eva::EmRenderView* view) {
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    Eva::EmMatrix lightView, lightProjection;
    // Identity first, so both matrices have defined contents even if the light query writes
    // nothing.
    lightView.SetIdentity();
    lightProjection.SetIdentity();
    RenderParam::GetShadowMapMatrices(kBackgroundShadowBlock, &lightView, &lightProjection);
    // Clip space to texture space of the 512-texel background shadow map, sampled at texel
    // centres: y flips, and half a texel is added to the half.
    Eva::EmMatrix bias;
    bias.SetIdentity();
    // In numbers: clip x = -1 becomes -0.5 + 0.5 + 0.5/512, about 0.00098, the centre of the first
    // texel. Clip y = +1, the top, lands on that same value through the negative scale.
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[3][0] = kShadowTexelCentre;
    bias.m[3][1] = kShadowTexelCentre;
    globals->SetLightCamera(kShadowMapCamera, &lightView, &lightProjection, &bias);
    // The props leave out what lies wholly outside the camera's frustum.
    Eva::EmSetViewCulling(view, globals->view, globals->projection);
}

void Unit::EnableDepthFade(Eva::EmShaderGlobals* globals) {
    // The stage glare block's scale, intensity and colour; the colour never below 0, opaque.
    const RenderPass::GlareParams glare = RenderPass::GetStageGlareParams();
    const float intensity = glare.values[2];
    const float scale = glare.values[1];
    const Eva::EmVector4 color{std::max(glare.values[5], 0.0f), std::max(glare.values[6], 0.0f),
                               std::max(glare.values[7], 0.0f), 1.0f};
    globals->SetFadeColor(1, &intensity, &color, &scale, 1);
    float fadeNear = 0.0f;
    float fadeFar = 0.0f;
    RenderPass::GetDepthOfFieldRange(&fadeNear, &fadeFar);
    globals->SetFadeRange(1, &fadeNear, &fadeFar, 1);
}

// Two sort keys are pushed: the outer saves the caller's, the inner saves the effects' own while
// the restoring states are recorded in the last sub-group. Both must be popped before leaving, so
// no early return may be put between them.
void Unit::DrawEffects(Eva::EmRenderView* view) {
    if (effects_ == nullptr || (drawSwitch_ & kDrawSwitchEffects) == 0) return;
    Eva::EmRenderState* state = view->GetRenderState();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    state->PushSortKey();
    state->SetSortGroup(kEffectSortGroup);
    state->ApplySortKey();
    // Both render targets lose alpha writes for the effects and get them back below.
    state->SetColorWriteMaskAt(kColorWriteRgb, 0);
    state->SetColorWriteMaskAt(kColorWriteRgb, 1);
    globals->CommitFade(0);
    effects_->Draw(view, baseMatrix_);
    state->PushSortKey();
    state->SetSortSubGroup(kEndSubGroup);
    state->ApplySortKey();
    globals->CommitFade(0);
    state->SetColorWriteMaskAt(kColorWriteAll, 0);
    state->SetColorWriteMaskAt(kColorWriteAll, 1);
    state->SetCullMode(kCullCounterClockwise);
    state->SetDepthState(1, 1);
    state->PopSortKey();
    state->PopSortKey();
    state->ApplySortKey();
}

// Leaves sort group 12 in the key, so the drawing that follows in Render starts from it; Render
// restores the caller's key from its saved copy.
void Unit::BindStageSamplers(Eva::EmRenderState* state) const {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    state->SetSortGroup(0);
    state->ApplySortKey();
    if (Eva::EmTexture* cube = RenderParam::GetCubeMap()) {
        cube->Bind(view, kCubeSampler);
        state->SetSamplerFilter(kCubeSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                                Eva::kEmFilterLinear, 0);
        state->SetSamplerAddressUVW(kCubeSampler, Eva::kEmAddressClamp, Eva::kEmAddressClamp,
                                    Eva::kEmAddressClamp);
    }
    state->SetSortGroup(12);
    state->ApplySortKey();
    Eva::EmTextureManager* textures = Eva::EmTextureManager::GetInstance();
    const auto bind = [&](uint32_t sampler, int32_t canvas, uint32_t address) {
        const uint32_t handle = RenderPass::GetCanvasTexture(canvas);
        // With no canvas texture the sampler keeps whatever was bound to it, but its filter and
        // addressing are still set.
        if (handle != Eva::kEmInvalidHandle) textures->Bind(view, sampler, handle);
        state->SetSamplerFilter(sampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                                Eva::kEmFilterLinear, 0);
        state->SetSamplerAddress(sampler, address, address);
    };
    bind(kReflectSampler, kCanvasReflect, kAddressMirror);
    bind(kReflectGlareSampler, kCanvasReflectGlare, kAddressMirror);
    if (stage_ == kBorderedStageA || stage_ == kBorderedStageB) {
        bind(kBgProjSampler, kCanvasBgProj, kAddressBorder);
        // Outside the shadow map these two stages read a border of all zeros, where the clamped
        // stages go on reading the edge texel.
        state->SetSamplerBorderColor(kBgProjSampler, 0);
    } else {
        bind(kBgProjSampler, kCanvasBgProj, Eva::kEmAddressClamp);
    }
}

// The general way to draw the objects for one kind of pass, with its own quality and recording
// tests. The props are drawn under the caller's sort key. The base object moves to sub-group 2 for
// kinds 0, 2 and 3, and for other kinds it too keeps the caller's key.
void Unit::DrawObjects(int32_t kind, uint32_t drawFlags, uint32_t layerMask) {
    if (!IsFullQuality()) return;
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    if (!state->CanRecord()) return;
    if (objects_ != nullptr) {
        objects_->GetFrame().drawMask = static_cast<uint32_t>(drawSwitch_);
        objects_->DrawAll(kind, drawFlags, layerMask);
    }
    const bool sorted = kind == 0 || kind == 2 || kind == 3;
    const Eva::EmSortKeyParts saved = state->GetSortKeyParts();
    if (sorted) {
        state->SetSortSubGroup(kObjectSubGroup);
        state->ApplySortKey();
    }
    if (stageBase_ != nullptr) stageBase_->Draw(kind, drawFlags, layerMask);
    if (sorted) {
        state->SetSortKey(Eva::EmPackSortKey(saved));
        state->ApplySortKey();
    }
}

void Unit::DrawMainObjects() {
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    if (!state->CanRecord()) return;
    // Opaque props first; the base object and the translucent props sort under sub-group 2.
    if (objects_ != nullptr) objects_->GetFrame().drawMask = static_cast<uint32_t>(drawSwitch_);
    // The props are visited twice, with flags that differ in one bit: 0x10 picks the opaque ones
    // here, 0x20 the translucent ones below. The base object draws all its parts in one call
    // between them.
    if (objects_ != nullptr) objects_->DrawAll(0, kDrawOpaque, kAllLayers);
    const Eva::EmSortKeyParts saved = state->GetSortKeyParts();
    state->SetSortSubGroup(kObjectSubGroup);
    state->ApplySortKey();
    if (stageBase_ != nullptr) stageBase_->Draw(0, kDrawEverything, kAllLayers);
    if (objects_ != nullptr) objects_->DrawAll(0, kDrawTranslucent, kAllLayers);
    state->SetSortKey(Eva::EmPackSortKey(saved));
    state->ApplySortKey();
}

void Unit::DrawReduced() {
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    state->SetDepthState(1, 0);
    state->SetColorWriteMaskAt(kColorWriteRgb, 0);
    // Only colour goes to the first target, and the second is masked off entirely so the
    // placeholder leaves nothing in it. Both masks are opened again at the end.
    state->SetColorWriteMaskAt(0, 1);
    Afx::SetDebugCommandBuffer(state->GetWriter());
    const Afx::Vec3 centre{0.0f, 5.0f, 0.0f};
    Afx::DebugDrawBox(centre, 20.0f, 10.0f, 20.0f, kPlaceholderColor);
    Afx::DebugDrawBox(centre, 20.0f, 10.0f, 2.0f, kPlaceholderColor);
    Afx::DebugDrawBox(centre, 2.0f, 10.0f, 20.0f, kPlaceholderColor);
    // Whoever records immediate drawing next sets its own buffer.
    Afx::SetDebugCommandBuffer(nullptr);
    state->SetDepthState(1, 1);
    state->SetColorWriteMaskAt(kColorWriteAll, 0);
    state->SetColorWriteMaskAt(kColorWriteAll, 1);
}

namespace {

// The fog the stage starts from, overwritten by the render parameters' current one.
RenderParam::Fog CurrentFog() {
    RenderParam::Fog fog = {
        {0.7f, 0.6f, 0.5f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}, 0, 0, 10.0f, 200.0f};
    RenderParam::GetFog(&fog);
    return fog;
}

void LoadFogInto(Eva::EmShaderGlobals* globals, const RenderParam::Fog& fog) {
    const Eva::EmVector4 a{fog.ColorA[0], fog.ColorA[1], fog.ColorA[2], fog.ColorA[3]};
    const Eva::EmVector4 b{fog.ColorB[0], fog.ColorB[1], fog.ColorB[2], fog.ColorB[3]};
    globals->SetFog(fog.Enable != 0 ? 1u : 0u, &fog.Near, &fog.Far, &a, &b, 1);
}

}  // namespace

// Loads the current fog as it is, without the slow-motion blend that LoadFog adds. Null globals
// are ignored.
void Unit::ApplyFog(Eva::EmShaderGlobals* globals) const {
    if (globals != nullptr) LoadFogInto(globals, CurrentFog());
}

// Works out the frame's fog in one of three ways: taken over by an effect, blended towards the
// fade colours by the slow-motion weight, or unchanged. The effect comes first, so slow motion has
// no say while it lasts.
void Unit::LoadFog() {
    RenderParam::Fog fog = CurrentFog();
    float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float w = slowMotionFade_;
    if (fog.Reserved != 0) {
        // A visual effect has taken the fog over.
        for (int i = 0; i < 4; ++i) {
            // Alpha is the strength, and at 0 the pair is neutral: multiply by 1, add 0. A colour
            // of 0.4 at alpha 0.5 gives 1 - 0.6 * 0.5 = 0.7, and an added colour of 0.2 at alpha
            // 0.5 gives 0.1.
            multiply[i] = 1.0f + (fog.ColorA[i] - 1.0f) * fog.ColorA[3];
            add[i] = fog.ColorB[i] * fog.ColorB[3];
        }
    } else if (w > 0.0f) {
        if (fog.Enable == 0) {
            // Fog that was off is switched on from neutral colours, so the blend starts from an
            // unchanged picture and not from the colours stored in the disabled fog.
            fog.Enable = 1;
            std::fill(fog.ColorA, fog.ColorA + 4, 1.0f);
            std::fill(fog.ColorB, fog.ColorB + 4, 0.0f);
        }
        for (int i = 0; i < 4; ++i) {
            // At weight 0.5 with a fade colour of 0.3, a fog colour of 0.7 moves to 0.5 and the
            // multiplier becomes 1 - 0.7 * 0.5 = 0.65.
            fog.ColorA[i] += (fadeMultColor_[i] - fog.ColorA[i]) * w;
            fog.ColorB[i] += (fadeAddColor_[i] - fog.ColorB[i]) * w;
            multiply[i] = 1.0f + (fadeMultColor_[i] - 1.0f) * w;
        }
        // The range closes in on the camera as the weight grows. From 10 and 200, a weight of 0.5
        // gives 5 and 100.005, and a weight of 1 gives 0 and 0.01.
        fog.Near = fog.Near * (1.0f - w);
        fog.Far = (fog.Far - 0.01f) * (1.0f - w) + 0.01f;
        // Keeps a positive distance between the two when the fog came in reversed: 50 and 20 at
        // weight 0.5 become 25 and 10.005, so the far end is moved to 25.01.
        if (fog.Near >= fog.Far) fog.Far = fog.Near + 0.01f;
    }
    // Multiply fills the first four floats and add the last four, matching the two consecutive
    // shader constants, 54 and 55, loaded below. The members are written before the recording
    // test, so they are current either way.
    std::copy(multiply, multiply + 4, fogConstants_);
    std::copy(add, add + 4, fogConstants_ + 4);
    fogRange_[0] = fog.Near;
    fogRange_[1] = fog.Far;
    fogEnabled_ = fog.Enable;
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    if (!state->CanRecord()) return;
    LoadFogInto(Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetShaderGlobals(), fog);
    state->GetWriter()->SetPixelShaderConstantF(kFogMultiplyConstant, fogConstants_, 2);
}

void Unit::SetStagePack(const uint8_t* data, size_t size, bool fresh) {
    // Props use their pack's files in place: another pack ends the props made from this one.
    if (data != nullptr && pack_ != nullptr && (fresh || data != pack_)) ReleaseObjects();
    pack_ = data;
    packSize_ = data != nullptr ? size : 0;
}

// Relative to the stage and only stored here: the flare itself moves at the next
// RecomputeBaseTransform.
void Unit::SetLensFlarePosition(const float position[4]) {
    std::copy(position, position + 4, lensFlarePosition_);
}

}  // namespace Stage
}  // namespace Prelk::Game::Battle
