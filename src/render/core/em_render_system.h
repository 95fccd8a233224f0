// The render system singleton and the renderer's start-up pieces, as far as the application
// layers use them so far: command buffer size and threading, the viewport size, device loss
// and reset, the render view the game draws a frame into, and the shader, vertex-format,
// texture, model and effect registries that start and stop with the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "render/core/em_device_object_listener.h"
#include "render/core/em_render_state.h"

namespace Prelk::Afx {
class CommandArena;
class Shader;
}  // namespace Prelk::Afx

namespace Prelk::Eva {

struct EmScreenRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The view the game renders a frame into, with its render state.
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
    // The frame's start: no rectangles drawn yet, a fresh list under the current sort key with
    // depth test and write on, blending off and the default cull mode.
    void BeginFrame();
    // Kept, and recorded with the depth range 0 to 1.
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    const int32_t* GetViewport() const { return viewport_; }
    // A filled screen rectangle of this frame (colour per corner as drawn).
    void FillRect(const EmScreenRect& rect, uint32_t colour) { filled_.push_back({rect, colour}); }
    struct Filled {
        EmScreenRect rect;
        uint32_t colour;
    };
    const std::vector<Filled>& GetFilledRects() const { return filled_; }
    // Closes the frame's open list, so the arena can be handed to the platform.
    void EndFrame();
    uint64_t GetFrameCount() const { return frames_; }
    EmRenderState* GetRenderState() { return &renderState_; }

private:
    EmRenderState renderState_;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    int32_t viewport_[4] = {0, 0, 0, 0};
    std::vector<Filled> filled_;
    uint64_t frames_ = 0;
};

class EmRenderSystem {
public:
    static EmRenderSystem* GetInstance();

    // Makes the frame's command arena (commandWords words, commandLists lists) and attaches it
    // to the render view's state.
    void Initialize(uint32_t commandWords, uint32_t commandLists, int32_t threaded);
    // With the rendering thread, the per-frame hand-over of what the render thread released:
    // the device objects queued for release are released now.
    void SyncRenderThread() {
        ++syncCount_;
        if (threaded_ != 0) view_.GetRenderState()->DrainReleaseQueues();
    }
    // Releases the render targets' device objects (and, with the render thread, what waits in
    // the release queues); OnDeviceReset makes the targets' objects again.
    void OnDeviceLost();
    int32_t OnDeviceReset();
    // The owner of the render targets' device objects, told first on a loss and on a reset: the
    // render-target pool registers itself when it is made (a pool never made has nothing to
    // release or restore). Null removes it.
    void SetDeviceObjectListener(IEmDeviceObjectListener* listener) {
        deviceObjectListener_ = listener;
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
    // The arena the game's frame is recorded into: made by Initialize (null before, or when it
    // could not be had) and attached to the render view's state. The platform empties it every
    // frame when it merges the submitted arenas.
    Afx::CommandArena* GetCommandArena() { return arenaReady_ ? &arena_ : nullptr; }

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
    IEmDeviceObjectListener* deviceObjectListener_ = nullptr;
    uint64_t syncCount_ = 0;
    EmRenderView view_;
    Afx::CommandArena arena_;
    bool arenaReady_ = false;

    void FreeArena();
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
// A named shader of a shader table with its device shader (made from the byte code when the
// shader is added; the table holds its one reference).
struct EmShaderEntry {
    char name[32] = {};
    Afx::Shader* shader = nullptr;
};

// The vertex and pixel shader tables: shaders by name, in insertion order.
class EmShaderEntryTable : public EmEngineTable {
public:
    EmShaderEntryTable(const EmShaderEntryTable&) = delete;
    EmShaderEntryTable& operator=(const EmShaderEntryTable&) = delete;

    // Makes the device shader from the byte code and adds it; its name is the file name up to its
    // first '.'. 0, or -1 when the device refuses the shader (or there is no device).
    int32_t AddShader(const void* code, uint32_t size, const char* fileName);
    // An "#EMB" bundle: every entry in order; -1 for another magic or a malformed bundle, else the
    // first failing entry's error. A bundle that fails adds no shader.
    int32_t LoadBundle(const void* bundle, uint32_t size);
    // The first entry with that name (32 characters, case-sensitive); -2 when none.
    int32_t FindIndex(const char* name) const;
    int32_t GetCount() const { return static_cast<int32_t>(shaders_.size()); }
    const EmShaderEntry* GetEntry(int32_t index) const;
    // Lets every device shader go (freed by the device once no recorded command holds it).
    void Clear();
    void Release() {
        Clear();
        EmEngineTable::Release();
    }

protected:
    explicit EmShaderEntryTable(bool pixel) : pixel_(pixel) {}
    ~EmShaderEntryTable() = default;

private:
    bool pixel_;
    std::vector<EmShaderEntry> shaders_;
};

class EmVertexShaderTable : public EmShaderEntryTable {
public:
    EmVertexShaderTable() : EmShaderEntryTable(false) {}
    static EmVertexShaderTable* GetInstance();
};
class EmPixelShaderTable : public EmShaderEntryTable {
public:
    EmPixelShaderTable() : EmShaderEntryTable(true) {}
    static EmPixelShaderTable* GetInstance();
};

// A shader program: a named pair of one vertex and one pixel shader.
struct EmShaderProgram {
    char name[32] = {};
    int32_t index = -1;
    int32_t vertexShader = -1;
    int32_t pixelShader = -1;
};

class EmShaderTable : public EmEngineTable {
public:
    static EmShaderTable* GetInstance();
    // Parses "name vertexShader pixelShader [parameter groups]" and appends the program; -2 for a
    // missing token, the lookup error for a shader the tables do not hold.
    int32_t AddProgram(const char* line);
    // fromTable != 0: the definitions container (line count at byte 12, at byte 16 the offset of
    // the table of line offsets); stops at the first error. Otherwise text lines.
    int32_t LoadDefinitions(const void* data, uint32_t size, int32_t fromTable);
    // Ignoring case; -2 when none.
    int32_t FindIndex(const char* name) const;
    const EmShaderProgram* GetProgram(int32_t index) const;
    int32_t GetProgramCount() const { return programCount_; }
    void SetProgramCount(int32_t count) { programCount_ = count; }
    void Clear() {
        programs_.clear();
        programCount_ = 0;
    }
    void Release() {
        Clear();
        EmEngineTable::Release();
    }

private:
    std::vector<EmShaderProgram> programs_;
    int32_t programCount_ = 0;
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

// The shader name map: program names to program indices.
void EmShaderNameMapBuild();
void EmShaderNameMapClear();
// -1 when the name is not mapped.
int32_t EmShaderNameMapFind(const char* name);
// The renderer's post effects: Initialize looks its programs up by name. 0.
int32_t EmPostEffectInitialize();
// Releases the renderer's post-effect object, if there is one.
void EmPostEffectRelease();
bool EmPostEffectIsInitialized();

}  // namespace Prelk::Eva
