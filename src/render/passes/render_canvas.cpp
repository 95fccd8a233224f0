// The battle scene's canvases.
#include "render/passes/render_canvas.h"

#include <cstring>

#include "platform/device_caps_source.h"
#include "platform/graphics_profile.h"
#include "render/core/em_render_system.h"

namespace Prelk::RenderPass {

namespace {

using Eva::EmRenderTargetDesc;

// Builds the battle's render targets from one constant table and hands out their handles by id.
// CreateCanvases compares the profile's change counter and the screen size with a cache, releases
// outdated canvases, sets the scene scale and then turns each table row into a target description
// and a stored handle. The lookups read those handles back, and they answer only while the battle
// helper is the current one. The helper pointer, the cache and the two scale factors are file-wide
// state without locking.
CanvasHelper battleHelper;
CanvasHelperBase* currentHelper = nullptr;

// What the canvases were last made for.
struct ChangeCache {
    int32_t changeCounter = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};
// Neither the build flags nor the depth texture support is recorded here, so a change in those
// alone keeps the existing canvases.
ChangeCache cache;
// The factors last given to the texture manager, in 1/1024 units: 1024 is the plain screen size,
// 1536 is 1.5 times.
int32_t widthFactor = 1024;
int32_t heightFactor = 1024;

constexpr int32_t kFormatArgb = 0;
constexpr int32_t kFormatR32F = 1;
constexpr int32_t kFormatD24S8 = 5;

// kScene takes the size mode chosen from the build flags and kMode passes the row's own mode on.
// The others become absolute pixel sizes in DescOf.
enum class Size { kScene, kShadowMap, kProjection, kParticle, kSmoke, kFixed, kMode };

// One canvas of the creation table.
struct CanvasRow {
    // Picks the colour or the depth array. The id below indexes that array, so colour and depth
    // ids may share a number.
    bool color;
    int32_t id;
    const char* name;
    int32_t kind;
    int32_t format;
    Size size;
    int32_t value;  // the explicit edge of kFixed, the size mode of kMode
    bool multisampled;
};

constexpr int32_t kTexture = Eva::kEmTargetColorTexture;
constexpr int32_t kSurface = Eva::kEmTargetColorSurface;
constexpr int32_t kDepthSurface = Eva::kEmTargetDepthSurface;
// The negative values are placeholders that DescOf replaces before a description reaches the
// texture manager, so they must differ from the real kinds.
constexpr int32_t kShadowColorKind = -1;  // a surface with depth textures, else a texture
constexpr int32_t kShadowDepthKind = -2;  // a depth texture with depth textures, else a surface
constexpr int32_t kShadowColorFormat = -1;

// There are 36 rows, 29 colour and 7 depth, matching the two canvas counts. Rows are created in
// this order, which is not the id order. Each id may appear once per array, because a second row
// would overwrite the first one's handle and that target could no longer be released.
constexpr CanvasRow kCanvases[] = {
    {true, kColorMsaaScene, "MSAA Scene", kSurface, kFormatArgb, Size::kScene, 0, true},
    {false, kDepthMsaa, "MSAA Depth", kDepthSurface, kFormatD24S8, Size::kScene, 0, true},
    {true, kColorMainScene, "Main Scene", kTexture, kFormatArgb, Size::kScene, 0, false},
    {true, kColorMrtScene, "Mrt Scene", kTexture, kFormatArgb, Size::kScene, 0, false},
    {true, kColorMainSceneCopy, "Main Scene Copy", kTexture, kFormatArgb, Size::kScene, 0, false},
    {false, kDepthMain, "Main Depth", kDepthSurface, kFormatD24S8, Size::kScene, 0, false},
    {true, kColorTmpScene, "Tmp Scene", kTexture, kFormatArgb, Size::kScene, 0, false},
    {true, kColorCharaShadow0, "Chara Shadow 0", kShadowColorKind, kShadowColorFormat,
     Size::kShadowMap, 0, false},
    {true, kColorCharaShadow1, "Chara Shadow 1", kShadowColorKind, kShadowColorFormat,
     Size::kShadowMap, 0, false},
    {false, kDepthCharaShadow0, "Chara Shadow Depth 0", kShadowDepthKind, kFormatD24S8,
     Size::kShadowMap, 0, false},
    {false, kDepthCharaShadow1, "Chara Shadow Depth 1", kShadowDepthKind, kFormatD24S8,
     Size::kShadowMap, 0, false},
    {true, kColorBgProj, "BG Proj", kTexture, kFormatArgb, Size::kProjection, 0, false},
    {false, kDepthBgProj, "BG Proj Depth", kDepthSurface, kFormatD24S8, Size::kProjection, 0,
     false},
    {true, kColorBgProjTemp, "BG Proj Temp", kTexture, kFormatArgb, Size::kProjection, 0, false},
    {true, kColorVersatile, "Versatile", kTexture, kFormatArgb, Size::kFixed, 512, false},
    {true, kColorFlatShadow0, "Flat Shadow 0", kTexture, kFormatArgb, Size::kFixed, 128, false},
    {true, kColorFlatShadow1, "Flat Shadow 1", kTexture, kFormatArgb, Size::kFixed, 128, false},
    {true, kColorFlatShadowTemp, "Flat Shadow Temp", kTexture, kFormatArgb, Size::kFixed, 128,
     false},
    {true, kColorTempHalf, "Temp Half", kTexture, kFormatArgb, Size::kMode, 2, false},
    {true, kColorReflect, "Reflect", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorReflectGlare, "Reflect Glare", kTexture, kFormatArgb, Size::kMode, 3, false},
    {false, kDepthSmall, "Small Depth", kDepthSurface, kFormatD24S8, Size::kMode, 3, false},
    {true, kColorTempSmall0, "Temp Small 0", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorTempSmall1, "Temp Small 1", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorTempSmall2, "Temp Small 2", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorVelocity0, "Velocity 0", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorGlareOrigin, "Glare Origin", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorGlare0, "Glare 0", kTexture, kFormatArgb, Size::kMode, 3, false},
    {true, kColorGlare1, "Glare 1", kTexture, kFormatArgb, Size::kMode, 4, false},
    {true, kColorGlare2, "Glare 2", kTexture, kFormatArgb, Size::kMode, 5, false},
    {true, kColorGlare3, "Glare 3", kTexture, kFormatArgb, Size::kMode, 6, false},
    {true, kColorLowRez, "LowRez", kTexture, kFormatArgb, Size::kParticle, 0, false},
    {true, kColorLowRezMrt, "LowRez Mrt", kTexture, kFormatArgb, Size::kParticle, 0, false},
    {false, kDepthLowRez, "LowRez Depth", kDepthSurface, kFormatD24S8, Size::kParticle, 0, false},
    {true, kColorLowRezSmoke, "LowRezSmoke", kTexture, kFormatArgb, Size::kSmoke, 0, false},
    {true, kColorLowRezSmokeTemp, "LowRezSmoke Temp", kTexture, kFormatArgb, Size::kSmoke, 0,
     false},
};

// Translates a table row into what the texture manager expects. Besides the row it depends on the
// graphics profile, the scene's size mode and the depth texture support, so a description holds
// only for the settings it was made under.
EmRenderTargetDesc DescOf(const CanvasRow& row, int32_t sceneMode, bool depthTextures) {
    const GraphicsProfile& profile = GraphicsProfile::GetInstance();
    EmRenderTargetDesc desc;
    desc.kind = row.kind;
    // With depth textures the passes sample the shadow's depth target, so the colour one need only
    // be a surface. Without them the roles swap: colour becomes the sampled texture and depth a
    // plain surface.
    if (row.kind == kShadowColorKind)
        desc.kind = depthTextures ? Eva::kEmTargetColorSurface : Eva::kEmTargetColorTexture;
    else if (row.kind == kShadowDepthKind)
        desc.kind = depthTextures ? Eva::kEmTargetDepthTexture : Eva::kEmTargetDepthSurface;
    // Without depth textures the shadow colour canvas has to carry depth values, hence the
    // single-channel float format. Ordinary rows keep their own format.
    desc.formatIndex =
        row.format == kShadowColorFormat ? (depthTextures ? kFormatArgb : kFormatR32F) : row.format;
    auto fixed = [&desc](int32_t w, int32_t h) {
        desc.sizeMode = Eva::kEmTargetSizeAbsolute;
        desc.width = w;
        desc.height = h;
    };
    switch (row.size) {
        case Size::kScene:
            // Mode -1 applies the manager's size factors, mode 1 is the plain screen size.
            desc.sizeMode = sceneMode;
            break;
        case Size::kMode:
            // Each step up halves the edges: on a 1280 x 720 screen mode 2 gives 640 x 360, mode 3
            // gives 320 x 180 and mode 6 gives 40 x 22, rounded down.
            desc.sizeMode = row.value;
            break;
        case Size::kFixed:
            fixed(row.value, row.value);
            break;
        case Size::kShadowMap:
            fixed(profile.GetSoftShadowMapSize().width, profile.GetSoftShadowMapSize().height);
            break;
        case Size::kProjection:
            fixed(profile.GetSelfShadowMapSize().width, profile.GetSelfShadowMapSize().height);
            break;
        case Size::kParticle:
            // Sized from the quality option, not from the scene scale, so a scaled scene leaves
            // these buffers as they are. The smoke buffers below work the same way with the effect
            // quality.
            fixed(GetCanvasWidth(profile.GetParticleQuality()),
                  GetCanvasHeight(profile.GetParticleQuality()));
            break;
        case Size::kSmoke:
            fixed(GetCanvasWidth(profile.GetEffectQuality()),
                  GetCanvasHeight(profile.GetEffectQuality()));
            break;
    }
    // Rows without the mark keep the description's default sampling, even while anti-aliasing is
    // on.
    if (row.multisampled) {
        desc.multiSampleIndex = profile.GetMultisampleLevel();
        desc.multiSampleQuality = profile.GetMultisampleQuality();
    }
    return desc;
}

// Overwrites the entry without destroying an earlier target, and does not check the id: callers do
// that first.
void Store(CanvasEntry* entries, int32_t id, const char* name, uint32_t handle) {
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    // At most 31 characters are kept.
    std::strncpy(entries[id].name, name, kCanvasNameSize - 1);
    entries[id].name[kCanvasNameSize - 1] = '\0';
    entries[id].handle = handle;
}

uint32_t HandleOf(const CanvasEntry* entry) {
    return entry != nullptr ? entry->handle : Eva::kEmInvalidHandle;
}

}  // namespace

// Only the entry arrays are replaced here. Targets whose handles are still in the old arrays must
// be destroyed through Release beforehand, or their handles are lost.
void CanvasHelperBase::AllocateArrays(int32_t colorCount, int32_t depthCount) {
    FreeArrays();
    if (colorCount > 0) {
        colorCanvases_ = new CanvasEntry[static_cast<size_t>(colorCount)];
        colorCount_ = colorCount;
    }
    if (depthCount > 0) {
        depthCanvases_ = new CanvasEntry[static_cast<size_t>(depthCount)];
        depthCount_ = depthCount;
    }
}

void CanvasHelperBase::FreeArrays() {
    delete[] colorCanvases_;
    delete[] depthCanvases_;
    // Null pointers and zero counts make a repeated call harmless and let the getters answer null
    // afterwards.
    colorCanvases_ = depthCanvases_ = nullptr;
    colorCount_ = depthCount_ = 0;
}

const CanvasEntry* CanvasHelperBase::GetColorCanvas(int32_t id) const {
    return colorCanvases_ != nullptr && id >= 0 && id < colorCount_ ? &colorCanvases_[id] : nullptr;
}

const CanvasEntry* CanvasHelperBase::GetDepthCanvas(int32_t id) const {
    return depthCanvases_ != nullptr && id >= 0 && id < depthCount_ ? &depthCanvases_[id] : nullptr;
}

int32_t CanvasHelper::CreateColorCanvas(int32_t id, const char* name,
                                        const EmRenderTargetDesc& desc) {
    // Also catches a call before AllocateArrays, when there is no array to store into.
    if (GetColorCanvas(id) == nullptr) return -2;
    int32_t error = 0;
    const uint32_t handle = Eva::EmTextureManager::GetInstance()->CreateTarget(desc, &error);
    // The fallback of -1 keeps a failure from being reported as 0, which callers take as success.
    if (handle == Eva::kEmInvalidHandle) return error != 0 ? error : -1;
    Store(colorCanvases_, id, name, handle);
    return 0;
}

int32_t CanvasHelper::CreateDepthCanvas(int32_t id, const char* name,
                                        const EmRenderTargetDesc& desc) {
    if (GetDepthCanvas(id) == nullptr) return -2;
    int32_t error = 0;
    const uint32_t handle = Eva::EmTextureManager::GetInstance()->CreateTarget(desc, &error);
    if (handle == Eva::kEmInvalidHandle) return error != 0 ? error : -1;
    Store(depthCanvases_, id, name, handle);
    return 0;
}

// Safe to call again or before any allocation: the arrays are then null and both loops are
// skipped.
void CanvasHelper::Release() {
    Eva::EmTextureManager* textures = Eva::EmTextureManager::GetInstance();
    for (CanvasEntry* entries : {colorCanvases_, depthCanvases_}) {
        const int32_t count = entries == colorCanvases_ ? colorCount_ : depthCount_;
        // Skips entries that never got a target, such as the multisampled ones without
        // anti-aliasing or those after a failed row.
        for (int32_t i = 0; entries != nullptr && i < count; ++i)
            if (entries[i].handle != Eva::kEmInvalidHandle)
                textures->DestroyTarget(entries[i].handle, 0);
    }
    // Comes last, since the loops above read the handles from these arrays.
    FreeArrays();
}

CanvasHelper* GetBattleCanvasHelper() {
    return &battleHelper;
}
CanvasHelperBase* GetCurrentCanvasHelper() {
    return currentHelper;
}
void SetCurrentCanvasHelper(CanvasHelperBase* helper) {
    currentHelper = helper;
}
void DestroyCanvasHelper() {
    if (currentHelper == nullptr) return;
    // Releases the canvases but does not delete the helper, which for the battle is a static
    // object that can be filled again.
    currentHelper->Release();
    currentHelper = nullptr;
}

bool UsesDepthTextures() {
    return Afx::GetDeviceCapsSource().HasDepthTextures();
}
bool UsesMultisampling() {
    return GraphicsProfile::GetInstance().GetAntiAlias() != 0;
}

// Tests the bits in a fixed order, so 0x40000000 wins over the three fixed reductions, and of
// those 0x08000000 wins over 0x10000000 and then 0x20000000. With none of them set the factor
// returns to 1024, which clears a scale left by an earlier call.
int32_t SelectSceneScale(uint32_t flags) {
    int32_t mode = -1;
    int32_t factor = 1024;
    if ((flags & 0x40000000u) != 0) {
        static constexpr int32_t kSteps[5] = {1024, 1280, 1536, 1792, 2048};
        const int32_t step = GraphicsProfile::GetInstance().GetRenderScaleStep();
        // A step outside 0..4 falls back to index 2, factor 1536.
        factor = kSteps[step >= 0 && step < 5 ? step : 2];
    } else if ((flags & 0x08000000u) != 0) {
        factor = 960;
    } else if ((flags & 0x10000000u) != 0) {
        factor = 896;
    } else if ((flags & 0x20000000u) != 0) {
        factor = 832;
    } else {
        mode = 1;
    }
    widthFactor = heightFactor = factor;
    // On a 1920 x 1080 screen a factor of 896 gives 1680 x 945 for targets of mode -1.
    Eva::EmTextureManager::GetInstance()->SetSizeFactors(factor, factor);
    return mode;
}

int32_t GetSceneWidthFactor() {
    return widthFactor;
}
int32_t GetSceneHeightFactor() {
    return heightFactor;
}

int32_t CreateCanvases(uint32_t flags) {
    const Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    // Read before anything is built, so the cache describes the settings these canvases are made
    // for.
    const ChangeCache now{GraphicsProfile::GetInstance().GetChangeCounter(),
                          system->GetViewportWidth(), system->GetViewportHeight()};
    if (now.changeCounter != cache.changeCounter || now.screenWidth != cache.screenWidth ||
        now.screenHeight != cache.screenHeight) {
        cache = now;
        // Only the battle helper depends on these settings. Clearing the pointer is what makes the
        // code below build again instead of returning early.
        if (currentHelper == &battleHelper) {
            battleHelper.Release();
            currentHelper = nullptr;
        }
    }
    if (currentHelper == &battleHelper) return 0;
    // Another helper's canvases are given up before the battle's are made, so both sets are not
    // held at once.
    if (currentHelper != nullptr) currentHelper->Release();
    currentHelper = &battleHelper;
    battleHelper.AllocateArrays(kColorCanvasCount, kDepthCanvasCount);
    // Must run before the loop, because it gives the texture manager the factors that scene-sized
    // targets use.
    const int32_t sceneMode = SelectSceneScale(flags);
    const bool msaa = UsesMultisampling();
    const bool depthTextures = UsesDepthTextures();
    for (const CanvasRow& row : kCanvases) {
        // The entries stay in the array with an empty name and an invalid handle, so lookups for
        // them answer none.
        if (row.multisampled && !msaa) continue;
        const EmRenderTargetDesc desc = DescOf(row, sceneMode, depthTextures);
        const int32_t error = row.color ? battleHelper.CreateColorCanvas(row.id, row.name, desc)
                                        : battleHelper.CreateDepthCanvas(row.id, row.name, desc);
        if (error != 0) {
            // The helper stays current with no canvases: every public id answers none.
            battleHelper.Release();
            return error;
        }
    }
    return 0;
}

// The battle helper object exists all the time, so the check on the current helper keeps its ids
// from being answered while another helper is in use.
uint32_t GetColorCanvasHandle(int32_t id) {
    return currentHelper == &battleHelper ? HandleOf(battleHelper.GetColorCanvas(id))
                                          : Eva::kEmInvalidHandle;
}
uint32_t GetDepthCanvasHandle(int32_t id) {
    return currentHelper == &battleHelper ? HandleOf(battleHelper.GetDepthCanvas(id))
                                          : Eva::kEmInvalidHandle;
}

uint32_t GetCanvasTexture(int32_t publicId) {
    // Indexed by public id. Entries 3 and 4 are used only without depth textures.
    static constexpr int32_t kPublicColors[8] = {
        kColorVersatile,    kColorFlatShadow0, kColorFlatShadow1, kColorCharaShadow0,
        kColorCharaShadow1, kColorBgProj,      kColorReflect,     kColorReflectGlare};
    if (publicId < 0 || publicId > 7) return Eva::kEmInvalidHandle;
    // For example, public id 3 gives depth canvas 5 with depth textures and colour canvas 23
    // without.
    if ((publicId == 3 || publicId == 4) && UsesDepthTextures())
        return GetDepthCanvasHandle(publicId == 3 ? kDepthCharaShadow0 : kDepthCharaShadow1);
    return GetColorCanvasHandle(kPublicColors[publicId]);
}

// Targets are destroyed first. The zeroed cache then differs from any real screen size, so the
// next CreateCanvases records the settings afresh.
void ResetCanvasesForTesting() {
    DestroyCanvasHelper();
    cache = ChangeCache{};
    widthFactor = heightFactor = 1024;
}

}  // namespace Prelk::RenderPass
