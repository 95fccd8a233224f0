// The graphics quality profile: the user's GRAPHICS choices between the configuration store and
// the renderer, with the anti-alias table, the extra-touch presets and the render-target canvas
// sizes. A function-static singleton; every change to an item bumps the change counter so that
// the renderer can notice it.
#pragma once

#include <cstdint>

#include "platform/config_store.h"

namespace Prelk {

struct Vector4f {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    bool operator==(const Vector4f&) const = default;
};

// One row of the anti-alias table.
struct AntiAliasRow {
    const char* text;  // configuration text ("C8xQ" is read as row 3 and never written)
    int32_t level;
    int32_t samples;
    int32_t quality;
    int32_t capability;  // the device's multisampling mode that must be available
};

constexpr int32_t kAntiAliasRowCount = 9;
extern const AntiAliasRow kAntiAliasTable[kAntiAliasRowCount];

// Extra-touch kinds; kind 4 is reachable only through SetExtraTouch and is never saved.
enum ExtraTouchKind : int32_t {
    kExtraTouchOff = 0,
    kExtraTouchInk = 1,
    kExtraTouchWatercolor = 2,
    kExtraTouchPosterization = 3,
    kExtraTouchFourth = 4,
};

struct ExtraTouch {
    int32_t kind = kExtraTouchOff;
    int32_t active = 0;
    Vector4f a{8.0f, 4.0f, 6.0f, 3.0f};
    int32_t second = 0;
    Vector4f b{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t third = 0;
    int32_t count = 6;
    Vector4f c{1.0f, 1.0f, 1.0f, 0.3f};
    float scale = 2.0f;
};

struct ShadowMapSize {
    int32_t width;
    int32_t height;
    float widthF;
    float heightF;
};

class GraphicsProfile {
public:
    static GraphicsProfile& GetInstance();

    // Reads the GRAPHICS keys from the store; a key that cannot be read or holds an unknown text
    // leaves its item unchanged. Returns 1, or 0 when the depth-of-field key cannot be read.
    int32_t Load(Afx::ConfigStore& store);
    // Writes the items back, stopping at the first write that fails ("FAILED:Profile -> ..."
    // on standard error); 1 when all were written.
    int32_t Save(Afx::ConfigStore& store);

    // Selects an anti-alias row (0..8; others are ignored). A row the device cannot do falls
    // back to row 0 once a configuration with the anti-alias key has been loaded.
    void SetAntiAlias(int32_t index);
    void SetTextureFilterSet(int32_t set);
    void SetTextureFilterLevel(int32_t level);
    void SetStageQuality(int32_t quality);
    void SetModelQuality(int32_t quality);
    void SetSoftShadowQuality(int32_t quality);
    void SetSelfShadowQuality(int32_t quality);
    void SetMotionBlurQuality(int32_t quality);
    // Sets the particle and the effect quality together.
    void SetParticleQuality(int32_t quality);
    // Applies a kind's preset (0..4; others are ignored).
    void SetExtraTouch(int32_t kind);

    // The two leading words: the render-scale switch and step.
    int32_t GetRenderScaleSwitch() const { return renderScaleSwitch_; }
    int32_t GetRenderScaleStep() const { return renderScaleStep_; }
    float GetPostEffectFactor(int32_t i) const { return postEffectFactors_[i & 1]; }
    int32_t GetAntiAlias() const { return antiAlias_; }
    int32_t GetMultisampleLevel() const { return multisampleLevel_; }
    int32_t GetMultisampleQuality() const { return multisampleQuality_; }
    int32_t GetStageQuality() const { return stageQuality_; }
    int32_t GetModelQuality() const { return modelQuality_; }
    int32_t GetTextureFilterSet() const { return textureFilterSet_; }
    int32_t GetTextureFilterLevel() const { return textureFilterLevel_; }
    int32_t GetSoftShadowQuality() const { return softShadowQuality_; }
    const ShadowMapSize& GetSoftShadowMapSize() const { return softShadowMapSize_; }
    int32_t GetSelfShadowSupported() const { return selfShadowSupported_; }
    int32_t GetSelfShadowQuality() const { return selfShadowQuality_; }
    const ShadowMapSize& GetSelfShadowMapSize() const { return selfShadowMapSize_; }
    int32_t GetMotionBlurQuality() const { return motionBlurQuality_; }
    int32_t GetMotionBlurFlag(int32_t i) const { return motionBlurFlags_[i & 1]; }
    int32_t GetParticleQuality() const { return particleQuality_; }
    int32_t GetEffectQuality() const { return effectQuality_; }
    const ExtraTouch& GetExtraTouch() const { return extraTouch_; }
    int32_t GetChangeCounter() const { return changeCounter_; }

    // Back to the built-in defaults, forgetting the store (for a fresh start and for tests).
    void Reset();

private:
    GraphicsProfile() { Reset(); }
    void Changed() { ++changeCounter_; }

    // The last Load found "GRAPHICS/MSAA" in the store (the store lives as long as the run).
    bool msaaConfigured_ = false;
    int32_t renderScaleSwitch_ = 0;
    int32_t renderScaleStep_ = 2;
    float postEffectFactors_[2] = {0.125f, 0.375f};
    int32_t antiAlias_ = 0;
    int32_t multisampleLevel_ = 0;
    int32_t multisampleQuality_ = 0;
    int32_t stageQuality_ = 1;
    int32_t modelQuality_ = 2;
    int32_t textureFilterSet_ = 0;
    int32_t textureFilterLevel_ = 1;
    int32_t softShadowQuality_ = 1;
    ShadowMapSize softShadowMapSize_{1024, 1024, 1024.0f, 1024.0f};
    int32_t selfShadowSupported_ = 0;
    int32_t selfShadowQuality_ = 1;
    ShadowMapSize selfShadowMapSize_{512, 512, 512.0f, 512.0f};
    int32_t motionBlurQuality_ = 1;
    int32_t motionBlurFlags_[2] = {1, 0};
    int32_t particleQuality_ = 1;
    int32_t effectQuality_ = 0;
    ExtraTouch extraTouch_;
    int32_t changeCounter_ = 0;
};

// The depth-of-field switch beside the profile: 1 unless "GRAPHICS/DOF" reads "OFF".
int32_t GetDepthOfFieldSwitch();
void SetDepthOfFieldSwitch(int32_t on);

// Render-target canvas sizes by size index 0..3 (a quarter, a half, the whole and one and a
// half times the 1280 x 720 screen); 0 for an index out of range.
int32_t GetCanvasWidth(int32_t sizeIndex);
int32_t GetCanvasHeight(int32_t sizeIndex);
float GetCanvasWidthF(int32_t sizeIndex);
float GetCanvasHeightF(int32_t sizeIndex);

}  // namespace Prelk
