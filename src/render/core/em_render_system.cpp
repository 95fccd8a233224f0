// Render system state and the renderer's engine tables.
#include "render/core/em_render_system.h"

#include "platform/afx_device.h"

namespace Prelk::Eva {

EmRenderSystem* EmRenderSystem::GetInstance() {
    static EmRenderSystem instance;
    return &instance;
}

namespace {
constexpr uint32_t kFrameCullMode = 3;  // counter-clockwise faces are culled
}  // namespace

void EmRenderView::BeginFrame() {
    filled_.clear();
    renderState_.ApplySortKey();
    renderState_.SetDepthState(1, 1);
    renderState_.SetBlendState(0, kEmBlendOff);
    if (renderState_.CanRecord()) renderState_.GetWriter()->SetCullMode(kFrameCullMode);
}

void EmRenderView::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    if (renderState_.CanRecord() && width > 0 && height > 0)
        renderState_.GetWriter()->SetViewport(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                              static_cast<uint32_t>(width),
                                              static_cast<uint32_t>(height), 0.0f, 1.0f);
}

void EmRenderView::EndFrame() {
    if (renderState_.CanRecord()) renderState_.GetWriter()->End();
    ++frames_;
}

void EmRenderSystem::Initialize(uint32_t commandWords, uint32_t commandLists, int32_t threaded) {
    FreeArena();
    initialized_ = true;
    commandWords_ = commandWords;
    commandLists_ = commandLists;
    threaded_ = threaded;
    // Without its arena the game records nothing (the frame shows only the platform's clear).
    arenaReady_ = arena_.Init(commandWords, commandLists) == 0;
    if (arenaReady_) view_.GetRenderState()->AttachArena(&arena_);
}

void EmRenderSystem::FreeArena() {
    if (!arenaReady_) return;
    EmRenderState* state = view_.GetRenderState();
    if (state->GetWriter()->GetArena() == &arena_) state->AttachArena(nullptr);
    // Lists recorded since the last merge hold references to the resources they name.
    Afx::Device::GetInstance().ReleaseLists(&arena_);
    arena_.Free();
    arenaReady_ = false;
}

void EmRenderSystem::Finalize() {
    if (threaded_ != 0) SyncRenderThread();
    FreeArena();
    // No render thread runs after shut-down: what is released from now on goes at once.
    threaded_ = 0;
    initialized_ = false;
    device_ = nullptr;
}

void EmRenderSystem::OnDeviceLost() {
    if (deviceObjectListener_ != nullptr) deviceObjectListener_->ReleaseDeviceObjects();
    if (threaded_ != 0) view_.GetRenderState()->DrainReleaseQueues();
    deviceLost_ = true;
}

int32_t EmRenderSystem::OnDeviceReset() {
    if (deviceObjectListener_ != nullptr) deviceObjectListener_->RestoreDeviceObjects();
    deviceLost_ = false;
    return 0;
}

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

EmEffectManager* EmEffectManager::GetInstance() {
    static EmEffectManager instance;
    return &instance;
}

void EmEffectManager::Initialize(int32_t, int32_t, int32_t, int32_t) {
    initialized_ = true;
}

EmModelRegistry* EmModelRegistry::GetInstance() {
    static EmModelRegistry instance;
    return &instance;
}

namespace {
bool postEffectReady = false;
}

int32_t EmPostEffectInitialize() {
    postEffectReady = true;
    return 0;
}

void EmPostEffectRelease() {
    postEffectReady = false;
}

bool EmPostEffectIsInitialized() {
    return postEffectReady;
}

}  // namespace Prelk::Eva
