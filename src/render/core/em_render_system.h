// The render system singleton with its render view, and the renderer's start-up pieces that
// start and stop with the engine (model registry; the effect instance manager is
// render/assets/em_effect_manager.h).
#pragma once

#include <cstdint>
#include <vector>

#include "render/core/em_camera.h"
#include "render/core/em_device_object_listener.h"
#include "render/core/em_render_state.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Afx {
class CommandArena;
class Shader;
}  // namespace Prelk::Afx

namespace Prelk::Eva {

class EmTextureList;
class EmMaterialSet;

// viewFlags bits: 0 lets model drawing use the override texture list, 1 the override material
// set; 3 marks a valid culling frustum; 0x200 binds bindTexture first. The others belong to the
// passes and model drawing.
inline constexpr uint32_t kEmViewFlagsDefault = 0x87u;
inline constexpr uint32_t kEmViewTextureOverride = 0x1u;
inline constexpr uint32_t kEmViewMaterialOverride = 0x2u;
inline constexpr uint32_t kEmViewUseOverrides = kEmViewTextureOverride | kEmViewMaterialOverride;

// What one camera's drawing needs: the shader globals, the render state, the culling frustum and
// a few view settings.
class EmRenderView {
public:
    // The culling frustum's projection and the view matrix that goes with it.
    struct Frustum {
        float fieldOfView = 0.78539816f;  // pi / 4
        float aspect = 16.0f / 9.0f;
        float nearPlane = 0.1f;
        float farPlane = 1000.0f;
    };

    EmRenderView();
    EmRenderView(const EmRenderView&) = delete;
    EmRenderView& operator=(const EmRenderView&) = delete;

    // The back-buffer size, kept by the shader globals.
    void SetScreenSize(int32_t width, int32_t height) {
        shaderGlobals_.SetScreenSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    void GetScreenSize(int32_t* width, int32_t* height) const {
        if (width != nullptr) *width = static_cast<int32_t>(shaderGlobals_.screenWidth);
        if (height != nullptr) *height = static_cast<int32_t>(shaderGlobals_.screenHeight);
    }
    // Copies the other view's shader globals (rebound to this view's render state), its cached
    // render states and its view fields; queues, arena and writer stay this view's own.
    void CopyFrom(const EmRenderView& other);
    // The shader globals' defaults for that screen, then the render state's default states.
    void ResetView(uint32_t width, uint32_t height);
    EmRenderState* GetRenderState() { return &renderState_; }
    EmShaderGlobals* GetShaderGlobals() { return &shaderGlobals_; }
    // The public program and vertex-layout ids 0-3 (em_shader_table.h); another id does
    // nothing and has stride 0.
    void UseShader(int32_t id);
    void UseVertexFormat(int32_t id);
    uint32_t GetVertexStride(int32_t id) const;
    // Sets the culling frustum's four fields and keeps the side planes built from them, which
    // every sphere test would otherwise build again (a tangent and two square roots).
    void SetCullingFrustum(const EmFrustum& built);
    // The kept frustum while the four fields are still the ones it was built from, else null.
    const EmFrustum* GetCullingFrustum() const;
    // 1 with the culling record's frustum fields and view matrix copied out (either may be
    // null) while viewFlags bit 3 marks the record valid; else 0 and nothing copied.
    int32_t GetCullingVolume(Frustum* record, EmMatrix* viewMatrix) const;

    uint32_t viewFlags = kEmViewFlagsDefault;
    EmTextureList* overrideTextureList = nullptr;
    EmMaterialSet* overrideMaterialSet = nullptr;
    uint32_t bindTexture = 0;
    uint32_t bindStage = 7;
    Frustum frustum;
    EmMatrix frustumView;
    int32_t materialIndex = 4;
    uint32_t animationChannel = 0;

private:
    EmShaderGlobals shaderGlobals_;
    EmRenderState renderState_;
    EmFrustum culling_;
};

// Lends one drawer the view's override material set and texture list while it draws, then puts
// back what the view held, switches included. Effects share the view with the stage and the
// fighters: a set left behind outlives the effect that owned it and a later model draw finds it.
class EmViewOverrideScope {
public:
    explicit EmViewOverrideScope(EmRenderView* view)
        : view_(view),
          materials_(view->overrideMaterialSet),
          textures_(view->overrideTextureList),
          flags_(view->viewFlags & kEmViewUseOverrides) {}
    ~EmViewOverrideScope() {
        view_->overrideMaterialSet = materials_;
        view_->overrideTextureList = textures_;
        view_->viewFlags = (view_->viewFlags & ~kEmViewUseOverrides) | flags_;
    }
    EmViewOverrideScope(const EmViewOverrideScope&) = delete;
    EmViewOverrideScope& operator=(const EmViewOverrideScope&) = delete;

    // A null set or list turns its switch off, so model drawing takes the model's own.
    void Set(EmMaterialSet* materials, EmTextureList* textures) {
        view_->overrideMaterialSet = materials;
        view_->overrideTextureList = textures;
        uint32_t flags = view_->viewFlags & ~kEmViewUseOverrides;
        if (materials != nullptr) flags |= kEmViewMaterialOverride;
        if (textures != nullptr) flags |= kEmViewTextureOverride;
        view_->viewFlags = flags;
    }

private:
    EmRenderView* view_;
    EmMaterialSet* materials_;
    EmTextureList* textures_;
    uint32_t flags_;
};

// The renderer's root: the one render view, the screen size, the frame's counters and the hooks
// the application layers call at start-up, around a device loss and reset, and at shutdown.
class EmRenderSystem {
public:
    static EmRenderSystem* GetInstance();

    // Makes view 0's command arena (commandWords words, commandLists lists) and attaches it to
    // the view's render state, binds the shader globals to that state and resets them;
    // renderThreadEnabled decides whether device objects are released at once or queued.
    void Initialize(uint32_t commandWords, uint32_t commandLists, int32_t renderThreadEnabled);
    // With the render thread on, releases what waits in the deferred release queues; otherwise
    // nothing waits there.
    void FlushDeferredReleases();
    // The device objects of the render targets (and pools) go, then the queues are flushed.
    void OnDeviceLost();
    // After the device reset (the screen size already set): the device objects are made again
    // and the shader globals reset and uploaded.
    void OnDeviceReset();
    // The owner of the render targets' device objects, told first on a loss and on a reset: the
    // render-target pool registers itself when it is made (a pool never made has nothing to
    // release or restore). Null removes it.
    void SetDeviceObjectListener(IEmDeviceObjectListener* listener) {
        deviceObjectListener_ = listener;
    }
    // The geometry and texture pools, told before the render targets on a loss and on a reset
    // (their dynamic buffers live in the device's default pool too). Null removes them.
    void SetPoolListener(IEmDeviceObjectListener* listener) { poolListener_ = listener; }
    // Flushes the queues, then gives back view 0's arena.
    void Finalize();

    // The platform's viewport size (the application keeps it at least 640 x 360).
    void SetViewportSize(int32_t width, int32_t height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    int32_t GetViewportWidth() const { return screenWidth_; }
    int32_t GetViewportHeight() const { return screenHeight_; }
    void SetDevice(void* device) { device_ = device; }
    EmRenderView* GetRenderView() { return &view_; }
    // The arena the game's frame is recorded into: made by Initialize (null before, or when it
    // could not be had) and attached to the render view's state. The platform empties it every
    // frame when it merges the submitted arenas.
    Afx::CommandArena* GetCommandArena() { return arenaReady_ ? &arena_ : nullptr; }

    bool IsInitialized() const { return initialized_; }
    int32_t IsThreaded() const { return static_cast<int32_t>(flags_ & kRenderThreadFlag); }
    uint32_t GetFlags() const { return flags_; }
    uint32_t GetCommandWords() const { return commandWords_; }
    uint32_t GetCommandLists() const { return commandLists_; }
    // Zeroed at every frame's start; model drawing adds its draws.
    void ResetDrawCount() { drawCount_ = 0; }
    void AddDrawCount(uint32_t draws) { drawCount_ += draws; }
    uint32_t GetDrawCount() const { return drawCount_; }
    uint32_t GetResetCount() const { return resetCount_; }
    uint32_t GetLostCount() const { return lostCount_; }
    uint64_t GetFlushCount() const { return flushCount_; }

private:
    static constexpr uint32_t kRenderThreadFlag = 1;

    bool initialized_ = false;
    uint32_t flags_ = 0;
    uint32_t commandWords_ = 0;
    uint32_t commandLists_ = 0;
    int32_t screenWidth_ = 1280;
    int32_t screenHeight_ = 720;
    uint32_t drawCount_ = 0;
    uint32_t resetCount_ = 0;
    uint32_t lostCount_ = 0;
    void* device_ = nullptr;
    IEmDeviceObjectListener* deviceObjectListener_ = nullptr;
    IEmDeviceObjectListener* poolListener_ = nullptr;
    uint64_t flushCount_ = 0;
    EmRenderView view_;
    Afx::CommandArena arena_;
    bool arenaReady_ = false;

    void FreeArena();
};

// The registry of model instances; the application empties it at start-up.
struct EmModelRegistry {
    static EmModelRegistry* GetInstance();
    void Clear() { count = 0; }
    int32_t count = 0;
};

}  // namespace Prelk::Eva
