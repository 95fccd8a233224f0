// The 2D sprite renderer singleton: the fixed pools of sprite nodes, action players and draw-list
// entries, the transform stack node trees push and pop, the callback table, the draw queue, the
// screen description every sprite is drawn from, and the render states of a sprite pass.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "ui/sprite/sprite_pool.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Eva {

class EmRenderView;
class EmSpriteActionPlayer;
class EmSpriteNode;
class IEmSpriteActionCallback;

// The sizes the renderer is initialised with; a null descriptor means these defaults.
struct EmSpriteRendererDesc {
    uint32_t players = 1100;
    uint32_t nodes = 1100;
    uint32_t entries = 256;
    uint32_t queue = 256;
    uint32_t transforms = 32;
    uint32_t callbacks = 256;
};
static_assert(sizeof(EmSpriteRendererDesc) == 24);

// Capacities, then the counts in use of the player, node and entry pools.
struct EmSpriteStatistics {
    uint32_t players = 0;
    uint32_t nodes = 0;
    uint32_t entries = 0;
    uint32_t queue = 0;
    uint32_t transforms = 0;
    uint32_t callbacks = 0;
    uint32_t playersInUse = 0;
    uint32_t nodesInUse = 0;
    uint32_t entriesInUse = 0;
};

// Virtual screen size and the pixel offsets of the projection.
struct EmSpriteScreen {
    float width = 1280.0f;
    float height = 720.0f;
    float offsetX = -0.5f;
    float offsetY = -0.5f;
};
// The visible part of the virtual screen.
struct EmSpriteRegion {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1280.0f;
    float bottom = 720.0f;
};
struct EmSpriteDepthSettings {
    uint32_t testEnable = 0;
    uint32_t writeEnable = 0;
    uint32_t function = 4;  // less-equal
};
struct EmSpriteAlphaTestSettings {
    uint32_t enable = 0;
    uint32_t function = 5;  // greater
    uint32_t reference = 0;
};
// The renderer's anchors, chosen per axis by node flags.
struct EmSpriteAnchors {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f, centerX = 0.0f, centerY = 0.0f;
};

// One entry of a sprite draw list (the lists themselves belong to the game's sprite layer).
struct EmSpriteDrawEntry {
    EmSpriteDrawEntry* next = nullptr;
    EmSpriteDrawEntry* previous = nullptr;
    uint32_t layer = 0;
    EmSpriteNode* node = nullptr;
    uint32_t flags = 0;
    int32_t time = 0;   // 16.16 frames
    int32_t delay = 0;  // 16.16 frames
};

// The per-frame queue of players a draw list collects, sorts and draws.
struct EmSpriteDrawQueue {
    EmSpriteActionPlayer** players = nullptr;
    EmSpriteActionPlayer** scratch = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// Shader kinds: textured quads, untextured quads, lines.
inline constexpr int32_t kEmSpriteShaderKinds = 3;
inline constexpr int32_t kEmSpriteShaderTextured = 0;
inline constexpr int32_t kEmSpriteShaderFill = 1;
inline constexpr int32_t kEmSpriteShaderLine = 2;
// The vertex declaration of sprite quads (position, diffuse, second colour, uv: 28 bytes).
inline constexpr int32_t kEmSpriteVertexFormat = 6;

// 16.16 helpers: products take a 64-bit intermediate; float to 16.16 truncates and saturates
// instead of overflowing (NaN gives 0).
int32_t EmSpriteToFixed(float value);
int32_t EmSpriteFixedMul(int32_t a, int32_t b);
float EmSpriteFromFixed(int32_t value);

// One vertex of a sprite quad.
struct EmSpriteVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t diffuse = 0;  // 0xAARRGGBB
    uint32_t add = 0;      // the add colour
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(EmSpriteVertex) == 28);

class EmSpriteRenderer {
public:
    static EmSpriteRenderer* GetInstance();

    EmSpriteRenderer();
    EmSpriteRenderer(const EmSpriteRenderer&) = delete;
    EmSpriteRenderer& operator=(const EmSpriteRenderer&) = delete;

    virtual void Nothing() {}
    // Builds the pools and tables (null: the defaults); 0. A second call rebuilds them.
    virtual int32_t Initialize(const EmSpriteRendererDesc* desc);
    // Frees the pools, the stack, the callback table and the queue.
    virtual void Finalize();
    virtual EmMatrix* GetViewMatrix() { return &view_; }
    virtual void GetScreen(EmSpriteScreen* out) const;
    virtual void GetVisibleRegion(EmSpriteRegion* out) const;
    virtual float GetFrameStep() const;
    // The override of the kind, else the kind's default program (found by name once).
    virtual int32_t GetShader(int32_t kind);
    virtual void GetDepthSettings(EmSpriteDepthSettings* out) const;
    virtual void GetAlphaTestSettings(EmSpriteAlphaTestSettings* out) const;
    virtual void GetStatistics(EmSpriteStatistics* out) const;
    // Null when the index is not below the table size.
    virtual IEmSpriteActionCallback* GetCallback(int32_t index);
    virtual const IEmSpriteActionCallback* GetCallback(int32_t index) const;
    virtual void SetViewMatrix(const EmMatrix& matrix) { view_ = matrix; }
    // Null: 1280 x 720 with offsets -0.5. Rebuilds the projection and the anchors.
    virtual void SetScreen(const EmSpriteScreen* screen);
    // Null: 0, 0, 1280, 720. Rebuilds the anchors.
    virtual void SetVisibleRegion(const EmSpriteRegion* region);
    // Frames every action clock advances per update (x 65536, truncated).
    virtual void SetFrameStep(float step);
    virtual void SetShaderByName(const char* name, int32_t kind);
    // -1 restores the kind's default.
    virtual void SetShader(int32_t index, int32_t kind);
    virtual void SetDepthSettings(const EmSpriteDepthSettings* settings);
    virtual void SetAlphaTestSettings(const EmSpriteAlphaTestSettings* settings);
    // An index at or past the table size is ignored.
    virtual void SetCallback(int32_t index, IEmSpriteActionCallback* callback);
    // The player at that pool position when it is in use, else null.
    virtual EmSpriteActionPlayer* GetPlayerSlot(uint32_t position);
    virtual ~EmSpriteRenderer();

    // ---- sprite passes ----
    void BeginSprite(EmRenderView* view);
    void EndSprite(EmRenderView* view);
    // Records the four vertices (top-left, top-right, bottom-left, bottom-right) as a strip.
    void DrawQuad(const EmSpriteVertex vertices[4], EmRenderView* view);
    bool IsInSpritePass() const { return spritePass_ != 0; }

    // ---- state for trees, players and draw lists ----
    bool IsInitialized() const { return initialized_ != 0; }
    // While set, the players updated sample their cells with point filtering whatever the cells
    // say (sharp pixel art); the caller sets it around its update and restores it.
    void SetFilterFlag(uint32_t flag) { filterFlag_ = flag; }
    uint32_t GetFilterFlag() const { return filterFlag_; }
    int32_t GetFrameStepFixed() const { return frameStep_; }
    const EmMatrix& GetProjection() const { return projection_; }
    const EmSpriteAnchors& GetAnchors() const { return anchors_; }
    EmSpritePool<EmSpriteActionPlayer>& GetPlayerPool() { return players_; }
    EmSpritePool<EmSpriteNode>& GetNodePool() { return nodes_; }
    EmSpritePool<EmSpriteDrawEntry>& GetEntryPool() { return entries_; }
    EmSpriteDrawQueue& GetDrawQueue() { return queue_; }
    // The transform stack (used by the stack functions of EmSpriteTransform).
    EmSpriteTransform* GetTransforms() { return transforms_; }
    uint32_t GetTransformCount() const { return transformCount_; }
    uint32_t GetTransformCapacity() const { return transformCapacity_; }
    void SetTransformCount(uint32_t count) { transformCount_ = count; }
    uint32_t GetSavedTargetMask() const { return savedTargetMask_; }
    // Changes whenever the pools are built or freed: holders of pooled pointers from an older
    // generation must not touch them.
    uint32_t GetPoolGeneration() const { return poolGeneration_; }

private:
    void RebuildProjection();
    void RebuildAnchors();

    EmSpritePool<EmSpriteActionPlayer> players_;
    EmSpritePool<EmSpriteNode> nodes_;
    EmSpritePool<EmSpriteDrawEntry> entries_;
    EmSpriteTransform* transforms_ = nullptr;
    uint32_t transformCapacity_ = 0;
    uint32_t transformCount_ = 0;
    IEmSpriteActionCallback** callbacks_ = nullptr;
    uint32_t callbackCount_ = 0;
    EmSpriteDrawQueue queue_;
    EmSpriteScreen screen_;
    EmSpriteRegion region_;
    EmSpriteDepthSettings depth_;
    EmSpriteAlphaTestSettings alphaTest_;
    int32_t frameStep_ = 0x10000;
    int32_t shaderOverrides_[kEmSpriteShaderKinds] = {-1, -1, -1};
    int32_t shaderDefaults_[kEmSpriteShaderKinds] = {-1, -1, -1};
    bool missingReported_ = false;
    EmMatrix view_;
    EmMatrix projection_;
    EmSpriteAnchors anchors_;
    uint32_t initialized_ = 0;
    uint32_t spritePass_ = 0;
    uint32_t savedTargetMask_ = 15;
    uint32_t poolGeneration_ = 0;
    uint32_t filterFlag_ = 0;
};

}  // namespace Prelk::Eva
