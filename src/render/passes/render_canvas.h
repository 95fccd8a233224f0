// The battle scene's canvases: the colour and depth render targets the passes draw into (the
// scene with its second target, the multisampled scene, shadow and projection maps, reflection,
// the post effects' smaller buffers, the glare chain, the low-resolution particle buffers),
// created together through the texture manager when a battle is set up and released when it
// ends or a graphics option or the screen size changes. Eight of them are public. Main thread
// only.
#pragma once

#include <cstdint>

#include "render/assets/em_texture_manager.h"

namespace Prelk::RenderPass {

inline constexpr uint32_t kCanvasNameSize = 32;

struct CanvasEntry {
    char name[kCanvasNameSize] = {};
    uint32_t handle = Eva::kEmInvalidHandle;
};

// The canvas ids of the battle helper.
enum ColorBufferId : int32_t {
    kColorMainScene = 0,
    kColorMainSceneCopy = 1,
    kColorMrtScene = 2,
    kColorTmpScene = 3,
    kColorMsaaScene = 4,
    kColorTempHalf = 5,
    kColorReflect = 6,
    kColorReflectGlare = 7,
    kColorTempSmall0 = 8,
    kColorTempSmall1 = 9,
    kColorTempSmall2 = 10,
    kColorVelocity0 = 11,
    kColorGlareOrigin = 12,
    kColorGlare0 = 13,
    kColorGlare1 = 14,
    kColorGlare2 = 15,
    kColorGlare3 = 16,
    kColorVersatile = 17,
    kColorFlatShadow0 = 18,
    kColorFlatShadow1 = 19,
    kColorFlatShadowTemp = 20,
    kColorBgProj = 21,
    kColorBgProjTemp = 22,
    kColorCharaShadow0 = 23,
    kColorCharaShadow1 = 24,
    kColorLowRez = 25,
    kColorLowRezMrt = 26,
    kColorLowRezSmoke = 27,
    kColorLowRezSmokeTemp = 28,
};
inline constexpr int32_t kColorCanvasCount = 29;
enum DepthBufferId : int32_t {
    kDepthMain = 0,
    kDepthMsaa = 1,
    kDepthSmall = 2,
    kDepthLowRez = 3,
    kDepthBgProj = 4,
    kDepthCharaShadow0 = 5,
    kDepthCharaShadow1 = 6,
};
inline constexpr int32_t kDepthCanvasCount = 7;

class CanvasHelperBase {
public:
    CanvasHelperBase() = default;
    CanvasHelperBase(const CanvasHelperBase&) = delete;
    CanvasHelperBase& operator=(const CanvasHelperBase&) = delete;
    virtual void Release() = 0;
    virtual ~CanvasHelperBase() { FreeArrays(); }

    // Frees the arrays, then makes new ones (none for a count of 0 or less), every name empty and
    // every handle invalid.
    void AllocateArrays(int32_t colorCount, int32_t depthCount);
    void FreeArrays();
    // Null outside 0..count-1 or without the array.
    const CanvasEntry* GetColorCanvas(int32_t id) const;
    const CanvasEntry* GetDepthCanvas(int32_t id) const;
    int32_t GetColorCount() const { return colorCount_; }
    int32_t GetDepthCount() const { return depthCount_; }

protected:
    CanvasEntry* colorCanvases_ = nullptr;
    CanvasEntry* depthCanvases_ = nullptr;
    int32_t colorCount_ = 0;
    int32_t depthCount_ = 0;
};

class CanvasHelper final : public CanvasHelperBase {
public:
    // The render target from desc stored under id with its name: 0, or the texture manager's
    // error with nothing changed (also -2 for an id outside the array).
    int32_t CreateColorCanvas(int32_t id, const char* name, const Eva::EmRenderTargetDesc& desc);
    int32_t CreateDepthCanvas(int32_t id, const char* name, const Eva::EmRenderTargetDesc& desc);
    // Destroys every canvas, colour first, in index order, then frees the arrays.
    void Release() override;
};

// The one battle helper, for the program's lifetime.
CanvasHelper* GetBattleCanvasHelper();
CanvasHelperBase* GetCurrentCanvasHelper();
void SetCurrentCanvasHelper(CanvasHelperBase* helper);
// Releases the current helper, which becomes null (shutdown, boot).
void DestroyCanvasHelper();

// The battle canvases for these build flags, unless they exist for the same graphics options
// and screen size; 0 or the first creation error (every canvas made so far released).
int32_t CreateCanvases(uint32_t flags);
// The scene sizeMode of the flags (1, or -1 with a scene-scale word); sets the texture
// manager's size factors.
int32_t SelectSceneScale(uint32_t flags);
// The factors the last SelectSceneScale set (units of 1/1024).
int32_t GetSceneWidthFactor();
int32_t GetSceneHeightFactor();

// Public ids 0..7: "Versatile", "Flat Shadow 0", "Flat Shadow 1", character shadow 0 and 1 (the
// depth canvas with depth textures, else the colour one), "BG Proj", "Reflect", "Reflect Glare".
// The handle, or kEmInvalidHandle for another id or a canvas that does not exist.
uint32_t GetCanvasTexture(int32_t publicId);
// The battle helper's canvas handles by id (kEmInvalidHandle when absent).
uint32_t GetColorCanvasHandle(int32_t id);
uint32_t GetDepthCanvasHandle(int32_t id);

// The device can sample D24S8 depth textures: the character shadows are then depth-only.
bool UsesDepthTextures();
// The graphics profile's anti-aliasing is on: the scene draws into multisampled canvases.
bool UsesMultisampling();

// Forgets the change cache and the factors (tests).
void ResetCanvasesForTesting();

}  // namespace Prelk::RenderPass
