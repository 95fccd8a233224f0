// Traces and the trace container.
#include "battle/world/vfx/vfx_trace_container.h"

#include <algorithm>
#include <climits>

#include "battle/action/action_actor.h"
#include "battle/base/fixed16.h"
#include "battle/world/vfx/vfx_loader.h"
#include "battle/world/vfx/vfx_orientation.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Callers use the result without a null test, so the engine must exist for as long as a Trace
// holds a handle, its destructor included.
TraceEngine* Engine() {
    return TraceEngine::GetInstance();
}

// Null when there is no render system; Draw then leaves without recording anything.
Eva::EmRenderView* View() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    return system != nullptr ? system->GetRenderView() : nullptr;
}

// The shader program of the set's first material; -1 without one.
int32_t ProgramOf(const Eva::EmMaterialSet* materials) {
    const Eva::EmMaterial* first = materials != nullptr ? materials->GetMaterial(0) : nullptr;
    return first != nullptr ? first->GetProgramIndex() : -1;
}

// A trace's length percent rides in the request's first 16-bit word.
int16_t LengthPercent(const SpawnRequest& request) {
    return request.word0;
}

}  // namespace

// ---- Trace ----

Trace::~Trace() {
    // The Trace owns its engine handle. Kill sets the pointer to null after destroying it, so a
    // slot that was already freed destroys nothing here.
    if (trace_ != nullptr) Engine()->Destroy(trace_);
}

int32_t Trace::GetShaderProgram() const {
    return ProgramOf(materials_);
}

// Only x survives, moved by `shift`; height and depth are dropped. A position of (3, 2, 1) with
// shift 0 gives (3, 0, 0, 1).
Eva::EmVector4 Trace::LocalOrigin(float shift) const {
    return {GetPosition()[0] + shift, 0.0f, 0.0f, 1.0f};
}

// From here on the Trace owns `trace`, while the element and the material set are only borrowed
// and must outlive it. A handle already held would be overwritten without being destroyed, so this
// is for a free slot.
void Trace::Bind(const TraceElement* element, TraceHandle* trace, Eva::EmMaterialSet* defaults) {
    element_ = element;
    resourceId_ = element != nullptr ? element->ResourceId : 0;
    materials_ = element != nullptr && element->Materials != nullptr ? element->Materials.get()
                                                                    : defaults;
    trace_ = trace;
    elapsed_ = 0;
    // An unlimited trace's lifetime does not fit 16.16 frames: it draws with progress 0.
    const double frames = static_cast<double>(TraceEngine::GetLifetime(trace)) * 65536.0;
    // The range is tested before the cast because converting an oversized double to an int is
    // undefined. Eight frames give 524288; from about 32768 frames on the value no longer fits and
    // becomes 0.
    lifetime_ = frames < static_cast<double>(INT32_MAX) ? static_cast<int32_t>(frames) : 0;
}

// The links are cleared without touching the neighbours, so the trace must already be out of the
// list or never have been in it, as in RestoreSnapshot's failure path.
void Trace::Kill(int32_t flag) {
    if (trace_ != nullptr) Engine()->Destroy(trace_);
    trace_ = nullptr;
    element_ = nullptr;
    resourceId_ = 0;
    materials_ = nullptr;
    lifetime_ = 0;
    elapsed_ = 0;
    prev = next = nullptr;
    Reset(flag);
}

void Trace::UpdateTransform(const Eva::EmCamera* camera) {
    const Eva::EmMatrix before = GetMatrix();
    Eva::EmMatrix m = before;
    const OrientResult r = ComputeOrientation(*this, IsFirstFrame(), true, &m);
    // With the owner gone, nothing below runs and the last matrix and origin stay as they were.
    if (r == OrientResult::OwnerGone) return;
    // The orientation call works on `m` directly, so any result other than Set falls back to the
    // copy taken beforehand.
    m = r == OrientResult::Set ? m : before;
    // Only side 1 is flipped: an identity matrix gets -1 at [0][0] there and keeps 1 for side 0.
    if (TestFlags(kEffectMirrored) != 0 && GetRequest().ownerSide == 1)
        for (int32_t row = 0; row < 4; ++row) m.m[row][0] = -m.m[row][0];
    StepMatrix(m);
    if (TestFlags(kEffectScreenDepth) != 0) {
        SetTranslation(GetPosition());
        ProjectScreenOffset(GetMatrix(), camera);
    }
    // The matrix gets the plain origin, while the engine's origin is also moved by the screen
    // offset. This comes after the screen-depth step, so it has the last word on the translation.
    if (TestFlags(kEffectLocalSpace) != 0) {
        const Eva::EmVector4 o = LocalOrigin(0.0f);
        SetTranslation(&o.x);
        if (trace_ != nullptr) Engine()->SetOrigin(trace_, LocalOrigin(GetScreenOffset()), false);
    }
}

int32_t Trace::Update(const Eva::EmCamera* camera) {
    // A lost owner ends an EndKind 1 trace at once; the others are stopped and go on until their
    // ribbon has aged out. Stop normally clears the follow flags, so the owner is not looked up
    // again; EndKind 3 keeps them.
    if (TestFlags(kEffectFollowPosition) != 0 && TrackOwner(camera) == 0) {
        if (GetRecord() != nullptr && GetRecord()->EndKind == 1) return 0;
        Stop();
    }
    // The flags are read again after a possible Stop. A trace that has just lost its follow flags
    // is therefore not placed anew, unless this is its first frame.
    if (IsFirstFrame() || TestFlags(kEffectFollowPosition | kEffectFollowOrientation) != 0)
        UpdateTransform(camera);
    AdvanceAnimation();
    // The sum is made in 64 bits and capped, so the clock of a trace that runs very long stays at
    // its maximum instead of wrapping to a negative time.
    elapsed_ = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(elapsed_) + GetSpeed(), INT32_MAX));
    UpdateTimeline(FixedToFloat(elapsed_));
    // At speed 0 the trace is kept, but no events fire and the engine is not updated, so its
    // ribbon does not age.
    if (GetSpeed() == 0) return 1;
    FireEvents(FixedToFloat(elapsed_), nullptr);
    if (trace_ == nullptr) return 0;
    Engine()->Update(trace_, FixedToFloat(GetSpeed()), camera);
    return Engine()->IsFinished(trace_) ? 0 : 1;
}

void Trace::Draw(const Eva::EmCamera*) {
    // A trace on its first frame is not drawn yet, and a slot without an engine trace has nothing
    // to draw.
    if (IsFirstFrame() || IsVisible() == 0 || trace_ == nullptr) return;
    Eva::EmRenderView* view = View();
    if (view == nullptr || !view->GetRenderState()->CanRecord()) return;
    Eva::EmRenderState* state = view->GetRenderState();
    const EffectRecord* record = GetRecord();
    // Group, sub-group and order must all be set before ApplySortKey, and that before the engine
    // draws.
    state->SetSortGroup(ChooseEffectGroup(record, materials_));
    state->SetSortSubGroup(record != nullptr && record->SortSubGroup == 1 ? 3 : 1);
    state->SetSortOrder(kTraceSortOrder);
    state->ApplySortKey();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    if (TestFlags(kEffectScreenDepth) != 0) {
        globals->SetProjectedPoint(0, nullptr, 1);
    } else {
        const int32_t attach = record != nullptr ? record->AttachKind : 0;
        const Action::Actor* owner = GetRequest().owner;
        const float* p = (attach == kAttachOwner || attach == kAttachFighter) && owner != nullptr
                             ? owner->GetPosition()
                             : GetPosition();
        // A local-space trace stands on its ground line.
        const bool local = TestFlags(kEffectLocalSpace) != 0 && p == GetPosition();
        const Eva::EmVector4 point{p[0], local ? 0.0f : p[1], local ? 0.0f : p[2],
                                   SceneFactor()};
        globals->SetProjectedPoint(1, &point, 1);
    }
    globals->SetWorld(GetMatrix());
    // The scope object has to live until the engine has drawn, so the draw stays in the same
    // block.
    Eva::EmViewOverrideScope overrides(view);
    overrides.Set(materials_, element_ != nullptr ? element_->Textures : nullptr);
    // Both clocks are 16.16, so the scale cancels out: 131072 of 524288, two frames of eight,
    // gives 0.25. The test for a positive lifetime also prevents a division by zero.
    globals->elapsedVector =
        lifetime_ > 0 ? Eva::EmVector4{static_cast<float>(elapsed_) / static_cast<float>(lifetime_),
                                       0.0f, 0.0f, 0.0f}
                      : Eva::EmVector4{};
    Engine()->Draw(trace_);
}

void Trace::Stop() {
    EndLightGracefully();
    // Checked before the flag is set below, so the stop events fire once even if Stop is called
    // again, which can happen each frame for an EndKind 3 trace whose owner is lost.
    if (TestFlags(kEffectStopping) == 0) FireEvents(kEventTimeStop, nullptr);
    uint32_t flags = GetFlags() | kEffectStopping;
    flags &= ~(kEffectHoldAnimation | 0x2000u | kEffectTimelineLoops | kEffectFreezeWithOwner);
    if (GetRecord() == nullptr || GetRecord()->EndKind != 3)
        flags &= ~(kEffectFollowPosition | kEffectFollowOrientation);
    SetFlags(flags);
    Eva::EmMatrix identity;
    identity.SetIdentity();
    StepMatrix(identity);
    // The handle is detached, not destroyed: later updates still age the points already laid, and
    // Update returns 0 once the engine reports the trace finished.
    if (trace_ != nullptr) Engine()->Detach(trace_);
}

// ---- TraceContainer ----

TraceContainer::TraceContainer() : EffectContainer(/*clearTransientRewinds=*/true) {}

// An earlier Shutdown does no harm, since it leaves `defaults_` null and deleting null does
// nothing.
TraceContainer::~TraceContainer() {
    Shutdown();
}

void TraceContainer::Init(int32_t capacity) {
    // Calling Init again keeps the existing default set. Capacity 0 yields the full 64 slots,
    // while 2 yields just two.
    if (defaults_ == nullptr) defaults_ = MakeDefaultMaterials(kTraceDefaultProgram);
    Engine()->Reserve(kTraceSlotReserve);
    BuildPool(capacity, kTraceCapacity);
}

void TraceContainer::Shutdown() {
    // Live traces may point at the default materials, so they are cleared before the set is
    // deleted.
    ClearAll();
    delete defaults_;
    defaults_ = nullptr;
    FreePool();
}

void TraceContainer::DrawAll(const Eva::EmCamera* camera) {
    DrawChain([this, camera](Trace* t) {
        if (!t->IsFirstFrame() && t->IsVisible() != 0 && t->IsActive()) ++drawn_;
        t->Draw(camera);
    });
}

// Every refusal returns -1. Those before Setup leave the chosen slot untouched; only a failed
// engine start has something to undo.
int32_t TraceContainer::Emit(uint32_t resourceId, const SpawnRequest& request,
                             const EffectRecord* record, const Eva::EmCamera* camera) {
    if (record == nullptr || camera == nullptr || pool_.empty()) return -1;
    const int32_t owner = OwnerIndex(resourceId, request.resourcePlayer);
    // Admit goes first because it can remove the earlier trace of a unique emitter, and the search
    // for a slot should see the result.
    if (!Admit(resourceId, request, *record) || FindFreeSlot() == nullptr) return -1;
    const TraceElement* element =
        lookup_ ? lookup_(resourceId, owner) : Loader::GetInstance()->FindEntryType2(resourceId, owner);
    if (element == nullptr || element->Template == nullptr) return -1;
    std::size_t lightSize = 0;
    const uint8_t* lights = Loader::GetInstance()->GetLightData(
        static_cast<int32_t>(GetIdBank(resourceId)), owner, &lightSize);
    Trace* t = FindFreeSlot();
    // The search leaves the cursor on the slot it found, so the index is read before anything can
    // move it.
    const uint32_t slot = cursor_;
    // Setup precedes the engine's Create because the owner and the length percent are then read
    // from the slot's own request, not from the caller's.
    t->Setup(request, record, lights, lightSize);
    // The slot's owner comes from the set-up (a fighter-attached record finds its fighter).
    const Action::Actor* traceOwner = t->GetRequest().owner;
    // The material choice must match the one in Bind, or the engine would start with the program
    // of a different set than the one drawn.
    const int32_t program =
        ProgramOf(element->Materials != nullptr ? element->Materials.get() : defaults_);
    TraceHandle* handle =
        Engine()->Create(element->Template, program, traceOwner, LengthPercent(t->GetRequest()));
    if (handle == nullptr) {
        // The slot stays free; its effect part is already set up and is reset here so that no
        // light or time line of a trace that never ran lingers.
        t->Reset(1);
        return -1;
    }
    t->Bind(element, handle, defaults_);
    // The origin is in place before the first Update runs the engine.
    if (t->TestFlags(kEffectLocalSpace) != 0)
        Engine()->SetOrigin(handle, t->LocalOrigin(0.0f), true);
    t->Update(camera);
    // Update fires events for the clock it has already advanced, so those at time 0 get a call of
    // their own.
    t->FireEvents(0.0f, nullptr);
    Append(t);
    AdvanceCursor(slot);
    // Slot 3 becomes 0x2000003; the high bits let Get refuse handles of other effect kinds.
    return static_cast<int32_t>(slot) | kTraceHandleKind;
}

Effect* TraceContainer::Get(int32_t handle) {
    return ByHandle(handle, kElementTrace);
}

void TraceContainer::KillByHandle(int32_t handle, int32_t flag) {
    if (auto* t = static_cast<Trace*>(Get(handle))) Remove(t, flag);
}

// There is a single snapshot, and each save replaces the last. Elements and material sets are
// stored as bare pointers, so they must still be loaded when it is restored.
void TraceContainer::SaveSnapshot(const GameMementoKey& key) {
    saved_ = true;
    savedKey_ = key;
    savedSetup_ = setup_;
    savedCursor_ = cursor_;
    savedTraces_.clear();
    for (Trace* t = head_.next; t != &tail_ && savedTraces_.size() < kTraceCapacity; t = t->next) {
        SavedTrace s;
        s.slot = static_cast<uint32_t>(SlotOf(t));
        s.element = t->element_;
        s.resourceId = t->resourceId_;
        s.materials = t->materials_;
        s.lifetime = t->lifetime_;
        s.elapsed = t->elapsed_;
        s.hadTrace = t->trace_ != nullptr;
        t->SaveMemento(&s.effect);
        if (t->trace_ != nullptr) {
            // SaveState writes through a raw pointer, so the buffer is given the engine's size for
            // this trace first.
            s.engineState.resize(Engine()->GetStateSize(t->trace_));
            Engine()->SaveState(t->trace_, s.engineState.data());
        }
        savedTraces_.push_back(std::move(s));
    }
}

void TraceContainer::RestoreSnapshot(const GameMementoKey& key) {
    // Clearing comes before the key is checked, so an unknown key leaves the container empty
    // instead of keeping the current traces.
    ClearAll();
    if (!saved_ || !(savedKey_ == key)) return;
    setup_ = savedSetup_;
    // With the cursor back, later starts search from the same slot as they did after the save.
    cursor_ = savedCursor_;
    for (const SavedTrace& s : savedTraces_) {
        if (s.slot >= pool_.size() || !s.hadTrace || s.element == nullptr) continue;
        Trace* t = pool_[s.slot].get();
        // The effect comes back first, because the engine trace is created from the owner and
        // length percent in its restored request.
        t->RestoreMemento(&s.effect);
        TraceHandle* handle = Engine()->Create(s.element->Template, ProgramOf(s.materials),
                                               t->GetRequest().owner,
                                               LengthPercent(t->GetRequest()));
        // Without a trace the restored effect has nothing to run: it stays free.
        if (handle == nullptr || Engine()->GetStateSize(handle) != s.engineState.size()) {
            // The slot does not own the new handle yet, so Kill would not destroy it. The size
            // test keeps RestoreState from reading a buffer made for a different layout.
            if (handle != nullptr) Engine()->Destroy(handle);
            t->Kill(1);
            continue;
        }
        if (t->TestFlags(kEffectLocalSpace) != 0)
            Engine()->SetOrigin(handle, t->LocalOrigin(0.0f), false);
        Engine()->RestoreState(handle, s.engineState.data());
        // The fields are set one by one because Bind would put the elapsed time back to 0 and work
        // out the lifetime anew.
        t->element_ = s.element;
        t->resourceId_ = s.resourceId;
        t->materials_ = s.materials;
        t->trace_ = handle;
        t->lifetime_ = s.lifetime;
        t->elapsed_ = s.elapsed;
        // Entries were saved in list order, so appending them in turn rebuilds the same order.
        Append(t);
    }
}

}  // namespace Prelk::Game::Battle::Vfx
