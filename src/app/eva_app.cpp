// Engine start-up and shut-down order and the engine's per-frame steps.
#include "app/eva_app.h"

#include <algorithm>

#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "input/em_input_device_manager.h"
#include "platform/afx_system.h"
#include "platform/debug_print.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_memory.h"
#include "render/core/em_render_system.h"
#include "sound/sound.h"
#include "ui/sprite/sprite_renderer.h"
#include "video/movie_graph.h"

namespace Prelk {

namespace {

// Device classes started: gamepads and keyboards.
constexpr int kInputDevices = 3;

// The sound output's configuration: work area, voices, pitch limit, channels, sampling rate.
constexpr EmSoundConfig kSoundConfig{0x400000, 128, 10.0f, 2, 48000};
// These three sizes reach EmEffectManager::Init as one braced list, so their order in that call
// decides which pool gets which size.
constexpr uint32_t kEffectPool = 256;
constexpr uint32_t kParticlePool = 1024;
constexpr uint32_t kTracePool = 2048;

// The file thread's pools, bytes per pass and archive slots.
constexpr Eva::EmFileLoaderSettings kFileLoaderSettings{512, 512, 512, 0x200000, 100};

}  // namespace

// Each side is raised on its own, so the aspect ratio is not kept: 320x720 becomes 640x720, and a
// zero or negative size becomes 640x360. Start-up and device reset both come through here, so the
// renderer gets the same limits either way.
void StoreRenderViewportSize(int32_t width, int32_t height) {
    Eva::EmRenderSystem::GetInstance()->SetViewportSize(std::max(width, kMinimumViewportWidth),
                                                        std::max(height, kMinimumViewportHeight));
}

void EvaApp::OnUpdate(int32_t mode) {
    // The chained layer updates before the submit, so commands it records during this update are
    // already in the arena that is handed to the platform.
    ChainedEvent::OnUpdate(mode);
    Afx::System::GetInstance()->SubmitCommands(
        Eva::EmRenderSystem::GetInstance()->GetCommandArena(), 1);
}

void EvaApp::OnFrameEnd() {
    Afx::System* platform = Afx::System::GetInstance();
    // Releases are flushed here only when the platform runs a render thread; without one this step
    // is skipped.
    if (platform->IsRenderThreadEnabled() != 0)
        Eva::EmRenderSystem::GetInstance()->FlushDeferredReleases();
    Eva::EmUpdateInput();
    Movie::MovieGraphDirectShow::GetInstance()->Update();
    EmSoundExecute();
    Eva::EmFileLoader::GetInstance()->WakeIfBusy();
    // The chain comes last here, the reverse of OnUpdate: the next layer's frame end runs after
    // input, movies, sound and the file loader have had their step.
    ChainedEvent::OnFrameEnd();
}

// Brings the engine up from the renderer outwards and calls the chained layer last, so that layer
// can use every system started here. The return value is the chained layer's own result. A system
// added here needs its counterpart in OnTerminate.
int32_t EvaApp::OnInitialize(Afx::AppSettings& settings) {
    Afx::System* platform = Afx::System::GetInstance();
    Eva::EmRenderSystem* render = Eva::EmRenderSystem::GetInstance();
    render->Initialize(kRenderCommandWords, kRenderCommandLists, platform->IsRenderThreadEnabled());
    StoreRenderViewportSize(platform->GetViewportWidth(), platform->GetViewportHeight());
    render->SetDevice(platform->GetFrameGraphics());
    Eva::EmVertexFormatTable::GetInstance()->Initialize();
    Eva::EmVertexShaderTable::GetInstance()->Initialize();
    Eva::EmPixelShaderTable::GetInstance()->Initialize();
    Eva::EmShaderTable::GetInstance()->Initialize();
    Eva::EmTextureManager::GetInstance()->Initialize();
    // The loader registers its archive list for every file open while it runs.
    Eva::EmFileLoader::Initialize(&kFileLoaderSettings);
    Eva::EmSetBaseFolder(settings.baseFolder);
    // The host is installed before the input system starts and removed only after EmFinalizeInput,
    // so it is in place for the input system's whole life.
    inputHost_.Install();
    Eva::EmInitializeInput(kInputDevices, platform->GetWindowHandle());
    EmSoundInitialize(kSoundConfig);
    // The downmix mode is chosen once, after the sound output is up: mono gives 1, stereo and quad
    // share 7, and for other layouts no call is made.
    switch (Eva::EmGetSpeakerConfiguration()) {
        case Eva::kEmSpeakerMono:
            EmSoundSetDownmixMode(1);
            break;
        case Eva::kEmSpeakerStereo:
        case Eva::kEmSpeakerQuad:
            EmSoundSetDownmixMode(7);
            break;
        default:
            break;  // the sound output's default
    }
    Movie::MovieGraphDirectShow::GetInstance()->Initialize();
    Eva::EmModelRegistry::GetInstance()->Clear();
    Eva::EmSpriteRenderer::GetInstance()->Initialize(0);
    Eva::EmEffectManager::GetInstance()->Init({kEffectPool, kParticlePool, kTracePool}, nullptr);
    return ChainedEvent::OnInitialize(settings);
}

// Stops the chained layer while the engine still runs, then takes the systems down largely in
// reverse order of start. The tables and textures go before the render system, which was the first
// to start and is the last to finish.
void EvaApp::OnTerminate() {
    ChainedEvent::OnTerminate();
    Eva::EmEffectManager::GetInstance()->Shutdown();
    Eva::EmSpriteRenderer::GetInstance()->Finalize();
    Movie::MovieGraphDirectShow::GetInstance()->Terminate();
    EmSoundFinalize();
    Eva::EmFinalizeInput();
    inputHost_.Remove();
    Eva::EmFileLoader::Shutdown();
    Eva::EmVertexFormatTable::GetInstance()->Release();
    Eva::EmVertexShaderTable::GetInstance()->Release();
    Eva::EmPixelShaderTable::GetInstance()->Release();
    Eva::EmShaderTable::GetInstance()->Release();
    Eva::EmTextureManager::GetInstance()->Release();
    Eva::EmMaterialSet::ClearDefaultSet();
    Eva::EmRenderSystem::GetInstance()->Finalize();
}

void EvaApp::OnDeviceLost() {
    // What the pools hold when the device goes: the first thing to read when the reset after it
    // fails for want of video memory.
    const Eva::EmRenderMemoryStatistics held = Eva::EmGetRenderMemoryStatistics();
    // The figures were read before the renderer handles the loss below; read afterwards, they
    // would miss buffers that the loss itself drops.
    Afx::DebugPrint(0,
                    "EmRenderSystem: device lost holding %u vertex buffers (%u bytes), %u index "
                    "buffers (%u bytes), %u textures (%u bytes)\n",
                    held.vertexBuffers, held.vertexBytes, held.indexBuffers, held.indexBytes,
                    held.textures, held.textureBytes);
    Eva::EmRenderSystem::GetInstance()->OnDeviceLost();
    ChainedEvent::OnDeviceLost();
}

int32_t EvaApp::OnDeviceReset() {
    Afx::System* platform = Afx::System::GetInstance();
    // The platform's size is read again because a reset can change it, and it is stored before the
    // renderer rebuilds. The chained layer follows, so it finds the renderer's own reset already
    // done.
    StoreRenderViewportSize(platform->GetViewportWidth(), platform->GetViewportHeight());
    Eva::EmRenderSystem::GetInstance()->OnDeviceReset();
    return ChainedEvent::OnDeviceReset();
}

}  // namespace Prelk
