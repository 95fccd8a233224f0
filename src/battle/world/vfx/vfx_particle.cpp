// Particles and the particle container.
#include "battle/world/vfx/vfx_particle.h"

#include <algorithm>
#include <climits>

#include "battle/action/action_actor.h"
#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/world/vfx/vfx_loader.h"
#include "battle/world/vfx/vfx_orientation.h"
#include "platform/afx_system.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Runs each particle as a pooled wrapper around one engine effect instance. Emit creates the
// instance, binds it to a free slot, runs a first update and links the particle into the active
// list; later frames update and draw that list until Update returns 0 or the particle is killed.
// World-space particles pass their transform to the instance as an emitter matrix, local-space
// ones through the world matrix from DrawMatrix. A slot's instance pointer also marks it as
// active, so binding and killing must keep the two in step.
constexpr uint32_t kInstanceFastMotion = 0x01000000;
// The frame rate the instances count seconds by when the frame time says nothing.
constexpr float kFrameRate = 60.0f;

// An uninitialised manager counts as none, so callers need a single null test before they create,
// stop or destroy instances.
Eva::EmEffectManager* Manager() {
    Eva::EmEffectManager* manager = Eva::EmEffectManager::GetInstance();
    return manager != nullptr && manager->IsInitialized() ? manager : nullptr;
}

Eva::EmRenderView* View() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    return system != nullptr ? system->GetRenderView() : nullptr;
}

// The instances count real seconds: at the application's frame rate (60 when the frame time
// is too short to read) ...
float FrameRate() {
    const float seconds = Afx::System::GetInstance()->GetAppTimer()->GetDeltaSeconds();
    return seconds > 1e-6f ? 1.0f / seconds : kFrameRate;
}

// ... and without the battle's base time factor, which the effect's speed already carries (a
// battle run at twice the base step still shows its sparks for as many seconds).
float BaseStepDivisor() {
    const ISystem* system = ISystem::GetInstance();
    const float base = system != nullptr ? FixedToFloat(system->GetFrameStep()) : 1.0f;
    return base < 1e-6f ? 1.0f : 1.0f / base;
}

Eva::EmVector4 Row(const Eva::EmMatrix& m, int32_t r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]};
}

}  // namespace

// ---- Particle ----

Particle::~Particle() {
    // Kill nulls the pointer, so an instance already destroyed there is not destroyed again.
    if (instance_ != nullptr)
        if (Eva::EmEffectManager* manager = Manager()) manager->DestroyInstance(instance_);
}

void Particle::SetMatrix(const Eva::EmMatrix& matrix) {
    Effect::SetMatrix(matrix);
    // A local-space particle hands its instance nothing here; its matrix reaches the shader as the
    // world matrix in Update and Draw.
    if (TestFlags(kEffectLocalSpace) != 0 || instance_ == nullptr) return;
    // The scale goes into a copy. Scaling the stored matrix would multiply it in again at the next
    // update.
    Eva::EmMatrix scaled = matrix;
    ScaleRows(&scaled, GetScale());
    instance_->SetEmitterMatrix(scaled, true);
    const float* p = GetPosition();
    instance_->SetPosition({p[0], p[1], p[2], p[3]});
}

void Particle::Bind(const ParticleElement* element, Eva::EmEffectInstance* instance,
                    Eva::EmMaterialSet* defaults) {
    // An instance already held is overwritten, not destroyed, so the slot must come without one.
    // The clock restarts at 0 as well, which a restore has to undo afterwards.
    element_ = element;
    resourceId_ = element != nullptr ? element->ResourceId : 0;
    materials_ = element != nullptr && element->Materials != nullptr ? element->Materials.get()
                                                                    : defaults;
    instance_ = instance;
    elapsed_ = 0;
}

void Particle::Kill(int32_t flag) {
    element_ = nullptr;
    resourceId_ = 0;
    materials_ = nullptr;
    if (instance_ != nullptr)
        if (Eva::EmEffectManager* manager = Manager()) manager->DestroyInstance(instance_);
    instance_ = nullptr;
    elapsed_ = 0;
    // The links are cleared without joining the neighbours, so a particle in the active list must
    // be unlinked before it gets here.
    prev = next = nullptr;
    Reset(flag);
}

void Particle::UpdateTransform(const Eva::EmCamera* camera) {
    const Eva::EmMatrix before = GetMatrix();
    Eva::EmMatrix m = before;
    const OrientResult r = ComputeOrientation(*this, IsFirstFrame(), true, &m);
    // With the owner gone the matrix, the emitter and the position sent to the instance all stay
    // as they were last frame.
    if (r == OrientResult::OwnerGone) return;
    StepMatrix(r == OrientResult::Set ? m : before);
    const bool local = TestFlags(kEffectLocalSpace) != 0;
    if (!local && instance_ != nullptr) {
        Eva::EmMatrix scaled = GetMatrix();
        ScaleRows(&scaled, GetScale());
        instance_->SetEmitterMatrix(scaled, true);
    }
    if (TestFlags(kEffectScreenDepth) != 0) {
        // The offset is projected from the particle's own matrix in local space and from the
        // identity in world space.
        Eva::EmMatrix reference;
        reference.SetIdentity();
        if (local) reference = GetMatrix();
        ProjectScreenOffset(reference, camera);
    }
    const float* p = GetPosition();
    if (local) {
        SetTranslation(p);
    } else if (instance_ != nullptr) {
        // The screen offset is added to the x passed on, not to the stored position, so it does
        // not build up from frame to frame. Local-space particles get theirs in DrawMatrix.
        instance_->SetPosition({p[0] + GetScreenOffset(), p[1], p[2], p[3]});
    }
}

bool Particle::DrawMatrix(const Eva::EmCamera* camera, Eva::EmMatrix* m) const {
    // World-space particles start from the identity because the emitter matrix already places
    // them; using their own matrix here would apply it twice.
    m->SetIdentity();
    if (TestFlags(kEffectLocalSpace) != 0) {
        *m = GetMatrix();
        m->m[3][0] += GetScreenOffset();
    }
    if (TestFlags(kEffectCameraRelative) != 0) {
        if (camera == nullptr) return false;
        // The battle's camera: a stale view is rebuilt before it is read.
        auto* writable = const_cast<Eva::EmCamera*>(camera);
        if ((writable->GetDirty() & 1u) != 0) writable->UpdateView();
        Eva::EmMatrix view = camera->GetView();
        // With the translation row cleared, the inverse carries the camera's axes but not its
        // place, so the particle turns with the camera without being moved by it.
        view.m[3][0] = view.m[3][1] = view.m[3][2] = 0.0f;
        view.m[3][3] = 1.0f;
        Eva::EmMatrix inverse;
        inverse.SetInverse(view);
        Eva::EmMatrixMultiply(*m, inverse, *m);
    }
    return true;
}

int32_t Particle::Update(const Eva::EmCamera* camera) {
    // When the owner can no longer be followed, end kind 1 removes the particle at once; other
    // kinds stop it and let the instance run out.
    if (TestFlags(kEffectFollowPosition) != 0 && TrackOwner(camera) == 0) {
        if (GetRecord() != nullptr && GetRecord()->EndKind == 1) return 0;
        Stop();
    }
    // A particle that follows nothing is placed on its first frame and then keeps that transform.
    if (IsFirstFrame() || TestFlags(kEffectFollowPosition | kEffectFollowOrientation) != 0)
        UpdateTransform(camera);
    AdvanceAnimation();
    // Elapsed effect time saturates rather than wrapping after 32768 frames.
    elapsed_ = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(elapsed_) + GetSpeed(), INT32_MAX));
    UpdateTimeline(FixedToFloat(elapsed_));
    // At speed 0 the clock has not moved, so the particle leaves before its events and its
    // instance are touched. Returning 1 keeps it alive through a time stop.
    if (GetSpeed() == 0) return 1;
    FireEvents(FixedToFloat(elapsed_), nullptr);
    if (instance_ == nullptr) return 1;  // restored without an instance
    Eva::EmMatrix m;
    if (!DrawMatrix(camera, &m)) return 0;
    ScaleRows(&m, GetScale());
    if (Eva::EmRenderView* view = View()) view->GetShaderGlobals()->SetWorld(m);
    instance_->SetAuxVector({0.0f, 0.0f, 0.0f, 0.0f});
    // The motion is the change of the translation row since the previous matrix: from x = 2 to x =
    // 5 it is 3 along x.
    const Eva::EmVector4 now = Row(GetMatrix(), 3);
    const Eva::EmVector4 before = Row(GetPreviousMatrix(), 3);
    static const float kFast[4] = {1.6f, 0.4f, 0.2f, 0.8f};
    static const float kSlow[4] = {0.8f, 0.4f, 0.1f, 0.4f};
    instance_->SetMotion((instance_->GetFlagsHigh() & kInstanceFastMotion) != 0 ? kFast : kSlow,
                         {now.x - before.x, now.y - before.y, now.z - before.z, now.w - before.w});
    // At a base step of 2.0 the speed is 2.0 and the divisor 0.5, so the instance advances 1 step
    // per frame; with no readable frame time that step lasts 1/60 s.
    instance_->SetRate(FixedToFloat(GetSpeed()) * BaseStepDivisor(), FrameRate());
    Eva::EmEffectManager* manager = Manager();
    if (manager == nullptr) return 0;
    manager->UpdateInstance(instance_, m);
    return instance_->IsFinished() ? 0 : 1;
}

void Particle::Draw(const Eva::EmCamera* camera) {
    if (IsFirstFrame() || IsVisible() == 0 || instance_ == nullptr) return;
    Eva::EmRenderView* view = View();
    Eva::EmEffectManager* manager = Manager();
    if (view == nullptr || manager == nullptr || !view->GetRenderState()->CanRecord()) return;
    Eva::EmRenderState* state = view->GetRenderState();
    const EffectRecord* record = GetRecord();
    state->SetSortGroup(ChooseEffectGroup(record, materials_));
    state->SetSortSubGroup(record != nullptr && record->SortSubGroup == 1 ? 3 : 1);
    state->SetSortOrder(kParticleSortOrder);
    // The key is applied after group, subgroup and order are set, and before anything is drawn.
    state->ApplySortKey();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    globals->SetProjectedPoint(0, nullptr, 1);
    if (TestFlags(kEffectScreenDepth) != 0) {
        manager->SetDrawMode(0, nullptr);
    } else {
        const int32_t attach = record != nullptr ? record->AttachKind : 0;
        const Action::Actor* owner = GetRequest().owner;
        // A particle attached to an owner or fighter passes the owner's position as its reference
        // point, and falls back to its own when there is no owner.
        const float* p = (attach == kAttachOwner || attach == kAttachFighter) && owner != nullptr
                             ? owner->GetPosition()
                             : GetPosition();
        const float point[4] = {p[0], p[1], p[2], SceneFactor()};
        manager->SetDrawMode(1, point);
    }
    Eva::EmMatrix m;
    if (!DrawMatrix(camera, &m)) return;
    // World-space particles already carry the scale in their emitter matrix. Here it is added for
    // mirrored local-space particles of owner side 1.
    if (TestFlags(kEffectLocalSpace) != 0 && TestFlags(kEffectMirrored) != 0 &&
        GetRequest().ownerSide == 1)
        ScaleRows(&m, GetScale());
    globals->SetWorld(m);
    Eva::EmViewOverrideScope overrides(view);
    overrides.Set(materials_, element_ != nullptr ? element_->Textures : nullptr);
    if (instance_->IsLit()) SelectLights(GetPosition(), false, globals);
    manager->DrawInstance(view, instance_);
}

void Particle::Stop() {
    EndLightGracefully();
    // Stop can run again on later frames, since end kind 3 goes on following a lost owner; the
    // flag keeps the stop events from firing each time. The flags are read after the events, so
    // changes the events make to them are kept.
    if (TestFlags(kEffectStopping) == 0) FireEvents(kEventTimeStop, nullptr);
    uint32_t flags = GetFlags() | kEffectStopping;
    flags &= ~(kEffectHoldAnimation | 0x2000u | kEffectTimelineLoops | kEffectFreezeWithOwner);
    // End kind 3 goes on following its owner while it runs out; the others, and a particle without
    // a record, stay where they stopped.
    if (GetRecord() == nullptr || GetRecord()->EndKind != 3)
        flags &= ~(kEffectFollowPosition | kEffectFollowOrientation);
    SetFlags(flags);
    if (instance_ != nullptr)
        if (Eva::EmEffectManager* manager = Manager()) manager->StopInstance(instance_);
}

// ---- ParticleContainer ----

ParticleContainer::ParticleContainer() : EffectContainer(/*clearTransientRewinds=*/true) {}

ParticleContainer::~ParticleContainer() {
    Shutdown();
}

void ParticleContainer::Init(int32_t capacity) {
    // A repeated Init keeps the existing set, because bound particles may hold plain pointers to
    // it.
    if (defaults_ == nullptr) defaults_ = MakeDefaultMaterials(kParticleDefaultProgram);
    BuildPool(capacity, kParticleCapacity);
}

void ParticleContainer::Shutdown() {
    delete defaults_;
    defaults_ = nullptr;
    ClearAll();
    FreePool();
}

void ParticleContainer::UpdateAll(const Eva::EmCamera* camera) {
    // The instances load their own world matrix into the globals; the scene's comes back after.
    Eva::EmRenderView* view = View();
    // Saved by value, since each particle's update overwrites the world matrix in the globals.
    const Eva::EmMatrix saved = view != nullptr ? view->GetShaderGlobals()->world : Eva::EmMatrix{};
    EffectContainer::UpdateAll(camera);
    if (view != nullptr) view->GetShaderGlobals()->SetWorld(saved);
}

void ParticleContainer::DrawAll(const Eva::EmCamera* camera) {
    DrawChain([camera](Particle* p) { p->Draw(camera); });
}

int32_t ParticleContainer::Emit(uint32_t resourceId, const SpawnRequest& request,
                                const EffectRecord* record, const Eva::EmCamera* camera) {
    if (record == nullptr || camera == nullptr || pool_.empty()) return -1;
    const int32_t owner = OwnerIndex(resourceId, request.resourcePlayer);
    if (!Admit(resourceId, request, *record) || FindFreeSlot() == nullptr) return -1;
    const ParticleElement* element =
        lookup_ ? lookup_(resourceId, owner) : Loader::GetInstance()->FindEntryType1(resourceId, owner);
    // A missing element or template is refused before an instance exists, so there is nothing to
    // undo.
    if (element == nullptr || element->Template == nullptr) return -1;
    Eva::EmEffectManager* manager = Manager();
    Eva::EmEffectInstance* instance =
        manager != nullptr ? manager->CreateInstance(element->Template, 0, 0) : nullptr;
    // A slot bound without an instance would still count as free, so the emission is refused
    // instead.
    if (instance == nullptr) return -1;
    std::size_t lightSize = 0;
    const uint8_t* lights = Loader::GetInstance()->GetLightData(
        static_cast<int32_t>(GetIdBank(resourceId)), owner, &lightSize);
    Particle* p = FindFreeSlot();
    const uint32_t slot = cursor_;
    p->Bind(element, instance, defaults_);
    p->Setup(request, record, lights, lightSize);
    if (p->TestFlags(kEffectMirrored) != 0 && request.ownerSide == 1)
        instance->SetMirror(p->TestFlags(kEffectLocalSpace) != 0 ? 1u : 3u, true);
    // The slot is taken from here on (it holds an instance): starts from its time-0 events
    // search past it, and may move the cursor, so the handle is this slot's.
    p->Update(camera);
    p->FireEvents(0.0f, nullptr);
    Append(p);
    AdvanceCursor(slot);
    // Slot 77 gives 0x100004D: the slot in the low bits, the kind above them.
    return static_cast<int32_t>(slot) | kParticleHandleKind;
}

Effect* ParticleContainer::Get(int32_t handle) {
    return ByHandle(handle, kElementParticle);
}

void ParticleContainer::KillByHandle(int32_t handle, int32_t flag) {
    if (auto* p = static_cast<Particle*>(Get(handle))) Remove(p, flag);
}

void ParticleContainer::SaveSnapshot(const GameMementoKey& key) {
    saved_ = true;
    savedKey_ = key;
    savedSetup_ = setup_;
    savedCursor_ = cursor_;
    savedParticles_.clear();
    // Walking the list, not the pool, stores the particles in emission order, and the restore
    // appends them in that same order.
    for (Particle* p = head_.next; p != &tail_ && savedParticles_.size() < kParticleCapacity;
         p = p->next) {
        SavedParticle s;
        s.slot = static_cast<uint32_t>(SlotOf(p));
        // The element and the materials are stored as plain pointers, so both must still exist
        // when the snapshot is restored.
        s.element = p->element_;
        s.resourceId = p->resourceId_;
        s.materials = p->materials_;
        s.elapsed = p->elapsed_;
        s.hadInstance = p->instance_ != nullptr;
        p->SaveMemento(&s.effect);
        if (p->instance_ != nullptr) {
            // The buffer must have its full size before SaveState writes through the pointer into
            // it.
            s.instanceState.resize(p->instance_->GetMementoSize());
            uint8_t* stream = s.instanceState.data();
            p->instance_->SaveState(stream);
        }
        savedParticles_.push_back(std::move(s));
    }
}

void ParticleContainer::RestoreSnapshot(const GameMementoKey& key) {
    ClearAll();
    // The container has been cleared by now, so an unknown key leaves it empty instead of keeping
    // the current particles.
    if (!saved_ || !(savedKey_ == key)) return;
    setup_ = savedSetup_;
    // With the cursor back, the next emission starts its slot search from the same place as after
    // the save.
    cursor_ = savedCursor_;
    Eva::EmEffectManager* manager = Manager();
    for (const SavedParticle& s : savedParticles_) {
        if (s.slot >= pool_.size()) continue;
        Particle* p = pool_[s.slot].get();
        p->RestoreMemento(&s.effect);
        Eva::EmEffectInstance* instance = nullptr;
        // This reads the first-frame and visibility state that RestoreMemento has just put back,
        // so the memento must be restored first.
        const bool wanted = s.hadInstance || (!p->IsFirstFrame() && p->IsVisible() != 0);
        if (wanted && manager != nullptr && s.element != nullptr && s.element->Template != nullptr)
            instance = manager->CreateInstance(s.element->Template, 0, 0);
        p->Bind(s.element, instance, s.materials);
        // Bind has chosen materials from the element and set the clock to 0, so the saved values
        // must be written after it.
        p->materials_ = s.materials;
        p->elapsed_ = s.elapsed;
        if (instance != nullptr && !s.instanceState.empty()) {
            const uint8_t* stream = s.instanceState.data();
            instance->RestoreState(stream);
        }
        // A particle restored without an instance skips its update and draw.
        if (instance == nullptr) {
            // The particle is not in the list yet, so Kill is enough and its slot becomes free
            // again.
            p->Kill(1);
            continue;
        }
        Append(p);
    }
}

}  // namespace Prelk::Game::Battle::Vfx
