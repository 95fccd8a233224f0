// Render system state and the renderer's engine tables.
#include "render/em_render_system.h"

namespace Prelk::Eva {

EmRenderSystem* EmRenderSystem::GetInstance() {
    // Built on the first call and kept until the program exits; the language makes that first
    // construction happen once even when threads race for it.
    static EmRenderSystem instance;
    return &instance;
}

void EmRenderSystem::Initialize(uint32_t commandWords, uint32_t commandLists, int32_t threaded) {
    initialized_ = true;
    commandWords_ = commandWords;
    commandLists_ = commandLists;
    threaded_ = threaded;
}

void EmRenderSystem::Finalize() {
    // The last hand-over has to come before threaded_ is cleared. The command buffer sizes from
    // Initialize keep their values.
    if (threaded_ != 0) SyncRenderThread();
    // No render thread runs after shut-down: what is released from now on goes at once.
    threaded_ = 0;
    initialized_ = false;
    device_ = nullptr;
}

void EmRenderSystem::OnDeviceLost() {
    EmTextureManager::GetInstance()->ReleaseDeviceObjects();
    // Drained after the texture manager's release, so that whatever is queued by then is gone
    // before the device is marked lost. Without the render thread the queues are not touched here.
    if (threaded_ != 0) view_.GetRenderState()->DrainReleaseQueues();
    deviceLost_ = true;
}

int32_t EmRenderSystem::OnDeviceReset() {
    // Device objects are restored while the device still counts as lost; the flag is cleared
    // afterwards.
    EmTextureManager::GetInstance()->RestoreDeviceObjects();
    deviceLost_ = false;
    return 0;
}

// This table and the three below each have their own instance and started flag, so starting one
// leaves the others as they were.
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

// The four arguments are ignored; the call just marks the manager as started.
void EmEffectManager::Initialize(int32_t, int32_t, int32_t, int32_t) {
    initialized_ = true;
}

EmModelRegistry* EmModelRegistry::GetInstance() {
    static EmModelRegistry instance;
    return &instance;
}

namespace {
// The three functions below share this flag, and setting or clearing it twice changes nothing
// further.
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
