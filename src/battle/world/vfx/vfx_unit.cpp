// The visual-effects unit.
#include "battle/world/vfx/vfx_unit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_pose_overlay.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/vfx/vfx_loader.h"
#include "battle/world/vfx/vfx_screen.h"
#include "battle/world/vfx/vfx_trace_container.h"
#include "engine/em_task.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// RegisterTasks puts the update task on list 0 and the render task on list 1, each with its own
// priority, while both share the group and flags below.
constexpr uint32_t kUpdatePriority = 0x5000000;
constexpr uint32_t kRenderPriority = 0x7000000;
constexpr uint32_t kTaskGroup = 0x1000;
constexpr uint32_t kTaskFlags = 0x101;
// The sort groups the effects draw in: "Bg Vfx", "VFX", "AfterVFX", "Vfx Bg".
constexpr uint32_t kEffectGroups[] = {7, 24, 32, 16};
// Receive compares this with the low 16 bits of a trigger record's category, so the upper bits of
// the category play no part in the choice.
constexpr int32_t kTriggerTargetVfx = 6;

// Gives null for a missing system or a side outside 0 to 1, so Receive can pass a winner or player
// number from a message without checking its range first.
const Action::Actor* ActorOfSide(int32_t side) {
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr || side < 0 || side > 1) return nullptr;
    return CachedCast<const Action::Actor>(system->GetActor(side));
}

// The type number alone is not enough: an actor may report the fighter type without being a
// Chara::Actor, as the tests' FakeFighter does. The cast then gives null, and callers treat it as
// an actor without a skeletal model or chara id.
const Chara::Actor* AsFighter(const Action::Actor* actor) {
    return actor != nullptr && actor->GetActorType() == kActorTypeFighter
               ? dynamic_cast<const Chara::Actor*>(actor)
               : nullptr;
}

}  // namespace

// Terminate may have run already. Its resets then meet empty pointers, and only the colour fades'
// Release is called a second time.
Unit::~Unit() {
    Terminate();
}

void Unit::Init(const BattleSetup&) {
    auto objects = std::make_unique<ObjectContainer>();
    auto particles = std::make_unique<ParticleContainer>();
    // The typed pointers are taken before the moves below, which leave the local owners empty.
    // They own nothing and are valid only as long as containers_ holds the objects.
    objects_ = objects.get();
    particles_ = particles.get();
    containers_[kElementObject] = std::move(objects);
    containers_[kElementParticle] = std::move(particles);
    containers_[kElementTrace] = std::make_unique<TraceContainer>();
    for (auto& container : containers_) container->Init(0);
    // The signal system gets raw pointers to the three containers, so it is made after them, and
    // Terminate destroys it before them.
    signals_ = std::make_unique<SignalSystem>(std::array<IContainer*, 3>{
        containers_[0].get(), containers_[1].get(), containers_[2].get()});
    ColorFadeUnit::GetInstance()->Init();
}

namespace {

// The models of the battle's objects get their draw data now, so that an object's first draw in
// the fight makes nothing.
void PrepareObjectModels(const BattleSetup& setup) {
    std::vector<const VfxResource*> banks = {Loader::GetInstance()->GetVfxResource(kBankCommon, 0),
                                             Loader::GetInstance()->GetVfxResource(kBankStage,
                                                                                   setup.Block.Stage)};
    // Goes over every entry of Players, whatever PlayerCount says. Two players with the same
    // fighter list that bank twice, so its models are asked for their draw data again.
    for (const BattlePlayerSetup& player : setup.Players)
        banks.push_back(Loader::GetInstance()->GetVfxResource(kBankFighter, player.Fighter));
    for (const VfxResource* bank : banks) {
        if (bank == nullptr) continue;
        for (const ObjectHolder& holder : bank->GetObjectHolders())
            for (const ObjectElement& element : holder.Elements())
                if (element.Model != nullptr) Eva::EmGetModelDrawData(element.Model.get());
    }
}

}  // namespace

// Needs the fighters' skeletal models in place, since the snapshots take their size from them. A
// side without one keeps a null snapshot, and SendSignal then starts no overlay for it.
void Unit::BindResources(const BattleSetup& setup) {
    for (auto& container : containers_)
        if (container) container->SetBattleSetup(&setup);
    PrepareObjectModels(setup);
    for (int32_t side = 0; side < 2; ++side) {
        snapshots_[side].reset();
        const Chara::Actor* fighter = AsFighter(ActorOfSide(side));
        const Eva::EmModel* model = fighter != nullptr ? fighter->GetSkeletalModel() : nullptr;
        if (model == nullptr) continue;
        // Sized as the model's own pose frames.
        const Eva::EmPose* pose = model->GetPose(0);
        // Only the room is made here; the pose itself is copied in by TakePoseSnapshot when an
        // overlay starts. The block goes back through EmPose::Free, by way of the FreePose
        // deleter.
        snapshots_[side].reset(
            Eva::EmPose::Create(pose->GetBoneCount(), pose->GetMeshCount(), pose->GetSlotCount()));
    }
}

// The fighter must not be null. A missing snapshot or model leaves everything as it was, with no
// sign to the caller, which is why SendSignal tests both before it starts an overlay.
void Unit::TakePoseSnapshot(const Chara::Actor* fighter) {
    Eva::EmPose* snapshot = snapshots_[fighter->GetPlayerIndex() & 1].get();
    const Eva::EmModel* model = fighter->GetSkeletalModel();
    if (snapshot == nullptr || model == nullptr) return;
    snapshot->CopyFrom(*model->GetPose(0), Eva::kEmPoseAll);
}

// The strength rises fast and then levels off. With a duration of 20 frames and 5 elapsed, u is
// 0.75 and the result 0.4375; at 10 elapsed it is already 0.75. A zero duration means no overlay
// and must return before the division.
float Unit::GetOverlayStrength(int32_t side) const {
    const SideState& state = sides_[side & 1];
    if (state.overlayDuration <= 0) return 0.0f;
    const float u = 1.0f - static_cast<float>(state.overlayElapsed) /
                               static_cast<float>(state.overlayDuration);
    return 1.0f - u * u;
}

// The containers are emptied first, so no effect from an earlier run reaches the new tasks.
// Without a system or a task list the matching handle is left as it is, and the rest still goes
// on.
void Unit::RegisterTasks() {
    for (auto& container : containers_)
        if (container) container->ClearAll();
    ISystem* system = ISystem::GetInstance();
    struct Task {
        int32_t list;
        uint32_t priority;
        Eva::EmTaskHandle* handle;
        void (Unit::*body)(Eva::EmTaskHandle*);
    };
    for (const Task& task : {Task{0, kUpdatePriority, &updateTask_, &Unit::UpdateTask},
                             Task{1, kRenderPriority, &renderTask_, &Unit::RenderTask}}) {
        Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(task.list) : nullptr;
        if (list == nullptr) continue;
        list->AddTask(task.handle, task.priority, kTaskGroup, kTaskFlags);
        // A handle that is still null after AddTask has no task to name or to give a body.
        if (task.handle->IsNull()) continue;
        task.handle->SetName("VFX MAIN");
        // The functor holds a plain pointer to this unit, so UnregisterTasks has to kill the tasks
        // before the unit goes away. This class keeps no pointer to the functor.
        task.handle->SetFunctor(new Eva::EmTaskFunctor<Unit>(this, task.body));
    }
    ColorFadeUnit::GetInstance()->Start(system != nullptr ? system->GetTaskList(0) : nullptr);
    // Paired with RestoreScreenParams in UnregisterTasks, so each registration needs its own
    // unregistration to give the screen parameters back.
    SaveScreenParams();
}

void Unit::UnregisterTasks() {
    for (auto& container : containers_)
        if (container) container->ClearAll();
    for (Eva::EmTaskHandle* handle : {&updateTask_, &renderTask_}) {
        // Kill is only for a handle that holds a task, as RegisterTasks may have skipped it. Clear
        // runs either way, so both handles end up empty.
        if (!handle->IsNull()) handle->Kill();
        handle->Clear();
    }
    ColorFadeUnit::GetInstance()->Stop();
    RestoreScreenParams();
}

void Unit::Terminate() {
    // The signal system goes first because it points into the containers. Once it is gone,
    // SendSignal, StopOwnerEffects and PlayVariantSignal do nothing.
    signals_.reset();
    for (auto& container : containers_) container.reset();
    // These two point at containers destroyed just above, so they must not outlive them;
    // GetActorObjectContainer hands out objects_.
    objects_ = nullptr;
    particles_ = nullptr;
    ColorFadeUnit::GetInstance()->Release();
    for (auto& snapshot : snapshots_) snapshot.reset();
}

void Unit::Reset() {
    for (auto& container : containers_)
        if (container) container->ClearAll();
    ColorFadeUnit::GetInstance()->ClearAll();
    // Comes after the clearing, or the effects these signals start would be wiped at once. The
    // overlays are zeroed after it, so one started by a round-start signal ends here too. The
    // periodic counters, the logs and the draw mask are kept.
    PlayRoundStartSignals();
    for (SideState& side : sides_) {
        side.overlayElapsed = 0;
        side.overlayDuration = 0;
    }
}

void Unit::PlayRoundStartSignals() {
    ISystem* system = ISystem::GetInstance();
    const BattleSetup* setup = system != nullptr ? system->GetSetup() : nullptr;
    if (setup == nullptr) return;
    // The count is held to 0 to kSideCount because the player number also serves as index into
    // Players and as side for ActorOfSide.
    const int32_t count = std::clamp(setup->Block.PlayerCount, 0, static_cast<int32_t>(kSideCount));
    for (int32_t player = 0; player < count; ++player) {
        const BattlePlayerSetup& block = setup->Players[player];
        const Action::Actor* actor = ActorOfSide(player);
        const int32_t fighter = block.Fighter;
        const int32_t second = block.Costume;
        // The number depends on fighter and costume: fighter 16 gets 666 in costume 6, 630 in
        // costume 2 and nothing otherwise. Fighters 37 and 38 get 630 in any costume, fighter 33
        // only in costume 5. SendSignal drops the signal when the side has no actor.
        if (fighter == 16) {
            if (second == 6) SendSignal(666, actor, nullptr);
            if (second == 2) SendSignal(630, actor, nullptr);
        } else if (fighter == 37 || fighter == 38) {
            SendSignal(630, actor, nullptr);
        } else if (fighter == 33 && second == 5) {
            SendSignal(630, actor, nullptr);
        }
    }
}

void Unit::Receive(const Message& message) {
    switch (message.GetKind()) {
        case kMessageFlow: {
            const int32_t state = static_cast<const FlowMessage&>(message).GetState();
            if (state == kFlowNextRound || state == kFlowRestart) Reset();
            break;
        }
        case kMessageTrigger: {
            // Unlike the other kinds, a trigger is checked with a dynamic cast, so a message of
            // this kind but another class is ignored.
            const auto* trigger = dynamic_cast<const Action::ScriptTriggerMessage*>(&message);
            if (trigger == nullptr) break;
            const Action::ScriptEventRecord& record = trigger->GetRecord();
            if (static_cast<uint16_t>(record.category) != kTriggerTargetVfx) break;
            int32_t words[kSignalParameterWords] = {};
            // The record gives seven arguments for eight parameter words; the last word stays 0.
            std::copy(record.argument, record.argument + 7, words);
            SendSignal(record.kind, trigger->GetSource(), words);
            break;
        }
        case kMessageSystem: {
            const auto& system = static_cast<const SystemMessage&>(message);
            if (signals_ == nullptr) break;
            if (system.GetEvent() == 0) {
                int32_t words[kSignalParameterWords] = {system.GetFinishKind()};
                // Goes straight to Dispatch, since SendSignal drops a signal without an actor. A
                // winner outside 0 to 1 gives a null actor here, and the end event below has none
                // at all.
                signals_->Dispatch(kSignalSystemEvent, ActorOfSide(system.GetWinner()), words);
                // While this is set, Update weakens the radial blur. Only event 1 clears it; Reset
                // does not.
                systemEvent_ = 1;
            } else if (system.GetEvent() == 1) {
                signals_->Dispatch(kSignalSystemEventEnd, nullptr, nullptr);
                systemEvent_ = 0;
            }
            break;
        }
        case kMessageChara: {
            const auto& chara = static_cast<const CharaMessage&>(message);
            // The unsigned cast turns a negative type into a huge number, so one comparison lets
            // through 0 to 3 only.
            if (static_cast<uint32_t>(chara.GetType()) > 3u || signals_ == nullptr) break;
            if (const Action::Actor* actor = ActorOfSide(chara.GetPlayer()))
                signals_->Dispatch(kSignalStopPersistent, actor, nullptr);
            break;
        }
        default:
            break;
    }
}

// Also null before Init and after Terminate, so callers must test the result even for kinds 0 to
// 2.
IContainer* Unit::GetContainer(uint32_t kind) {
    return kind < 3 ? containers_[kind].get() : nullptr;
}

void Unit::StopOwnerEffects(const Action::Actor* actor, int32_t attachment) {
    if (actor == nullptr || signals_ == nullptr) return;
    const int32_t words[kSignalParameterWords] = {1, attachment, 0, 0, 0, 0, 0, 0};
    signals_->Dispatch(kSignalStopOwner, actor, words);
}

int32_t Unit::GetColorFadeOutput(ColorFadeOutput* out, int32_t player) const {
    const ColorFade* fade = ColorFadeUnit::GetInstance()->Get(player);
    return fade != nullptr ? fade->GetCurrent(out) : 0;
}

// The one way in for trigger, periodic, round-start and raised signals. For a fighter the number
// may be swapped, preceded by others or served here before it reaches Dispatch; any other actor's
// signal goes through unchanged. A null actor or a missing signal system drops the call.
void Unit::SendSignal(int32_t signal, const Action::Actor* actor, const int32_t* words) {
    if (actor == nullptr || signals_ == nullptr) return;
    const Chara::Actor* fighter = AsFighter(actor);
    if (fighter != nullptr) {
        const int32_t index = fighter->GetCharaId();
        // The swapped number replaces the signal for the rest of the function, so the tests below
        // and Dispatch see the chosen stance signal, not the one asked for.
        if ((index == 37 || index == 38) && signal == kStanceSignal)
            signal = signals_->SelectStanceSignal(actor);
        // In its alternate form fighter 38's signal 641 first ends this side's 632 and starts
        // 635.
        if (index == 38 && signal == kSignalAlternateForm && fighter->IsAlternateForm()) {
            // Word 0 of the stop signal names the signal to end, here 632. After the stop and the
            // start of 635, signal 641 itself is still dispatched below.
            const int32_t stop[kSignalParameterWords] = {kSignalFormStance, 0, 0, 0, 0, 0, 0, 0};
            SendSignal(kSignalStopSignal, actor, stop);
            SendSignal(kSignalFormStanceAlternate, actor, nullptr);
        }
        // For a fighter this signal ends here and is not dispatched. It renews the snapshot only
        // while an overlay runs, and leaves the overlay's time and value alone.
        if (signal == kSignalPoseRefresh) {
            if (sides_[fighter->GetPlayerIndex() & 1].overlayDuration > 0)
                TakePoseSnapshot(fighter);
            return;
        }
    }
    const SignalRecord* played = signals_->Dispatch(signal, actor, words);
    // Dispatch returns the record it played, and its flags decide whether an overlay starts. Null
    // means there is no record to read.
    if (played == nullptr || fighter == nullptr || (played->Flags & kSignalPoseOverlay) == 0)
        return;
    SideState& side = sides_[fighter->GetPlayerIndex() & 1];
    // Without this test TakePoseSnapshot would return without copying, and the overlay would run
    // with no pose or an old one.
    if (fighter->GetSkeletalModel() == nullptr ||
        snapshots_[fighter->GetPlayerIndex() & 1] == nullptr)
        return;
    TakePoseSnapshot(fighter);
    // Whole frames become 16.16: a length of 30 gives 0x1E0000, which takes 30 updates at a time
    // scale of 0x10000. A signal sent during a running overlay restarts it with a new pose.
    side.overlayDuration = static_cast<int32_t>(played->OverlayLength) << 16;
    side.overlayElapsed = 0;
    // Words {5, 3, ...} give the value 3; any other first word, or no words, gives 0.
    side.overlayValue = words != nullptr && words[0] == 5 ? words[1] : 0;
}

void Unit::PlayVariantSignal(int32_t number, const SpawnRequest& request) {
    if (signals_ != nullptr) signals_->PlayVariantSignal(number, request);
}

int32_t Unit::StartEffect(uint32_t resourceId, const SpawnRequest& request) {
    // The top four bits of the id choose the bank and the next four the container. An id of
    // 0x12000003 means bank 1 and kind 2, the third container. Kinds 3 to 15 have no container and
    // end in -1.
    const uint32_t bank = resourceId >> 28;
    const uint32_t kind = (resourceId >> 24) & 0xF;
    ISystem* system = ISystem::GetInstance();
    const BattleSetup* setup = system != nullptr ? system->GetSetup() : nullptr;
    int32_t owner = 0;
    if (bank == kBankStage && setup != nullptr) owner = setup->Block.Stage;
    // A fighter bank is the one of the owner player's set-up block.
    const bool player = request.ownerPlayer == 0 || request.ownerPlayer == 1;
    // An owner of -1, from a missing setup or an ownerPlayer outside 0 to 1, skips the table
    // lookup. The effect is still emitted, with a null record. The lookup goes by ownerPlayer, not
    // resourcePlayer.
    if (bank == kBankFighter)
        owner = setup != nullptr && player ? setup->Players[request.ownerPlayer].Fighter : -1;
    const EffectRecord* record = nullptr;
    if (bank <= kBankFighter && owner >= 0) {
        const auto* file = reinterpret_cast<const BVS_HEADER*>(
            Loader::GetInstance()->GetBehaviourData(static_cast<int32_t>(bank), owner));
        const EffectRow* row = FindEffectRow(file, resourceId);
        record = GetRecord(row, 0);
    }
    IContainer* container = GetContainer(kind);
    if (container == nullptr) return -1;
    return container->Emit(resourceId, request, record, CurrentCamera());
}

void Unit::RaiseSignal(int32_t signal, const Action::Actor* source, int32_t parameter) {
    // Logged before SendSignal, so the log shows the number as requested, even when it is later
    // swapped or dropped for a null source. The count keeps growing while the slot wraps: the 33rd
    // signal overwrites slot 0.
    signalLog_[signalCount_ % kSignalLogSize] = {signal, source, parameter};
    ++signalCount_;
    const int32_t words[kSignalParameterWords] = {parameter, 0, 0, 0, 0, 0, 0, 0};
    SendSignal(signal, source, words);
}

void Unit::StopActorEffects(const Action::Actor* actor, int32_t kind) {
    // The log and the count take every request, a null actor included; only StopOwnerEffects below
    // ignores null. The kind is passed on as the attachment.
    lastStopped_ = actor;
    ++stopCount_;
    StopOwnerEffects(actor, kind);
}

void Unit::PlayEffect(int32_t id, const Chara::HitEffectRequest& hit, uint32_t parameter,
                      int32_t extra) {
    // The parameter and the extra value go only into this log; the spawn request built below
    // carries neither.
    hitEffects_[hitEffectCount_ % kHitEffectLogSize] = {id, hit, parameter, extra, nullptr};
    ++hitEffectCount_;
    SpawnRequest request;
    std::copy(hit.position, hit.position + 4, request.position);
    std::copy(hit.direction, hit.direction + 4, request.direction);
    request.ownerPlayer = hit.ownerPlayer;
    request.resourcePlayer = hit.ownerPlayer;
    request.ownerSide = hit.ownerFacing;
    // Despite the field's name this is the player number, the same value as ownerPlayer, and not a
    // fighter id. StartEffect finds the fighter from the player through the setup.
    request.ownerFighter = hit.ownerPlayer;
    request.attachment = -1;
    request.owner = hit.owner;
    request.word = hit.receiverPlayer;
    PlayVariantSignal(id, request);
}

void Unit::AttachEffect(const Action::Actor* actor, int32_t id) {
    HitEffectRecord record;
    record.id = id;
    record.attachedTo = actor;
    hitEffects_[hitEffectCount_ % kHitEffectLogSize] = record;
    ++hitEffectCount_;
    SpawnRequest request;
    // With a null actor the request keeps its default owner fields, but it is still logged and
    // played.
    if (actor != nullptr) {
        request.ownerPlayer = actor->GetPlayerIndex();
        request.resourcePlayer = actor->GetPlayerIndex();
        request.ownerSide = actor->GetFacing();
        request.ownerFighter = actor->GetPlayerIndex();
    }
    request.attachment = -1;
    request.owner = actor;
    PlayVariantSignal(id, request);
}

bool Unit::GetColourFade(int32_t player, float* record14) const {
    ColorFadeOutput out;
    if (GetColorFadeOutput(&out, player) == 0) return false;
    // The fighters keep the two output flags as 0 or 1 among their floats.
    std::memcpy(record14, out.colors, sizeof(out.colors));
    record14[12] = static_cast<float>(out.flagA);
    record14[13] = static_cast<float>(out.flagB);
    return true;
}

const SignalLogRecord* Unit::GetSignal(uint32_t back) const {
    // The second test also keeps the subtraction below from wrapping under zero. With 40 signals
    // logged, back 0 reads slot 7 and back 31 reads slot 8, the oldest one kept.
    if (back >= kSignalLogSize || back >= signalCount_) return nullptr;
    return &signalLog_[(signalCount_ - 1u - back) % kSignalLogSize];
}

const HitEffectRecord* Unit::GetHitEffect(uint32_t back) const {
    if (back >= kHitEffectLogSize || back >= hitEffectCount_) return nullptr;
    return &hitEffects_[(hitEffectCount_ - 1u - back) % kHitEffectLogSize];
}

// Hands the key to the containers and the colour fades, then lets KeyedSnapshot record it.
// PopMemento relies on that record.
int32_t Unit::PushMemento(const GameMementoKey& key) {
    for (auto& container : containers_)
        if (container) container->SaveSnapshot(key);
    ColorFadeUnit::GetInstance()->SaveSnapshot(key);
    return KeyedSnapshot::PushMemento(key);
}

int32_t Unit::PopMemento(const GameMementoKey& key) {
    // An unknown key returns before anything is restored, so the containers and fades are not left
    // half changed.
    if (!HasMemento(key)) return 0;
    for (auto& container : containers_)
        if (container) container->RestoreSnapshot(key);
    ColorFadeUnit::GetInstance()->RestoreSnapshot(key);
    return 1;
}

// The effect actors with a box attribute are the fighters' projectiles, which the effect unit
// holds in its per-side lists; this unit draws effects only.
bool Unit::HasEffectWithBoxAttribute(uint32_t bits) const {
    const auto* effects =
        CachedCast<const Battle::Effect::Unit>(ISystem::GetInstance()->GetUnit(kUnitEffect));
    if (effects == nullptr) return false;
    // One shared bit is enough: an attribute of 0x6 matches a mask of 0x2. The walk stops at the
    // first match.
    for (int32_t side = 0; side < 2; ++side)
        for (const Battle::Effect::Actor* actor = effects->GetFirstActor(side); actor != nullptr;
             actor = actor->next)
            if ((static_cast<uint32_t>(actor->GetBoxAttribute()) & bits) != 0) return true;
    return false;
}

const Eva::EmCamera* Unit::CurrentCamera() const {
    return CurrentBattleCamera();
}

// One frame in fixed order: periodic signals, containers, overlay clocks, blur. Effects started by
// a periodic signal are in place before the containers update in the same call.
void Unit::Update() {
    WatchFog();
    ISystem* system = ISystem::GetInstance();
    for (int32_t s = 0; s < 2; ++s) {
        const Chara::IActor* actor = system != nullptr ? system->GetActor(s) : nullptr;
        if (actor == nullptr) continue;
        SideState& side = sides_[s];
        const int32_t status = actor->GetStateKind();
        // In these two states the counter is set back, so a full interval has to pass after the
        // side leaves them.
        if (status == 16 || status == 24) {
            side.periodic = 0;
            continue;
        }
        side.periodic += system->GetSideTimeScale(s);
        if (side.periodic >= kPeriodicInterval) {
            // Subtracting keeps the part over the interval. At a scale of 0x18000, 34 updates
            // reach 51 frames, the signal goes out and one frame counts toward the next.
            side.periodic -= kPeriodicInterval;
            const int32_t words[kSignalParameterWords] = {};
            SendSignal(kSignalPeriodic, ActorOfSide(s), words);
        }
    }
    const Eva::EmCamera* camera = CurrentCamera();
    for (auto& container : containers_)
        if (container) container->UpdateAll(camera);
    for (int32_t s = 0; s < 2; ++s) {
        SideState& side = sides_[s];
        if (side.overlayDuration == 0) continue;
        // Overlays follow their side's time scale, so they slow down with it; without a system
        // each update counts as one full frame.
        side.overlayElapsed += system != nullptr ? system->GetSideTimeScale(s) : 0x10000;
        // Zeroing both ends the overlay, and the strength then falls to 0 instead of staying at 1.
        // A four-frame overlay at normal speed is last drawn with 3 frames elapsed, at strength
        // 0.9375.
        if (side.overlayElapsed >= side.overlayDuration)
            side.overlayElapsed = side.overlayDuration = 0;
    }
    if (systemEvent_ != 0) {
        RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
        if (blur.radialSwitch != 0) {
            blur.radial[3] *= 0.2f;
            RenderPass::SetMotionBlurParams(blur);
        }
    }
}

// Opens each effect group: colour writes without alpha, the stage's effect glare as the fade
// colour, hemisphere light 2.
void Unit::BeginGroups() {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    if (!state->CanRecord()) return;
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    const RenderPass::GlareParams glare = RenderParam::GetEffectGlare();
    const float intensity = glare.values[2];
    const float scale = glare.values[1];
    // Negative glare colours are raised to 0 so that the fade colour cannot subtract light.
    const Eva::EmVector4 colour{std::max(glare.values[5], 0.0f), std::max(glare.values[6], 0.0f),
                                std::max(glare.values[7], 0.0f), 0.0f};
    for (uint32_t group : kEffectGroups) {
        state->SetSortGroup(group);
        // Sub-group 0 and order 0 put this set-up at the start of the group; EndGroups uses
        // sub-group 10 and the order 0xFFFFF for its closing states.
        state->SetSortSubGroup(0);
        state->SetSortOrder(0);
        state->ApplySortKey();
        state->SetColorWriteMaskAt(7, 0);
        state->SetColorWriteMaskAt(7, 1);
        globals->SetFadeColor(1, &intensity, &colour, &scale, 1);
        globals->SetFadeRange(0, nullptr, nullptr, 1);
        RenderParam::ApplyHemiLight(2, nullptr);
        globals->UploadLights();
        // Done for group 32 only; the other three groups leave the effect flags as they are.
        if (group == 32) RenderPass::ClearEffectFlags(2);
    }
}

// Closes each effect group and hands the states back as the passes after it expect them.
void Unit::EndGroups() {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    if (!state->CanRecord()) return;
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    // Must go over the same groups as BeginGroups, or a group would keep the effects' light, fade
    // and write mask.
    for (uint32_t group : kEffectGroups) {
        state->SetSortGroup(group);
        state->SetSortSubGroup(10);
        state->SetSortOrder(0xFFFFF);
        state->ApplySortKey();
        RenderParam::ApplyHemiLight(0, nullptr);
        globals->UploadLights();
        // Mask 15 turns the alpha writes back on that BeginGroups had switched off with 7.
        state->SetColorWriteMaskAt(15, 0);
        state->SetColorWriteMaskAt(15, 1);
        globals->SetFadeColor(0, nullptr, nullptr, nullptr, 1);
        globals->SetFadeRange(0, nullptr, nullptr, 1);
        state->SetCullMode(3);
        state->SetBlendState(0, 0x01220122);
        state->SetAlphaTestEnable(0);
        state->SetDepthState(1, 1);
    }
}

// Each running overlay is drawn by its fighter; the key the fighters leave is put back.
void Unit::DrawPoseOverlays() {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    if (!state->CanRecord()) return;
    // The fighters' drawing moves the sort key, so it is saved here and put back in the state and
    // the writer below.
    const Eva::EmSortKeyParts saved = state->GetSortKeyParts();
    for (int32_t s = 0; s < 2; ++s) {
        const Action::Actor* actor = ActorOfSide(s);
        // A zero duration is the mark of no overlay, so an overlay on its first frame, with
        // nothing elapsed, is still drawn at strength 0.
        if (actor == nullptr || sides_[s].overlayDuration == 0 || snapshots_[s] == nullptr)
            continue;
        // A fighter draws its overlay itself; another actor only when it is a drawer.
        if (const Chara::Actor* fighter = AsFighter(actor))
            Chara::DrawPoseOverlay(*fighter, sides_[s].overlayValue, *snapshots_[s],
                                   GetOverlayStrength(s));
        else if (const auto* drawer = dynamic_cast<const IPoseOverlayDrawer*>(actor))
            drawer->DrawPoseOverlay(sides_[s].overlayValue, *snapshots_[s], GetOverlayStrength(s));
    }
    state->SetSortKeyParts(saved.layer, saved.group, saved.subGroup, saved.order);
    state->GetWriter()->SetSortKey(Eva::EmPackSortKey(saved));
    state->ApplySortKey();
}

void Unit::Render() {
    // The overlays come before the groups are opened, so they are drawn without the effects' write
    // mask and fade colour. The containers must draw between BeginGroups and EndGroups.
    DrawPoseOverlays();
    BeginGroups();
    const Eva::EmCamera* camera = CurrentCamera();
    for (uint32_t kind = 0; kind < 3; ++kind)
        if ((drawMask_ & (1u << kind)) != 0 && containers_[kind])
            containers_[kind]->DrawAll(camera);
    EndGroups();
}

}  // namespace Prelk::Game::Battle::Vfx
