// Battle system life cycle: start-up, loading, units, rounds, the system tasks, stop and
// tear-down.
#include "battle/system/battle_system.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "battle/base/battle_hooks.h"
#include "battle/base/job_manager.h"
#include "battle/base/message_hub.h"
#include "battle/base/unit.h"
#include "battle/com/com_unit.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/pause/pause_unit.h"
#include "battle/input/command_unit.h"
#include "battle/input/network_unit.h"
#include "battle/input/replay_system.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/view/camera_unit.h"
#include "battle/view/light_unit.h"
#include "battle/view/render_param.h"
#include "battle/view/world_step.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/sound/sound_unit.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_unit.h"
#include "engine/em_heap.h"
#include "engine/em_task.h"
#include "input/pad_system.h"
#include "platform/afx_device.h"
#include "platform/graphics_profile.h"
#include "render/assets/hatching_texture.h"
#include "render/core/em_render_system.h"
#include "render/core/em_view_culling.h"
#include "render/passes/render_pass.h"
#include "render/passes/render_pass_list.h"
#include "render/passes/render_services.h"
#include "ui/navigation.h"
#include "ui/sprite/sprite_callbacks_sounds.h"

namespace Prelk {

// Runs a battle from loading to tear-down through one process-wide System object. Load is polled
// until the units exist, their data is bound and they report ready; Start then queues a start
// task, and BeginRound, called from that task, sets up the round and, on the first start, the
// per-frame tasks. List 0 steps the flow, world, pause and fade through Update, and list 1 draws
// through Render. Stop takes the tasks and passes down but keeps the units; Teardown destroys them
// and resets the object to idle. SaveState and RestoreState put a training fight back without
// touching the round clock or the generator.
uint8_t SceneFramingFlag = 0;

namespace Game::Battle {

namespace {

// Task priorities of the two battle lists.
constexpr uint32_t kPriorityStart = 0x1200000;
constexpr uint32_t kPriorityMain = 0x1300000;
constexpr uint32_t kPriorityTransition = 0xFF00000;
constexpr uint32_t kPriorityPreDraw = 0x1000000;
constexpr uint32_t kPriorityPostDraw = 0xF000000;
// The pass tasks' masks in the render list, and the word the passes ignore.
constexpr uint32_t kPassTaskMask = 0x2000;
constexpr uint32_t kPassTaskGroup = 0x100;
constexpr uint32_t kPassTaskExtra = 0x0D000000;
constexpr int32_t kJobCapacity = 512;
constexpr int32_t kJobWorkBytes = 32;
constexpr int32_t kRestartFadeFrames = 15;
constexpr int32_t kVideoRecorderCapturing = 4;
// The vertex-shader register that carries the battle clock.
constexpr uint32_t kBattleClockConstant = 58;

IUnit* CreateChara() {
    return Chara::CreateUnit();
}

// An entry's position is the unit's index: CreateUnits stores the result of entry i in units_[i],
// and lookups such as GetUnit(kUnitChara) read that slot. A reordered entry would put a unit in
// another one's slot, where the casts by type fail and give null.
constexpr System::UnitCreator kBuiltInCreators[kUnitCount] = {
    &CreateChara,           &Stage::Unit::Create,   &Vfx::Unit::Create,   &Hud::Unit::Create,
    &Camera::Unit::Create,  &Light::Unit::Create,   &Sound::Unit::Create, &Effect::Unit::Create,
    &Command::Unit::Create, &Network::Unit::Create, &Com::Unit::Create,   &Pause::Unit::Create,
};

// A changeable copy of the built-in table, so that SetUnitCreator can swap one unit and later put
// the original back. It is read when CreateUnits runs, so a swap made during a battle does not
// touch the units already there.
System::UnitCreator unitCreators[kUnitCount] = {
    kBuiltInCreators[0], kBuiltInCreators[1], kBuiltInCreators[2],  kBuiltInCreators[3],
    kBuiltInCreators[4], kBuiltInCreators[5], kBuiltInCreators[6],  kBuiltInCreators[7],
    kBuiltInCreators[8], kBuiltInCreators[9], kBuiltInCreators[10], kBuiltInCreators[11],
};

// The battle render pass by RuleParam9.
// The battle's passes with one scene-scale word: the render-scale option's, else the
// presentation mode's (only four of its words choose a canvas scale).
uint32_t BattlePassFlags(int32_t presentationMode) {
    // The render-scale switch wins over the presentation mode: when it or the hook asks for the
    // alternative pass, the mode is not looked at.
    if (HookUseAlternativeRenderPass() || GraphicsProfile::GetInstance().GetRenderScaleSwitch() != 0)
        return 0x40000000u | RenderPass::kBattlePassFlags;
    static constexpr uint32_t kPassSets[8] = {0x80000000u, 0x40000000u, 0x08000000u, 0x10000000u,
                                              0x20000000u, 0x00200000u, 0x00400000u, 0x00800000u};
    // The cast turns a negative mode into a huge number, so one comparison covers both ends: -1
    // and 8 both give 0, which leaves the plain battle pass flags.
    const uint32_t set =
        static_cast<uint32_t>(presentationMode) < 8u ? kPassSets[presentationMode] : 0u;
    return set | RenderPass::kBattlePassFlags;
}

// Sprite layouts' battle sound keys play through the running battle's sound unit.
void PlaySpriteBattleSe(int32_t cue) {
    System::GetInstance()->PlaySystemSound(cue);
}

// What the button guides of the battle's menus (pause, results) ask of the running battle: a
// bar rebuilds when the fight starts or stops, except in the battles of rule kind 5.
bool IsBattleFlowState2() {
    return System::GetInstance()->GetFlowState() == kFlowFight;
}
int32_t GetBattleRuleKind() {
    return System::GetInstance()->GetBattleKind();
}
// Start hands this pair to the menus; Stop and Teardown replace it with an empty one, so the
// guides do not go on asking about a battle that is over.
constexpr GameEvents::NavigationBattleHook kNavigationHook{&IsBattleFlowState2,
                                                           &GetBattleRuleKind};

}  // namespace

// The object is built on the first call, and its constructor runs FullReset. Code reached from
// that reset must not call GetInstance, because re-entering the initialisation of a local static
// is undefined behaviour.
System* System::GetInstance() {
    static System instance;
    return &instance;
}

namespace {
int32_t jobWorkers = kJobWorkerCount;
}  // namespace

// A negative count brings the default back, while 0 is kept as a real count. The value is read
// when CreateUnits starts the job manager, so it must be set before the load begins.
void System::SetJobWorkerCount(int32_t count) {
    jobWorkers = count < 0 ? kJobWorkerCount : count;
}

// A null creator puts the built-in one back, so a caller can undo its swap without having kept the
// old pointer. An index out of range is ignored.
void System::SetUnitCreator(int32_t index, UnitCreator creator) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kUnitCount)) return;
    unitCreators[index] = creator != nullptr ? creator : kBuiltInCreators[index];
}

System::System() {
    FullReset();
}

System::~System() {
    mementos_.Release();
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

int32_t System::Initialize() {
    // The steps stop at the first error and hand its code to the caller, with initialized_ left as
    // it was. The resident data is requested after both fallible steps have passed.
    if (const int32_t error = LoaderTraverser::GetInstance()->Initialize(); error != 0)
        return error;
    ResourceManager::GetInstance()->Initialize();
    if (const int32_t error = ReplaySystem::GetInstance()->Init(); error != 0) return error;
    FullReset();
    LoaderTraverser::GetInstance()->LoadResident();
    RenderParam::Reset();
    initialized_ = true;
    // The hatching texture's result is kept by its holder; a missing file only leaves the
    // ink-style shading without its texture.
    if (HatchingTexture* hatching = HatchingTexture::Create()) hatching->Load();
    return 0;
}

void System::Shutdown() {
    // The battle goes first, because tearing it down still uses the replay system and the units
    // may still hold loaded resources. When no battle is up, Teardown returns at once.
    Teardown();
    HatchingTexture::Destroy();
    LoaderTraverser* loaders = LoaderTraverser::GetInstance();
    loaders->UnloadResident();
    loaders->Finalize();
    ReplaySystem::GetInstance()->Shutdown();
    ResourceManager::GetInstance()->Finalize();
    initialized_ = false;
}

// ---------------------------------------------------------------------------------------------
// Resets

void System::FullReset() {
    // This reset forgets pointers and frees nothing, so the units, lists, hub, game manager and
    // mode rule must already be gone; Teardown sees to that before calling it. The watcher and the
    // last report of failed files are not assigned here and carry over to the next battle.
    random_.SetSeed(0);
    for (IUnit*& unit : units_) unit = nullptr;
    // Runs after the slots are nulled, so the cached fighter unit pointer becomes null with them.
    NextUnitsGeneration();
    lists_[0] = lists_[1] = nullptr;
    hub_ = nullptr;
    gameManager_ = nullptr;
    request_ = nullptr;
    requested_ = MakeDefaultBattleSetup();
    working_ = requested_;
    roundRecord_ = RoundRecord{};
    playerCount_ = 0;
    speedFactor_ = kFixedOne;
    state_ = kSystemIdle;
    unitPhase_ = 0;
    result_ = GameManager::MakeEmptyResult();
    mainSide_ = otherSide_ = -1;
    // Five permission bits, all granted: CanPause tests one bit for each of five flow states.
    pausePermissions_ = 0x1F;
    modeRule_ = nullptr;
    loadError_ = LoadError{};
    overlayExists_ = overlayRunning_ = false;
    overlayLevel_ = overlayStep_ = 0;
    renderPasses_ = false;
    lastHalted_ = false;
    ResetCommon();
}

// The reset between rounds. It leaves the units, lists, game manager, random generator, player
// count and result record in place, which is what sets it apart from FullReset.
void System::PartialReset() {
    ResetCommon();
}

void System::ResetCommon() {
    std::memset(focus_, 0, sizeof(focus_));
    focus_[2][3] = 1.0f;  // cameraAnchor (0, 0, 0, 1)
    turnOffset_ = 0;
    finishFactor_ = kFixedOne;
    for (int32_t side = 0; side < kSideCount; ++side) {
        slowRatio_[side] = kFixedOne;
        relativeScale_[side] = kFixedOne;
    }
    worldScale_ = kFixedOne;
    slowSides_ = 0;
    slowStep_ = 0;
    slowRamp_ = 0;
    slowMarks_ = 0;
    slowFade_ = 0;
    // The flow goes back to its start here, so BeginRound must run this reset before it enters the
    // round's flow state; the other way round the new state would be wiped.
    flow_.Reset();
    fadeA_ = 1.0f;
    fightersCanAct_ = timerCanRun_ = true;
    resultCode_ = -1;
    EndTimeStop();
    focusTrackerFlags_ = 0;
    oneShotHold_ = 0;
    highlighted_ = 0;
    stopFlags_ = 0;
    displayMask_ = kDisplayMaskDefault;
    soundHandles_[0] = soundHandles_[1] = 0;
    finishEffect_ = false;
    RefreshWorkingSetup();
    // Last: no pause side, no latched shortcut, no held restore.
    pause_.Reset();
}

// ---------------------------------------------------------------------------------------------
// Loading and the units

bool System::PollLoadErrors(const LoadRequestSet& requests) {
    LoaderTraverser* loaders = LoaderTraverser::GetInstance();
    // The first request with an error decides the kind and code that are kept, while the file list
    // gathers the failures of the whole load, whichever request they belong to.
    for (int32_t i = 0; i < requests.count; ++i) {
        const int32_t code = loaders->GetError(requests.requests[i]);
        if (code != 0) {
            loadError_ = LoadError{requests.requests[i].Kind, code, {}};
            // The thread records a failed file just after the file's resource shows its error:
            // once it is idle, every failure of this load has been recorded.
            ResourceManager* resources = ResourceManager::GetInstance();
            resources->WaitIdle();
            for (const ResourceFailure& failure : resources->TakeFailures()) {
                if (!loadError_.files.empty()) loadError_.files += "; ";
                loadError_.files += failure.path + ": " + failure.text;
            }
            // A file that failed stays failed and is not tried (nor reported) again: a later
            // battle that fails on it names it from the last report.
            if (!loadError_.files.empty()) {
                lastFailedFiles_ = loadError_.files;
            } else if (!lastFailedFiles_.empty()) {
                loadError_.files = lastFailedFiles_ + " (reported by an earlier battle)";
            }
            return true;
        }
    }
    return false;
}

// Kind 1 with code 5 and no files gives "the fighter data (error 5): no file reported". A kind
// outside 0 to 3 reads as "unknown" instead of indexing past the table.
std::string DescribeLoadError(const LoadError& error) {
    static constexpr const char* kKinds[] = {"common", "fighter", "stage", "set-up"};
    const bool known = error.kind >= 0 && error.kind < 4;
    std::string line = std::string("the ") + (known ? kKinds[error.kind] : "unknown") +
                       " data (error " + std::to_string(error.code) + ")";
    line += error.files.empty() ? ": no file reported" : ": " + error.files;
    return line;
}

// Meant to be called again and again until it returns true. False covers both "still waiting" and
// "failed", so a caller must also ask IsLoadFailed, or it would poll a broken load for ever.
bool System::Load() {
    if (state_ == kSystemLoaded) return true;
    if (state_ != kSystemSetUp && state_ != kSystemLoading) return false;
    if (IsLoadFailed()) return false;
    LoaderTraverser* loaders = LoaderTraverser::GetInstance();
    const LoadRequestSet requests = MakeLoadPhaseRequests(working_);
    // A failed file never loads: the scene learns of it instead of waiting for ever.
    if (PollLoadErrors(requests)) return false;

    if (state_ == kSystemSetUp) {
        // Nothing is created until all requests can be loaded; until then the state stays at
        // set-up and the next call asks again. Moving to the loading state before CreateUnits
        // makes sure the units are created once.
        for (int32_t i = 0; i < requests.count; ++i)
            if (!loaders->CanLoad(requests.requests[i])) return false;
        state_ = kSystemLoading;
        CreateUnits();
        return false;
    }
    // The phases are separate ifs rather than a switch, so one call can pass through several. If
    // the data has arrived and the units are ready at once, a single call goes from waiting for
    // data through binding to loaded; otherwise it leaves at the phase that still waits and
    // resumes there.
    if (unitPhase_ == kPhaseWaitData) {
        for (int32_t i = 0; i < requests.count; ++i)
            if (!loaders->IsLoaded(requests.requests[i])) return false;
        unitPhase_ = kPhaseBind;
    }
    if (unitPhase_ == kPhaseBind) {
        // The phase moves on right after this loop, so each unit is bound once however long the
        // wait for readiness lasts.
        for (IUnit* unit : units_)
            if (unit != nullptr) unit->BindResources(working_);
        unitPhase_ = kPhaseWaitUnits;
    }
    if (unitPhase_ == kPhaseWaitUnits) {
        for (IUnit* unit : units_)
            if (unit != nullptr && !unit->IsReady()) return false;
        unitPhase_ = kPhaseDone;
    }
    if (unitPhase_ == kPhaseDone) {
        state_ = kSystemLoaded;
        return true;
    }
    return false;
}

void System::CreateUnits() {
    Eva::EmTaskManager& tasks = Eva::EmTaskManager::GetInstance();
    const Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
    static constexpr const char* kListNames[2] = {"BATTLE UPDATE", "BATTLE RENDER"};
    for (int32_t i = 0; i < 2; ++i) {
        lists_[i] = tasks.CreateTaskList(nullptr, -1, &config);
        if (lists_[i] != nullptr) lists_[i]->SetListName(kListNames[i]);
    }
    // Job workers and the message hub are up before the first unit is created, since the units are
    // attached to the hub as they are made and may need both from then on.
    JobManager::GetInstance()->Start(jobWorkers, kJobCapacity, kJobWorkBytes);
    hub_ = new MessageHub();
    overlayExists_ = true;
    overlayRunning_ = false;
    overlayLevel_ = overlayStep_ = 0;
    // All units are created and attached before any is initialised, so a unit's Init can look up
    // another unit or send it a message whatever their order in the table. An empty creator slot
    // leaves a null unit, which the loops over units_ skip.
    for (int32_t i = 0; i < kUnitCount; ++i) {
        units_[i] = unitCreators[i] != nullptr ? unitCreators[i]() : nullptr;
        if (units_[i] != nullptr) units_[i]->MoveToHub(hub_);
    }
    // A watcher set before the battle existed had no hub to join; it joins here, before Init, so
    // it also hears messages sent while the units start up.
    if (watcher_ != nullptr) hub_->Add(watcher_);
    // Must come before Init: it fills the cached fighter unit pointer that GetActor uses.
    NextUnitsGeneration();
    for (IUnit* unit : units_)
        if (unit != nullptr) unit->Init(working_);
    LoaderTraverser* loaders = LoaderTraverser::GetInstance();
    const LoadRequestSet requests = MakeLoadPhaseRequests(working_);
    // The loads are prepared after the units' Init, and the phase then tells Load to wait for this
    // data.
    for (int32_t i = 0; i < requests.count; ++i) loaders->Prepare(requests.requests[i]);
    unitPhase_ = kPhaseWaitData;
}

void System::DestroyUnits() {
    overlayExists_ = overlayRunning_ = false;
    // Two passes: all units terminate while the others still exist, and only then are they
    // destroyed one by one. Merging the loops would let a unit's Terminate reach for a neighbour
    // that is already gone.
    for (IUnit* unit : units_)
        if (unit != nullptr) unit->Terminate();
    for (IUnit*& unit : units_) {
        if (unit != nullptr) unit->Destroy();
        unit = nullptr;
    }
    // Drops the cached pointer to the destroyed fighter unit. The hub is deleted after the units,
    // so a unit that leaves it while being destroyed still finds it, and the task lists are
    // released last.
    NextUnitsGeneration();
    delete hub_;
    hub_ = nullptr;
    JobManager::GetInstance()->Stop();
    for (Eva::EmTaskList*& list : lists_) {
        if (list != nullptr) list->Release();
        list = nullptr;
    }
}

Pad::IPad* System::GetSidePad(int32_t side) {
    const BattlePlayerSetup* player = GetPlayerSetup(side);
    return player != nullptr ? pads_.GetPad(player->PadIndex) : nullptr;
}

// The pad list is rebuilt over the given system, so a pad pointer fetched earlier through
// GetSidePad should be fetched again. Null makes PadSystem fall back to the process-wide one.
void System::SetPadSystem(Pad::ISystem* system) {
    padSystem_ = system;
    pads_ = Pad::PadList(Pad::kInputLayerFree, system);
}

Pad::ISystem* System::PadSystem() const {
    return padSystem_ != nullptr ? padSystem_ : Pad::System::GetInstance();
}

// To be called after any change to units_, since it also renews the cached fighter unit. The
// counter is shared by the whole process and starts at 1, so a number kept from before a change
// does not match the present one.
void System::NextUnitsGeneration() {
    static std::atomic<uint64_t> last{0};
    unitsGeneration_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
    charaUnit_ = dynamic_cast<Chara::IUnit*>(units_[kUnitChara]);
}

IUnit* System::GetUnit(int32_t index) const {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kUnitCount)) return nullptr;
    return units_[index];
}

Eva::EmTaskList* System::GetTaskList(int32_t index) const {
    return index == 0 || index == 1 ? lists_[index] : nullptr;
}

// The first half of a two-step exit: this asks the units to get ready, and AreUnitsExitReady is
// then polled until none of them holds the exit up. Without units it is ready at once.
void System::PrepareUnitsExit() {
    for (IUnit* unit : units_)
        if (unit != nullptr) unit->PrepareExit();
}

bool System::AreUnitsExitReady() {
    for (IUnit* unit : units_)
        if (unit != nullptr && !unit->IsExitReady()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start, rounds and the system tasks

void System::Start() {
    // Needs a finished load. AddStartTask sets the running state, so a second call does nothing.
    // The round does not begin here but when list 0 next runs the start task.
    if (state_ != kSystemLoaded) return;
    RenderParam::Commit();
    AddStartTask(0);
    // A battle frames its fighters from the default limits, whatever the last one changed
    // (the fixed camera of a single-player stage rewrites them).
    Camera::ResetAreaLimits();
    // A replay runs at the speed it was recorded at, other battles at the configured speed.
    const float replaySpeed = ReplaySystem::GetInstance()->GetSetup().Block.Rule.ReplaySpeed;
    // Zero means "no speed given", for the replay as for the configuration. If both are zero, the
    // current game speed stays as it is.
    if (replaySpeed != 0.0f) {
        HookSetGameSpeed(replaySpeed);
    } else if (const float configured = HookConfiguredGameSpeed(); configured != 0.0f) {
        HookSetGameSpeed(configured);
    }
    RenderPass::SetBattleFlag(true);
    Game::Sprite::SetBattleSeHook(&PlaySpriteBattleSe);
    GameEvents::SetNavigationBattleHook(kNavigationHook);
}

// The kind chooses how the round begins: 0 is the battle's first start, 1 a rematch, 2 and 3 go
// one replay round on and 4 goes one back. Kinds other than 0 fade to black first. Without an
// update list the state still becomes running, but no task is queued.
void System::AddStartTask(int32_t kind) {
    state_ = kSystemRunning;
    resultCode_ = -1;
    flow_.Reset();
    // A restart fades to black over 15 frames first.
    if (kind != 0) StartOverlayFade(kRestartFadeFrames);
    if (lists_[0] == nullptr) return;
    Eva::EmTaskHandle handle;
    lists_[0]->AddTask(&handle, kPriorityStart, kSystemTaskGroup, kTaskFlagSystem | kTaskFlagHalts);
    if (handle.IsNull()) return;
    handle.SetName("SYS START");
    // The kind travels in the task's own work memory and is copied bytewise, because that memory
    // is raw; StartTask reads it back the same way.
    if (void* work = handle.GetWork()) std::memcpy(work, &kind, sizeof(kind));
    handle.SetFunctor(new Eva::EmTaskFunctor<System>(this, &System::StartTask));
}

// Waits while the overlay is still darkening. StepTransition turns the step negative at full
// darkness, so the round is swapped in behind a black screen and the fade back in shows the new
// one.
void System::StartTask(Eva::EmTaskHandle* handle) {
    // The fade of a restart holds the screen until it has gone fully dark.
    if (overlayRunning_ && overlayStep_ > 0) return;
    int32_t kind = 0;
    if (const void* work = handle->GetWork()) std::memcpy(&kind, work, sizeof(kind));
    // The kind has to be read before this, since the work memory belongs to the task. Killing the
    // task before BeginRound makes it run once and lets the round queue a new start task of its
    // own.
    handle->Kill();
    BeginRound(kind);
}

void System::BeginRound(int32_t kind) {
    int32_t flowState = kFlowNextRound;
    if (gameManager_ != nullptr) {
        if (kind == 0)
            gameManager_->Begin();
        else if (kind == 1)
            gameManager_->StartBattle();
        else
            gameManager_->StartRound();
    }
    if (kind == 0) flowState = kFlowFirstRound;
    if (kind == 1) flowState = kFlowRematch;

    ReplaySystem* replay = ReplaySystem::GetInstance();
    // The round record makes a loop: it is saved from the game manager, passed through the replay
    // system together with the seed, and restored into the game manager below. That way a
    // recording takes its starting point from the battle, and a playback can put its own in place.
    if (gameManager_ != nullptr) gameManager_->SaveRoundState(&roundRecord_);
    int32_t round = 0;
    // With the replay at round 1, kinds 2 and 3 ask for round 2 and kind 4 asks for round 0. A
    // first start and a rematch ask for round 0.
    if (kind == 2 || kind == 3) round = replay->GetCurrentRound() + 1;
    if (kind == 4) round = replay->GetCurrentRound() - 1;
    Com::Unit* com = FindUnit<Com::Unit>(kUnitCom);
    int32_t seed = com != nullptr ? com->GetRandomSeed() : 0;
    replay->SyncRound(roundRecord_, round, &seed);
    // A seed of 0 counts as none and leaves both generators running on. Any other seed goes to the
    // battle's generator and the computer opponent alike, so that they start the round from the
    // same number.
    if (seed != 0) {
        random_.SetSeed(static_cast<uint32_t>(seed));
        if (com != nullptr) com->SetRandomSeed(seed);
    }

    Training::Manager::GetInstance()->ClearInputHistory();
    if (gameManager_ != nullptr) gameManager_->RestoreRoundState(roundRecord_);
    PartialReset();
    state_ = kSystemRunning;

    // The system tasks are created on the first start alone and serve the later rounds; creating
    // them again would step the world twice a frame.
    if (kind == 0) CreateSystemTasks();
    if (kind == 1 || (kind == 4 && replay->GetCurrentRound() == 0))
        Broadcast(FlowMessage(kFlowRestart));
    if (kind == 1 || kind == 3 || kind == 4) {
        // These kinds can be chosen from the pause, when the world is halted. All stop flags are
        // dropped and the suspended tasks resumed, or the new round would stand still. lastHalted_
        // is set to match, so MainTask does not mistake this for a change it still has to act on.
        ClearStopFlags(~0u);
        SetHaltingTasksSuspended(false);
        lastHalted_ = false;
    }
    if (kind >= 1 && kind <= 4 && gameManager_ != nullptr) {
        gameManager_->AnnounceReady();
        gameManager_->SendResult(3);
    }
    // The flow's entries may chain on within this frame; a battle without a referee (no room
    // for it) only announces its state.
    if (gameManager_ != nullptr)
        flow_.Enter(flowState, flowHost_);
    else
        ChangeFlowState(flowState);
    RoundStartNotifications();
}

void System::RoundStartNotifications() {
    if (modeRule_ != nullptr) modeRule_->SetPaused(0);
    const int32_t battleKind = requested_.Block.Rule.BattleKind;
    if (battleKind == kBattleKindTraining || battleKind == kBattleKindTraining2)
        ApplyTrainingSettings(true);
}

void System::PauseNotifications() {
    if (Network::Unit* network = FindUnit<Network::Unit>(kUnitNetwork)) network->StartNetworkHook();
    if (modeRule_ != nullptr) modeRule_->SetPaused(1);
    const int32_t battleKind = requested_.Block.Rule.BattleKind;
    if (battleKind != kBattleKindTraining && battleKind != kBattleKindTraining2) return;
    // A recording or playback of the training dummy stops with the pause.
    Training::Manager* training = Training::Manager::GetInstance();
    const int32_t record = training->GetRecordState();
    // In the other record states nothing is running that the pause would have to stop, so they are
    // left unchanged.
    if (record == 2 || record == 3 || record == 4 || record == 6) {
        ReplaySystem::GetInstance()->Stop();
        if (Chara::IUnit* chara = FindUnit<Chara::IUnit>(kUnitChara)) chara->Command(0, 1);
        training->SetRecordState(7);
    }
}

void System::CreateSystemTasks() {
    struct TaskEntry {
        int32_t list;
        uint32_t priority;
        const char* name;
        void (System::*body)(Eva::EmTaskHandle*);
    };
    static constexpr TaskEntry kTasks[] = {
        {0, kPriorityMain, "SYS MAIN", &System::MainTask},
        {0, kPriorityTransition, "SYS TRANS", &System::TransitionTask},
        {1, kPriorityPreDraw, "SYS PREDRAW", &System::PreDrawTask},
        {1, kPriorityPostDraw, "SYS POSTDRAW", &System::PostDrawTask},
        {1, kPriorityTransition, "SYS TRANS", &System::TransitionDrawTask},
    };
    for (const TaskEntry& entry : kTasks) {
        Eva::EmTaskList* list = lists_[entry.list];
        if (list == nullptr) continue;
        Eva::EmTaskHandle handle;
        // Unlike the start task, these tasks do not carry the halting flag. SYS MAIN therefore
        // goes on during a pause, which it must, because it runs the pause and later lifts the
        // suspension.
        list->AddTask(&handle, entry.priority, kSystemTaskGroup, kTaskFlagSystem);
        if (handle.IsNull()) continue;
        handle.SetName(entry.name);
        handle.SetFunctor(new Eva::EmTaskFunctor<System>(this, entry.body));
    }
    // The units install their pass hooks as they register their tasks below.
    RenderPass::ClearPassHooks();
    const int32_t passError =
        RenderPass::Setup(BattlePassFlags(working_.Block.Rule.RuleParam9), lists_[1],
                          kPassTaskMask, kPassTaskGroup, kPassTaskExtra);
    renderPasses_ = true;  // torn down at the stop, also after a failure
    // Without its canvases the battle cannot be drawn: the program ends with the error.
    if (passError != 0)
        HookReportFatalError(passError);
    else
        HookPassesReady();
    if (working_.Block.Rule.BattleKind == kBattleKindBenchmark)
        Broadcast(Hud::DisplayMessage(-1, 0, 0));
    // The units register last, when the hooks of the previous battle are cleared and the passes
    // are set up; registering earlier would lose the hooks they install.
    for (IUnit* unit : units_)
        if (unit != nullptr) unit->RegisterTasks();
}

void System::SetHaltingTasksSuspended(bool suspended) {
    Eva::EmTaskList* list = lists_[0];
    if (list == nullptr) return;
    if (suspended)
        list->PauseTasks(kBattleTaskGroups, kTaskFlagHalts, Eva::kEmTaskFilterAnyFlag, 0);
    else
        list->ResumeTasks(kBattleTaskGroups, kTaskFlagHalts, Eva::kEmTaskFilterAnyFlag, 0);
}

void System::MainTask(Eva::EmTaskHandle*) {
    // Read once at the top, so the whole frame works from one answer. A stop flag that the pause
    // sets further down takes effect on the next frame.
    const bool halted = TestStopFlags(kStopHaltMask);
    if (!halted) {
        if (gameManager_ != nullptr)
            flow_.Frame(flowHost_);
        else
            flow_.Update(GetTimeScale());
        StepWorld();
    }
    pads_.CountFrame();
    // While the recorder captures, the frame ends here: halt changes, the pause, the half-speed
    // toggle and the sound unit's stop flags all wait for a later frame.
    if (HookVideoRecorderState() == kVideoRecorderCapturing) return;
    // The halting tasks follow this frame's halt before the pause runs: a start task that a
    // pause result adds now (rematch, replay round) must not be caught by a suspension that
    // the frame only catches up with.
    if (halted != lastHalted_) {
        SetHaltingTasksSuspended(halted);
        lastHalted_ = halted;
    }
    if (working_.Block.Rule.BattleKind != kBattleKindBenchmark) {
        pause_.Update(pauseHost_);
        // Half-speed play skips every other frame of the world while the battle fights.
        if (IsFighting() && halfSpeed_) {
            // Flipping the bit each frame gives step, skip, step, skip.
            stopFlags_ ^= kStopHalfSpeedSkip;
        } else {
            // Clears a skip left standing when half speed is switched off or the fight ends on a
            // skipped frame; otherwise the world would stay halted.
            ClearStopFlags(kStopHalfSpeedSkip);
        }
    }
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->ReceiveStopFlags(stopFlags_);
}

void System::TransitionTask(Eva::EmTaskHandle*) {
    if (!TestStopFlags(kStopNetworkWait)) StepTransition();
}

void System::StartOverlayFade(int32_t frames) {
    overlayRunning_ = true;
    overlayLevel_ = 0;
    // The step is a whole number, so the division rounds down. With 1.0 as 65536, 15 frames give a
    // step of 4369; fifteen steps reach 65535 and the sixteenth is clamped to full. A count of
    // zero or less is taken as 1, which avoids dividing by zero and goes dark in one step.
    overlayStep_ = kFixedOne / (frames > 0 ? frames : 1);
}

// This works on the render list, whereas the halt works on the update list, so the two can overlap
// without undoing each other. The flag is kept even when there is no list.
void System::SetFinishPausedTasks(bool paused) {
    finishEffect_ = paused;
    Eva::EmTaskList* list = lists_[1];
    if (list == nullptr) return;
    // From the next frame on, so the frame that starts the effect still draws everything.
    if (paused)
        list->PauseTasks(kBattleTaskGroups, kTaskFlagFinishPause, Eva::kEmTaskFilterAnyFlag, 1);
    else
        list->ResumeTasks(kBattleTaskGroups, kTaskFlagFinishPause, Eva::kEmTaskFilterAnyFlag, 1);
}

void System::StepTransition() {
    if (!overlayRunning_) return;
    int32_t level = overlayLevel_ + overlayStep_;
    // The test on the step's sign matters: on the way back the level starts from full, and a bare
    // level test could turn the fade round again.
    if (overlayStep_ > 0 && level >= kFixedOne) {
        // Fully dark: fade back in.
        level = kFixedOne;
        overlayStep_ = -overlayStep_;
    }
    if (level <= 0) {
        level = 0;
        // The overlay ends when a falling level reaches zero. A rising fade also starts at zero
        // and must not be ended by this.
        if (overlayStep_ < 0) overlayRunning_ = false;
    }
    overlayLevel_ = level;
}

void System::PreDrawTask(Eva::EmTaskHandle*) {
    ApplyDisplayMask(*this);
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    // Without a camera unit the render state keeps the view it had. The view is set here, before
    // the passes draw, so that drawing and culling agree on one camera.
    if (const auto* camera = FindUnit<Camera::IUnit>(kUnitCamera)) {
        state->SetViewCamera(*camera->GetViewMatrix(), *camera->GetProjectionMatrix());
        // The frame's drawing culls with the battle camera's frustum.
        Eva::EmSetViewCulling(Eva::EmRenderSystem::GetInstance()->GetRenderView(),
                              *camera->GetViewMatrix(), *camera->GetProjectionMatrix());
    }
    // The shaders' clock: battle time in seconds, standing still while the world does.
    const float clock[4] = {clockFloat_ / 60.0f, 0.0f, 0.0f, 0.0f};
    // The clock counts frames at 60 to the second, so 90 frames of full-speed battle give 1.5. It
    // advances in StepWorld by the time scale, so the shaders' motion slows down with the battle
    // too.
    state->SetVertexConstant(kBattleClockConstant, clock);
    RenderParam::ApplyRimLight();
    RenderParam::ApplyAmbientOcclusion();
}

void System::PostDrawTask(Eva::EmTaskHandle*) {}

void System::TransitionDrawTask(Eva::EmTaskHandle*) {
    // The overlay is drawn by the renderer's fade once it exists; its level is kept here.
}

void System::StepWorld() {
    // The parts of the world step that belong to the battle system itself: the clocks, the
    // slow-motion ramp, the turn order and the display mask.
    SaveFocusPoints(*this);
    // The 16.16 clock passes 2^15 frames in a long training session; it wraps like the
    // unsigned word it is rather than overflowing.
    clock_ =
        static_cast<int32_t>(static_cast<uint32_t>(clock_) + static_cast<uint32_t>(GetTimeScale()));
    clockFloat_ += GetSideTimeScaleFloat(-1);
    // At full speed the scale is 65536 and the step 3276, so the slow-motion fade needs 21 frames:
    // twenty make 65520, and the next is clamped. At half speed the step is 1638. The product is
    // taken in 64 bits because a scale above about ten would overflow 32.
    const int32_t fadeStep =
        static_cast<int32_t>((static_cast<int64_t>(GetTimeScale()) * 3276) >> 16);
    if (IsSlowMotion()) {
        slowFade_ = slowFade_ + fadeStep > kFixedOne ? kFixedOne : slowFade_ + fadeStep;
    } else {
        slowFade_ = slowFade_ - fadeStep < 0 ? 0 : slowFade_ - fadeStep;
    }
    slowRamp_ = slowRamp_ + slowStep_ > kFixedOne ? kFixedOne : slowRamp_ + slowStep_;
    StepWorldAfterClocks(*this, slowFade_);
    // Moves the turn on by one side a frame during the fight, so with two players neither goes
    // first all the time. The count is tested because a remainder by zero is undefined.
    if (IsFighting() && playerCount_ > 0) turnOffset_ = (turnOffset_ + 1) % playerCount_;
    if (IsTurnSideHeldInThrow(*this)) turnOffset_ = (turnOffset_ + 1) % playerCount_;
    // Puts the default display bits back after a step, so a part hidden for one frame shows again
    // unless something hides it anew. The one-shot hold below likewise lasts a single step.
    displayMask_ |= kDisplayMaskDefault;
    oneShotHold_ = 0;
}

void System::Update() {
    if (lists_[0] != nullptr) lists_[0]->Update();
    // After the camera's task: the shadow maps follow this frame's camera and fighters.
    FitShadowMaps(*this);
}

// Returns 1 when the pause panel covers the screen and 0 when the battle was drawn. In the first
// case the render list is not run at all, so its tasks do no work that frame.
int32_t System::Render() {
    // A full-screen pause panel hides the battle: only the panels are drawn.
    if (Pause::IUnit* pause = FindUnit<Pause::IUnit>(kUnitPause))
        if (pause->IsFullScreen()) return 1;
    if (IUiLayer* ui = working_.Block.UiLayer) ui->Draw();
    if (lists_[1] != nullptr) lists_[1]->Update();
    return 0;
}

// Just records the outcome. Tasks, units and passes stay up until Stop and Teardown, and a restart
// sets the code back to -1.
void System::Finish(int32_t resultCode) {
    resultCode_ = resultCode;
    state_ = kSystemFinished;
}

// ---------------------------------------------------------------------------------------------
// Stop, tear-down and restart

void System::Stop() {
    if (state_ == kSystemIdle) return;
    state_ = kSystemStopped;
    for (IUnit* unit : units_)
        if (unit != nullptr) unit->UnregisterTasks();
    // The passes registered their tasks in the render list, so they are taken down while that list
    // still exists. renderPasses_ keeps a following Teardown from doing it twice.
    if (renderPasses_) RenderPass::Teardown(lists_[1]);
    renderPasses_ = false;
    for (Eva::EmTaskList* list : lists_)
        if (list != nullptr)
            list->KillTasks(kBattleTaskGroups, kUnitTaskFlags, Eva::kEmTaskFilterAnyFlag);
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->StopBgm();
    ReplaySystem::GetInstance()->Stop();
    // The sentinel means that no speed was put aside. It is set again afterwards, so a second stop
    // does not bring back an old speed.
    if (keptGameSpeed_ != kNoKeptGameSpeed) HookSetGameSpeed(keptGameSpeed_);
    keptGameSpeed_ = kNoKeptGameSpeed;
    Afx::Device::GetInstance().ResetStereoConvergence();
    RenderPass::SetBattleFlag(false);
    RenderParam::Reset();
    Game::Sprite::SetBattleSeHook(nullptr);
    GameEvents::SetNavigationBattleHook({});
}

void System::Teardown() {
    if (state_ == kSystemIdle) return;
    Game::Sprite::SetBattleSeHook(nullptr);
    GameEvents::SetNavigationBattleHook({});
    // A battle torn down without its stop still gives its canvases back.
    if (renderPasses_) RenderPass::Teardown(lists_[1]);
    renderPasses_ = false;
    DestroyUnits();
    ReplaySystem::GetInstance()->Stop();
    if (gameManager_ != nullptr) gameManager_->Release();
    gameManager_ = nullptr;
    if (modeRule_ != nullptr) {
        // The object lives in memory from the engine heap, so its destructor is called by hand and
        // the memory goes back to that heap; a plain delete would give it to the wrong allocator.
        modeRule_->~ModeRuleWrapper();
        Eva::EmHeap::GetInstance()->Free(modeRule_);
    }
    modeRule_ = nullptr;
    // Runs last, since it nulls the pointers the steps above need. It also sets the idle state,
    // which makes a second Teardown return at once.
    FullReset();
}

// A null record repeats the battle with its present set-up. Without reseed the generators run on,
// so the rematch does not repeat the first battle's random sequence. The round itself starts
// later, after the fade that AddStartTask begins.
void System::Restart(const RestartRecord* record, bool reseed) {
    if (state_ == kSystemIdle) return;
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->StopAll();
    if (record != nullptr) {
        const int32_t main = mainSide_ >= 0 ? mainSide_ : (GetMainPlayer() & 1);
        // Both copies of the set-up are changed, so that they stay in step and the new values
        // survive the reset at the start of the round.
        for (BattleSetup* setup : {&requested_, &working_}) {
            setup->Block.Context3 = record->context;
            setup->Block.Pair[0] = record->pair[0];
            setup->Block.Pair[1] = record->pair[1];
            setup->Players[main].SideParam22 = record->sideParam22;
            if (record->context != nullptr)
                setup->Players[0].FinishSelect = record->context->GetSelectionValue();
        }
    }
    Com::Unit* com = FindUnit<Com::Unit>(kUnitCom);
    if (reseed) {
        random_.SetSeed(static_cast<uint32_t>(requested_.Block.RandomSeed));
        if (com != nullptr) com->SetRandomSeed(requested_.Block.RandomSeed);
    }
    // Comes after the reseeding, so the replay gets the seed the computer opponent will really
    // use; 0 stands for "no such unit".
    ReplaySystem::GetInstance()->SetRandomSeed(com != nullptr ? com->GetRandomSeed() : 0);
    AddStartTask(1);
}

void System::FadeOutBattleSound(float frames) {
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->FadeOut(frames);
}

// ---------------------------------------------------------------------------------------------
// Messages and small queries

void System::Broadcast(const Message& message) {
    if (hub_ != nullptr) hub_->Broadcast(message);
}

void System::AddReceiver(IMessageReceivable* receiver) {
    if (hub_ != nullptr) hub_->Add(receiver);
}

void System::RemoveReceiver(IMessageReceivable* receiver) {
    if (hub_ != nullptr) hub_->Remove(receiver);
}

// The old watcher leaves the hub before the new one joins, so it hears nothing more. The pointer
// outlives the battle's hub and is attached again by CreateUnits, so a watcher must be replaced,
// with null if need be, before it is destroyed.
void System::SetWatcher(IMessageReceivable* watcher) {
    if (hub_ != nullptr && watcher_ != nullptr) hub_->Remove(watcher_);
    watcher_ = watcher;
    if (hub_ != nullptr && watcher_ != nullptr) hub_->Add(watcher_);
}

void System::ChangeFlowState(int32_t state) {
    flow_.ChangeState(state, [this](int32_t s) {
        // The mark is set before the broadcast, so a receiver of the fight message already sees
        // the fight as begun.
        if (s == kFlowFight) fightBegun_ = 1;
        Broadcast(FlowMessage(s));
    });
}

const BattleResultSide* System::GetPlayerResult(int32_t side) const {
    return side == 0 || side == 1 ? &result_.sides[side] : nullptr;
}

const RoundSideRecord* System::GetSideRoundRecord(int32_t side) const {
    return side == 0 || side == 1 ? &roundRecord_.sides[side] : nullptr;
}

const Camera::State* System::GetCameraState() const {
    const Camera::Unit* camera = FindUnit<Camera::Unit>(kUnitCamera);
    return camera != nullptr ? camera->GetCurrentState() : nullptr;
}

int32_t System::GetLightState() const {
    const Light::Unit* light = FindUnit<Light::Unit>(kUnitLight);
    return light != nullptr ? light->GetLightState() : 0;
}

Chara::IActor* System::GetActor(int32_t side) const {
    return charaUnit_ != nullptr ? charaUnit_->GetActor(side) : nullptr;
}

// With two players and an offset of 1, n = 0 gives side 1 and n = 1 gives side 0. The remainder
// keeps the sign of a negative n, so n = -1 with offset 0 gives -1, which the last line lifts to
// 1. With no players the answer is side 0.
int32_t System::GetSideInOrder(int32_t n) const {
    if (playerCount_ <= 0) return 0;
    const int32_t side = (n + turnOffset_) % playerCount_;
    return side < 0 ? side + playerCount_ : side;
}

void System::SetFlowControl(bool fightersAct, bool timerRuns) {
    fightersCanAct_ = fightersAct;
    timerCanRun_ = timerRuns;
}

// Reading clears the flags, so one caller gets them and a second one in the same frame sees none.
uint32_t System::TakeFocusTrackerFlags() {
    const uint32_t flags = focusTrackerFlags_;
    focusTrackerFlags_ = 0;
    return flags;
}

bool System::CanPause() const {
    if (HookIsRecordingToFile()) return false;
    switch (flow_.GetState()) {
        case kFlowIntroduction: {
            if ((pausePermissions_ & 1) == 0) return false;
            if (working_.Block.Rule.BattleKind != kBattleKindArcade) return true;
            // An extra boss being introduced in arcade cannot be paused.
            const SideGroup& bosses = groups_[4];
            for (int32_t i = 0; i < bosses.count; ++i) {
                const int32_t fighter = working_.Players[bosses.sides[i]].Fighter;
                if (fighter == 17 || fighter == 18 || fighter == 37 || fighter == 38) return false;
            }
            return true;
        }
        case 4:
            return (pausePermissions_ & 0x2) != 0;
        case 5:
            return (pausePermissions_ & 0x4) != 0;
        case 6:
            return (pausePermissions_ & 0x8) != 0;
        case 9:
            return (pausePermissions_ & 0x10) != 0;
        // Flow states without a permission bit can be paused, provided no recording to a file is
        // running.
        default:
            return true;
    }
}

void System::PlaySystemSound(int32_t id) {
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->PlaySystemSound(id);
}

void System::StartBattleMusic() {
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound))
        sound->StartBattleMusic(gameManager_ != nullptr && gameManager_->GetBgmVariant() != 0);
}

void System::SetTrainingShortcutLatch(int32_t latch) {
    pause_.SetLatch(static_cast<uint32_t>(latch));
}

// ---------------------------------------------------------------------------------------------
// Training snapshots

// The System's own snapshot: the four focus vectors, the time-control words, the per-side
// flow words, the result record, the fade and flow-control words, the sound unit's state word
// and the renderer's post-effect state. The flow's states and clocks, the battle generator and
// the game manager's round state are left out on purpose: a restore puts the fight back, while
// the round clock, the scores and the random sequence run on.
struct System::SystemMemento final : Memento {
    // A value added here must also be copied in both SaveMemento and RestoreMemento; with one of
    // them missing, a restore would bring back the default below instead of the saved value.
    float focus[4][4] = {};
    int32_t finishFactor = kFixedOne;
    int32_t slowRatio[2] = {kFixedOne, kFixedOne};
    int32_t relativeScale[2] = {kFixedOne, kFixedOne};
    int32_t worldScale = kFixedOne;
    uint32_t slowSides = 0;
    int32_t slowStep = 0;
    int32_t slowRamp = 0;
    uint32_t slowMarks = 0;
    int32_t slowFade = 0;
    bool timeStopped = false;
    float fadeA = 1.0f;
    float fadeB = 0.5f;
    bool fightersCanAct = true;
    bool timerCanRun = true;
    int32_t turnOffset = 0;
    BattleResult result;
    int32_t soundState = 0;
    RenderPass::MotionBlurParams motionBlur;
};

uint32_t System::GetMementoSize() {
    return sizeof(SystemMemento);
}

void System::ConstructMemento(void* memory) {
    // Builds the snapshot in memory the caller owns, which must be at least GetMementoSize bytes
    // and suitably aligned. DestroyMemento ends its life without freeing that memory.
    new (memory) SystemMemento();
}

void System::DestroyMemento(void* memory) {
    static_cast<SystemMemento*>(memory)->~SystemMemento();
}

int32_t System::SaveMemento(Memento* memento, const GameMementoKey&) {
    auto* m = static_cast<SystemMemento*>(memento);
    if (m == nullptr) return 0;
    std::memcpy(m->focus, focus_, sizeof(focus_));
    m->finishFactor = finishFactor_;
    for (int32_t side = 0; side < kSideCount; ++side) {
        m->slowRatio[side] = slowRatio_[side];
        m->relativeScale[side] = relativeScale_[side];
    }
    m->worldScale = worldScale_;
    m->slowSides = slowSides_;
    m->slowStep = slowStep_;
    m->slowRamp = slowRamp_;
    m->slowMarks = slowMarks_;
    m->slowFade = slowFade_;
    m->timeStopped = timeStopped_;
    m->fadeA = fadeA_;
    m->fadeB = fadeB_;
    m->fightersCanAct = fightersCanAct_;
    m->timerCanRun = timerCanRun_;
    m->turnOffset = turnOffset_;
    m->result = result_;
    const Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound);
    // The sound unit is not among the units that save their own snapshots, so its state word
    // travels in this one.
    m->soundState = sound != nullptr ? sound->GetStateWord() : 0;
    m->motionBlur = RenderPass::GetMotionBlurParams();
    return 1;
}

int32_t System::RestoreMemento(Memento* memento, const GameMementoKey&) {
    const auto* m = static_cast<const SystemMemento*>(memento);
    if (m == nullptr) return 0;
    std::memcpy(focus_, m->focus, sizeof(focus_));
    finishFactor_ = m->finishFactor;
    for (int32_t side = 0; side < kSideCount; ++side) {
        slowRatio_[side] = m->slowRatio[side];
        relativeScale_[side] = m->relativeScale[side];
    }
    worldScale_ = m->worldScale;
    slowSides_ = m->slowSides;
    slowStep_ = m->slowStep;
    slowRamp_ = m->slowRamp;
    slowMarks_ = m->slowMarks;
    slowFade_ = m->slowFade;
    timeStopped_ = m->timeStopped;
    fadeA_ = m->fadeA;
    fadeB_ = m->fadeB;
    fightersCanAct_ = m->fightersCanAct;
    timerCanRun_ = m->timerCanRun;
    turnOffset_ = m->turnOffset;
    result_ = m->result;
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->SetStateWord(m->soundState);
    RenderPass::SetMotionBlurParams(m->motionBlur);
    return 1;
}

int32_t System::PushMemento(const GameMementoKey& key) {
    // The single slot is allocated at the first save and reused afterwards; the destructor
    // releases it.
    if (mementos_.IsEmpty()) mementos_.Allocate(this, 1);
    return mementos_.Store(key);
}

int32_t System::PopMemento(const GameMementoKey& key) {
    return mementos_.Restore(key);
}

namespace {
// The units whose snapshots go with the System's, in order. The computer opponent keeps none:
// its sequences and generator run on.
constexpr int32_t kSnapshotUnits[] = {kUnitChara, kUnitEffect, kUnitVfx,   kUnitCommand,
                                      kUnitHud,   kUnitCamera, kUnitStage};
}  // namespace

bool System::SaveState() {
    Chara::IUnit* chara = FindUnit<Chara::IUnit>(kUnitChara);
    // Tested before anything is written, so a refused save leaves the earlier snapshot whole
    // instead of mixing two moments.
    if (chara == nullptr || !chara->CanSaveState()) return false;
    PushMemento(kTrainingMementoKey);
    for (int32_t index : kSnapshotUnits)
        if (auto* unit = dynamic_cast<ISnapshotUnit*>(GetUnit(index)))
            unit->PushMemento(kTrainingMementoKey);
    Training::Manager::GetInstance()->SaveMemento(kTrainingMementoKey);
    return true;
}

bool System::RestoreState() {
    Chara::IUnit* chara = FindUnit<Chara::IUnit>(kUnitChara);
    // The fighter unit's snapshot stands for the whole set, because SaveState writes all the parts
    // together or none.
    if (chara == nullptr || !chara->HasMemento(kTrainingMementoKey)) return false;
    // Sounds stop before the snapshot goes back, so those of the abandoned moment do not play on
    // and the stop cannot disturb the state word that PopMemento then restores.
    if (Sound::Unit* sound = FindUnit<Sound::Unit>(kUnitSound)) sound->StopAll();
    PopMemento(kTrainingMementoKey);
    for (int32_t index : kSnapshotUnits)
        if (auto* unit = dynamic_cast<ISnapshotUnit*>(GetUnit(index)))
            unit->PopMemento(kTrainingMementoKey);
    Training::Manager::GetInstance()->RestoreMemento(kTrainingMementoKey);
    // Comes after all the parts are back: what the actors hold for the moment only belongs to the
    // time before the restore and would not fit the restored fight.
    for (int32_t side = 0; side < kSideCount; ++side)
        if (Chara::IActor* actor = chara->GetActor(side)) actor->ResetTransientState();
    if (Network::Unit* network = FindUnit<Network::Unit>(kUnitNetwork)) network->Resynchronize();
    return true;
}

}  // namespace Game::Battle
}  // namespace Prelk
