// The render system singleton and the renderer's start-up pieces, as far as the application
// layers use them so far: command buffer size and threading, the viewport size, device loss
// and reset, the render view the game draws a frame into, and the shader, vertex-format,
// texture, model and effect registries that start and stop with the engine.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Afx {
class CommandArena;
}

namespace Prelk::Eva {

struct EmScreenRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The view the game renders a frame into.
class EmRenderView {
public:
    void SetScreenSize(int32_t width, int32_t height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    void GetScreenSize(int32_t* width, int32_t* height) const {
        if (width != nullptr) *width = screenWidth_;
        if (height != nullptr) *height = screenHeight_;
    }
    // The frame's start: state cache reset, no rectangles drawn yet.
    void BeginFrame() { filled_.clear(); }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
        viewport_[0] = x;
        viewport_[1] = y;
        viewport_[2] = width;
        viewport_[3] = height;
    }
    const int32_t* GetViewport() const { return viewport_; }
    // A filled screen rectangle of this frame (colour per corner as drawn).
    void FillRect(const EmScreenRect& rect, uint32_t colour) { filled_.push_back({rect, colour}); }
    struct Filled {
        EmScreenRect rect;
        uint32_t colour;
    };
    const std::vector<Filled>& GetFilledRects() const { return filled_; }
    void EndFrame() { ++frames_; }
    uint64_t GetFrameCount() const { return frames_; }

private:
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    int32_t viewport_[4] = {0, 0, 0, 0};
    std::vector<Filled> filled_;
    uint64_t frames_ = 0;
};

class EmRenderSystem {
public:
    static EmRenderSystem* GetInstance();

    void Initialize(uint32_t commandWords, uint32_t commandLists, int32_t threaded);
    // With the rendering thread, the per-frame hand-over of what the render thread released.
    void SyncRenderThread() { ++syncCount_; }
    void OnDeviceLost() { deviceLost_ = true; }
    int32_t OnDeviceReset() {
        deviceLost_ = false;
        return 0;
    }
    void Finalize();

    void SetViewportSize(int32_t width, int32_t height) {
        viewportWidth_ = width;
        viewportHeight_ = height;
    }
    int32_t GetViewportWidth() const { return viewportWidth_; }
    int32_t GetViewportHeight() const { return viewportHeight_; }
    void SetDevice(void* device) { device_ = device; }
    EmRenderView* GetRenderView() { return &view_; }
    // The arena the game's frame is recorded into (null until the command buffer is wired).
    Afx::CommandArena* GetCommandArena() { return arena_; }

    bool IsInitialized() const { return initialized_; }
    int32_t IsThreaded() const { return threaded_; }
    uint32_t GetCommandWords() const { return commandWords_; }
    uint32_t GetCommandLists() const { return commandLists_; }
    uint64_t GetSyncCount() const { return syncCount_; }

private:
    bool initialized_ = false;
    bool deviceLost_ = false;
    int32_t threaded_ = 0;
    uint32_t commandWords_ = 0;
    uint32_t commandLists_ = 0;
    int32_t viewportWidth_ = 0;
    int32_t viewportHeight_ = 0;
    void* device_ = nullptr;
    uint64_t syncCount_ = 0;
    EmRenderView view_;
    Afx::CommandArena* arena_ = nullptr;
};

// A registry that is started with the engine and released at its end.
class EmEngineTable {
public:
    void Initialize() { initialized_ = true; }
    void Release() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

class EmVertexFormatTable : public EmEngineTable {
public:
    static EmVertexFormatTable* GetInstance();
};
class EmVertexShaderTable : public EmEngineTable {
public:
    static EmVertexShaderTable* GetInstance();
};
class EmPixelShaderTable : public EmEngineTable {
public:
    static EmPixelShaderTable* GetInstance();
};
class EmShaderTable : public EmEngineTable {
public:
    static EmShaderTable* GetInstance();
    int32_t GetProgramCount() const { return programCount_; }
    void SetProgramCount(int32_t count) { programCount_ = count; }

private:
    int32_t programCount_ = 0;
};
class EmTextureManager : public EmEngineTable {
public:
    static EmTextureManager* GetInstance();
};

class EmEffectManager {
public:
    static EmEffectManager* GetInstance();
    void Initialize(int32_t effects, int32_t particles, int32_t traces, int32_t flag);
    void Shutdown() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

// The registry of model instances; the application empties it at start-up.
struct EmModelRegistry {
    static EmModelRegistry* GetInstance();
    void Clear() { count = 0; }
    int32_t count = 0;
};

void EmShaderNameMapClear();
// Releases the renderer's post-effect object, if there is one.
void EmPostEffectRelease();

}  // namespace Prelk::Eva
