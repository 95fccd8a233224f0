// Render system state and the renderer's engine tables.
#include "render/core/em_render_system.h"

#include "platform/afx_device.h"

namespace Prelk::Eva {

// The instance is built on the first call and lives until the program exits; callers share the
// pointer and must not delete it.
EmRenderSystem* EmRenderSystem::GetInstance() {
    static EmRenderSystem instance;
    return &instance;
}

// Members are constructed before this body runs, so the initial states take their size from the
// screen width and height the shader globals start with.
EmRenderView::EmRenderView() {
    renderState_.InitStates(shaderGlobals_.screenWidth, shaderGlobals_.screenHeight);
    frustumView.SetIdentity();
}

void EmRenderView::CopyFrom(const EmRenderView& other) {
    shaderGlobals_ = other.shaderGlobals_;
    // The assignment above takes over the other view's globals, so they are bound again to this
    // view's own render state; otherwise this view could work through the other's.
    shaderGlobals_.BindRenderState(&renderState_);
    renderState_.CopyStatesFrom(other.renderState_);
    viewFlags = other.viewFlags;
    overrideTextureList = other.overrideTextureList;
    overrideMaterialSet = other.overrideMaterialSet;
    bindTexture = other.bindTexture;
    bindStage = other.bindStage;
    frustum = other.frustum;
    culling_ = other.culling_;
    frustumView = other.frustumView;
    materialIndex = other.materialIndex;
    animationChannel = other.animationChannel;
}

// Keeps the frustum twice: as four editable fields and whole in culling_. GetCullingFrustum hands
// out the whole one only while the fields still match, so a near plane built as 0.1 and later set
// to 0.5 gives null.
void EmRenderView::SetCullingFrustum(const EmFrustum& built) {
    frustum.fieldOfView = built.fov;
    frustum.aspect = built.aspect;
    frustum.nearPlane = built.nearPlane;
    frustum.farPlane = built.farPlane;
    culling_ = built;
}

const EmFrustum* EmRenderView::GetCullingFrustum() const {
    // Exact comparisons: fields written since (or a NaN) make the caller build its own.
    const bool same = culling_.fov == frustum.fieldOfView && culling_.aspect == frustum.aspect &&
                      culling_.nearPlane == frustum.nearPlane &&
                      culling_.farPlane == frustum.farPlane;
    return same ? &culling_ : nullptr;
}

void EmRenderView::ResetView(uint32_t width, uint32_t height) {
    shaderGlobals_.Reset(width, height);
    renderState_.ApplyDefaultStates();
}

void EmRenderSystem::Initialize(uint32_t commandWords, uint32_t commandLists,
                                int32_t renderThreadEnabled) {
    // A repeated call lets go of the previous arena before Init sets up the new one; on the first
    // call this does nothing.
    FreeArena();
    initialized_ = true;
    commandWords_ = commandWords;
    commandLists_ = commandLists;
    // Without its arena the game records nothing (the frame shows only the platform's clear).
    arenaReady_ = arena_.Init(commandWords, commandLists) == 0;
    if (arenaReady_) view_.GetRenderState()->AttachArena(&arena_);
    view_.GetShaderGlobals()->BindRenderState(view_.GetRenderState());
    // Runs after the arena is attached and the globals are bound, so that the upload has somewhere
    // to be recorded.
    view_.GetShaderGlobals()->ResetAndUpload();
    flags_ = renderThreadEnabled != 0 ? flags_ | kRenderThreadFlag : flags_ & ~kRenderThreadFlag;
}

// The order matters: the writer is detached first, then the lists give up their references, and
// only then does the memory holding them go. Clearing arenaReady_ makes a second call harmless.
void EmRenderSystem::FreeArena() {
    if (!arenaReady_) return;
    EmRenderState* state = view_.GetRenderState();
    // A writer that has been pointed at another arena keeps it.
    if (state->GetWriter()->GetArena() == &arena_) state->AttachArena(nullptr);
    // Lists recorded since the last merge hold references to the resources they name.
    Afx::Device::GetInstance().ReleaseLists(&arena_);
    arena_.Free();
    arenaReady_ = false;
}

void EmRenderSystem::FlushDeferredReleases() {
    // Counts every call, including those that drain nothing because the render thread flag is off.
    ++flushCount_;
    if ((flags_ & kRenderThreadFlag) != 0) view_.GetRenderState()->DrainReleaseQueues();
}

void EmRenderSystem::Finalize() {
    // Must come before the flag is cleared below, since the queues are drained only while it is
    // set.
    FlushDeferredReleases();
    FreeArena();
    // No render thread runs after shut-down: what is released from now on goes at once.
    flags_ &= ~kRenderThreadFlag;
    initialized_ = false;
    device_ = nullptr;
}

void EmRenderSystem::OnDeviceLost() {
    if (poolListener_ != nullptr) poolListener_->ReleaseDeviceObjects();
    if (deviceObjectListener_ != nullptr) deviceObjectListener_->ReleaseDeviceObjects();
    // Comes after both listeners, so releases they queue are drained within the same call.
    FlushDeferredReleases();
    ++lostCount_;
}

void EmRenderSystem::OnDeviceReset() {
    if (poolListener_ != nullptr) poolListener_->RestoreDeviceObjects();
    if (deviceObjectListener_ != nullptr) deviceObjectListener_->RestoreDeviceObjects();
    // Uploaded again once the listeners have restored their objects.
    view_.GetShaderGlobals()->ResetAndUpload();
    ++resetCount_;
}

// This only constructs the table; filling it is a separate Initialize call, as for the three
// shader tables below.
EmVertexFormatTable* EmVertexFormatTable::GetInstance() {
    static EmVertexFormatTable instance;
    return &instance;
}
EmVertexShaderTable* EmVertexShaderTable::GetInstance() {
    static EmVertexShaderTable instance;
    return &instance;
}
EmPixelShaderTable* EmPixelShaderTable::GetInstance() {
    static EmPixelShaderTable instance;
    return &instance;
}
EmShaderTable* EmShaderTable::GetInstance() {
    static EmShaderTable instance;
    return &instance;
}

EmModelRegistry* EmModelRegistry::GetInstance() {
    static EmModelRegistry instance;
    return &instance;
}

}  // namespace Prelk::Eva
