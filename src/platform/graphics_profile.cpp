// The graphics quality profile, its text tables and the canvas sizes.
#include "platform/graphics_profile.h"

#include <cstdio>
#include <cstring>

#include "platform/device_caps_source.h"

namespace Prelk {

// Indexed by the anti-alias setting. Rows 3 and 6 share the text "8x", so row 6 is saved as "8x"
// and loads back as row 3.
const AntiAliasRow kAntiAliasTable[kAntiAliasRowCount] = {
    {"NONE", 0, 0, 0, 0}, {"2x", 1, 2, 0, 1},   {"4x", 2, 4, 0, 2},
    {"8x", 3, 8, 0, 3},   {"16x", 4, 16, 0, 4}, {"C8x", 2, 4, 2, 5},
    {"8x", 3, 8, 0, 6},   {"C16x", 2, 4, 4, 7}, {"C16xQ", 3, 8, 2, 8},
};

namespace {

constexpr size_t kReadBytes = 255;

// Configuration texts of "GRAPHICS/MSAA" and the rows they select.
struct MsaaText {
    const char* text;
    int32_t row;
};
// Not a copy of the table's own texts: "C8xQ" selects row 3, which is saved as "8x", and no text
// selects row 6.
constexpr MsaaText kMsaaTexts[] = {
    {"NONE", 0}, {"2x", 1},   {"4x", 2},   {"8x", 3},    {"16x", 4},
    {"C8x", 5},  {"C8xQ", 3}, {"C16x", 7}, {"C16xQ", 8},
};

// In this and the following text tables the position is the stored setting: "4x" is level 2.
// Reordering one changes what the numbers in Reset and the setters mean.
constexpr const char* kFilterLevels[] = {"OFF", "2x", "4x", "8x", "16x"};
constexpr const char* kModelQualities[] = {"LOW", "MIDDLE", "HIGH"};
constexpr const char* kStageQualities[] = {"LOW", "HIGH"};
constexpr const char* kSoftShadowQualities[] = {"OFF", "LOW", "MIDDLE", "HIGH", "EXTREME"};
constexpr const char* kThreeLevels[] = {"OFF", "LOW", "HIGH"};
constexpr const char* kParticleQualities[] = {"LOW", "MIDDLE", "HIGH", "EXTREME"};
// Load passes the index on as the kind for SetExtraTouch, so the order must follow the kExtraTouch
// constants.
constexpr const char* kExtraTouchTexts[] = {"OFF", "INK", "WATERCOLOR", "POSTERIZATION"};

template <size_t N>
int32_t IndexOf(const char* const (&table)[N], const char* text) {
    // The match is exact and case-sensitive; -1 tells Load to keep the current setting.
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(table[i], text) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

template <size_t N>
const char* TextOf(const char* const (&table)[N], int32_t index) {
    // Null for an index outside the table, which Save takes as nothing to write.
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : nullptr;
}

// Width and height share an index: 2 is 1280 by 720. Every pair is 16:9, and the limit of 4 in the
// getters must follow the table length.
constexpr int32_t kCanvasWidths[] = {320, 640, 1280, 1920};
constexpr int32_t kCanvasHeights[] = {180, 360, 720, 1080};

// Kept outside the profile object, yet Reset and Load set it too, so a value set by hand does not
// outlast them.
int32_t g_depthOfField = 1;

}  // namespace

GraphicsProfile& GraphicsProfile::GetInstance() {
    // Built on the first call, and just once even when threads race for it.
    static GraphicsProfile instance;
    return instance;
}

// Assigns the fields directly instead of through the setters, so the device is not asked and
// Changed does not run.
void GraphicsProfile::Reset() {
    msaaConfigured_ = false;
    renderScaleSwitch_ = 0;
    renderScaleStep_ = 2;
    postEffectFactors_[0] = 0.125f;
    postEffectFactors_[1] = 0.375f;
    antiAlias_ = multisampleLevel_ = multisampleQuality_ = 0;
    stageQuality_ = 1;
    modelQuality_ = 2;
    textureFilterSet_ = 0;
    textureFilterLevel_ = 1;
    softShadowQuality_ = 1;
    // The size is held as integers and again as floats; both pairs have to agree.
    softShadowMapSize_ = {1024, 1024, 1024.0f, 1024.0f};
    selfShadowSupported_ = 0;
    selfShadowQuality_ = 1;
    selfShadowMapSize_ = {512, 512, 512.0f, 512.0f};
    motionBlurQuality_ = 1;
    motionBlurFlags_[0] = 1;
    motionBlurFlags_[1] = 0;
    particleQuality_ = 1;
    effectQuality_ = 0;
    extraTouch_ = ExtraTouch{};
    changeCounter_ = 0;
    g_depthOfField = 1;
}

void GraphicsProfile::SetAntiAlias(int32_t index) {
    // An unknown row is ignored whole, without a call to Changed.
    if (index < 0 || index >= kAntiAliasRowCount) return;
    const AntiAliasRow& row = kAntiAliasTable[index];
    antiAlias_ = index;
    Changed();
    multisampleLevel_ = row.level;
    multisampleQuality_ = row.quality;
    // The device is asked only when msaaConfigured_ is set, which Load does on finding the MSAA
    // key. A mode it lacks drops back to row 0, "NONE"; otherwise the row is kept unchecked.
    if (msaaConfigured_ && !Afx::GetDeviceCapsSource().IsMultisampleModeAvailable(row.capability)) {
        antiAlias_ = multisampleLevel_ = multisampleQuality_ = 0;
    }
}

void GraphicsProfile::SetTextureFilterSet(int32_t set) {
    textureFilterSet_ = set;
    Changed();
}

void GraphicsProfile::SetTextureFilterLevel(int32_t level) {
    textureFilterLevel_ = level;
    Changed();
}

void GraphicsProfile::SetStageQuality(int32_t quality) {
    // The value is stored unchecked. One outside 0 to 1 has no text, so Save leaves that key as it
    // is.
    stageQuality_ = quality;
    Changed();
}

void GraphicsProfile::SetModelQuality(int32_t quality) {
    modelQuality_ = quality;
    Changed();
}

void GraphicsProfile::SetSoftShadowQuality(int32_t quality) {
    softShadowQuality_ = quality;
    Changed();
}

void GraphicsProfile::SetSelfShadowQuality(int32_t quality) {
    selfShadowQuality_ = quality;
    Changed();
}

void GraphicsProfile::SetMotionBlurQuality(int32_t quality) {
    motionBlurQuality_ = quality;
    Changed();
}

void GraphicsProfile::SetParticleQuality(int32_t quality) {
    particleQuality_ = quality;
    // Effects follow particles from here on; after Reset the two differ, 1 and 0.
    effectQuality_ = quality;
    Changed();
}

void GraphicsProfile::SetExtraTouch(int32_t kind) {
    ExtraTouch& t = extraTouch_;
    switch (kind) {
        case kExtraTouchOff:
            // Only the switches are cleared; the other values stay from the kind used before.
            t.active = t.second = t.third = 0;
            break;
        case kExtraTouchInk:
            // This kind leaves count, c and scale as they were and turns third off.
            t.a = {6.0f, 3.0f, 6.0f, 3.0f};
            t.b = {0.0f, 0.0f, 0.0f, 1.0f};
            t.active = 1;
            t.second = 1;
            t.third = 0;
            break;
        case kExtraTouchWatercolor:
            t.a = {6.0f, 3.0f, 6.0f, 3.0f};
            t.b = {0.3f, 0.1f, 0.1f, 1.0f};
            t.count = 6;
            t.c = {0.8f, 0.8f, 1.0f, 0.3f};
            t.scale = 2.0f;
            t.active = t.second = t.third = 1;
            break;
        case kExtraTouchPosterization:
            t.a = {24.0f, 12.0f, 2.0f, 1.0f};
            t.b = {0.0f, 0.25f, 0.5f, 1.0f};
            t.count = 9;
            t.c = {0.5f, 0.5f, 0.0f, 1.0f};
            t.scale = 1.0f;
            t.active = t.second = t.third = 1;
            break;
        case kExtraTouchFourth:
            t.a = {32.0f, 16.0f, 6.0f, 3.0f};
            t.b = {0.0f, 0.0f, 0.2f, 1.0f};
            t.count = 1;
            t.c = {0.5f, 0.5f, 0.5f, 1.0f};
            t.scale = 1.0f;
            t.active = t.second = t.third = 1;
            break;
        default:
            // Returns before the kind is stored, so an unknown one changes nothing.
            return;
    }
    t.kind = kind;
    Changed();
}

// Applies each key on its own: except for the last key, an absent key or unknown text keeps the
// current setting. Settings made before a result of 0 stay in force.
int32_t GraphicsProfile::Load(Afx::ConfigStore& store) {
    char text[kReadBytes];
    auto read = [&](const char* key) { return store.GetValue(key, text, sizeof text); };
    // Must be known before SetAntiAlias below, which asks the device only when this is set.
    msaaConfigured_ = read("GRAPHICS/MSAA");

    if (read("GRAPHICS/MSAA")) {
        for (const MsaaText& m : kMsaaTexts) {
            if (std::strcmp(m.text, text) == 0) {
                SetAntiAlias(m.row);
                break;
            }
        }
    }
    if (read("GRAPHICS/TextureFilter")) {
        if (std::strcmp(text, "DEFAULT") == 0) {
            textureFilterSet_ = 0;
            textureFilterLevel_ = 1;
            Changed();
        } else if (int32_t level = IndexOf(kFilterLevels, text); level >= 0) {
            // An explicit level selects set 1: "OFF" gives set 1, level 0, while "DEFAULT" gives
            // set 0, level 1.
            textureFilterSet_ = 1;
            textureFilterLevel_ = level;
            Changed();
        }
    }
    if (read("GRAPHICS/ModelQuality")) {
        if (int32_t q = IndexOf(kModelQualities, text); q >= 0) SetModelQuality(q);
    }
    if (read("GRAPHICS/StageQuality")) {
        if (int32_t q = IndexOf(kStageQualities, text); q >= 0) SetStageQuality(q);
    }
    // Comes from the device, not from the store.
    selfShadowSupported_ = Afx::GetDeviceCapsSource().HasDepthTextures() ? 1 : 0;
    if (read("GRAPHICS/SoftShadowQuality")) {
        if (int32_t q = IndexOf(kSoftShadowQualities, text); q >= 0) SetSoftShadowQuality(q);
    }
    if (read("GRAPHICS/SelfShadowQuality")) {
        if (int32_t q = IndexOf(kThreeLevels, text); q >= 0) SetSelfShadowQuality(q);
    }
    if (read("GRAPHICS/MotionBlurQuality")) {
        if (int32_t q = IndexOf(kThreeLevels, text); q >= 0) SetMotionBlurQuality(q);
    }
    if (read("GRAPHICS/ParticleQuality")) {
        if (int32_t q = IndexOf(kParticleQualities, text); q >= 0) SetParticleQuality(q);
    }
    if (read("GRAPHICS/ExtraTouch")) {
        if (int32_t k = IndexOf(kExtraTouchTexts, text); k >= 0) SetExtraTouch(k);
    }
    // "OFF" is a valid choice like any other: only a key that cannot be read fails the load.
    bool dofRead = read("GRAPHICS/DOF");
    // The text is compared only if the read succeeded, as the buffer may still hold an earlier
    // key's text. A missing key turns the switch on, but Load returns 0.
    g_depthOfField = dofRead && std::strcmp(text, "OFF") == 0 ? 0 : 1;
    return dofRead ? 1 : 0;
}

int32_t GraphicsProfile::Save(Afx::ConfigStore& store) {
    struct Item {
        const char* key;
        const char* text;  // null: nothing to write
        const char* failure;
    };
    // Tested before the list is built, because the list indexes kAntiAliasTable with it directly.
    if (antiAlias_ < 0 || antiAlias_ >= kAntiAliasRowCount) {
        std::fputs("FAILED:Profile -> AntiAlias", stderr);
        return 0;
    }
    const Item items[] = {
        {"GRAPHICS/MSAA", kAntiAliasTable[antiAlias_].text, "FAILED:Profile -> AntiAlias"},
        {"GRAPHICS/TextureFilter",
         textureFilterSet_ == 0 ? "DEFAULT" : TextOf(kFilterLevels, textureFilterLevel_),
         "FAILED:Profile -> TextureFilter"},
        {"GRAPHICS/ModelQuality", TextOf(kModelQualities, modelQuality_),
         "FAILED:Profile -> ModelQuality"},
        {"GRAPHICS/StageQuality", TextOf(kStageQualities, stageQuality_),
         "FAILED:Profile -> StageQuality"},
        {"GRAPHICS/SoftShadowQuality", TextOf(kSoftShadowQualities, softShadowQuality_),
         "FAILED:Profile -> SoftShadowQuality"},
        {"GRAPHICS/SelfShadowQuality", TextOf(kThreeLevels, selfShadowQuality_),
         "FAILED:Profile -> SelfShadowQuality"},
        {"GRAPHICS/MotionBlurQuality", TextOf(kThreeLevels, motionBlurQuality_),
         "FAILED:Profile -> MotionBlurQuality"},
        {"GRAPHICS/ParticleQuality", TextOf(kParticleQualities, particleQuality_),
         "FAILED:Profile -> ParticleQuality"},
        {"GRAPHICS/ExtraTouch", TextOf(kExtraTouchTexts, extraTouch_.kind),
         "FAILED:Profile -> PaintBrush"},
    };
    for (const Item& item : items) {
        if (item.text == nullptr) continue;
        // Stops at the first key that fails; the ones before it have already been handed to the
        // store.
        if (!store.SetValue(item.key, item.text)) {
            std::fputs(item.failure, stderr);
            return 0;
        }
    }
    return 1;
}

int32_t GetDepthOfFieldSwitch() {
    return g_depthOfField;
}
void SetDepthOfFieldSwitch(int32_t on) {
    g_depthOfField = on;
}

int32_t GetCanvasWidth(int32_t sizeIndex) {
    return sizeIndex >= 0 && sizeIndex < 4 ? kCanvasWidths[sizeIndex] : 0;
}
int32_t GetCanvasHeight(int32_t sizeIndex) {
    return sizeIndex >= 0 && sizeIndex < 4 ? kCanvasHeights[sizeIndex] : 0;
}
float GetCanvasWidthF(int32_t sizeIndex) {
    // An index outside 0 to 3 gives 0.0f here too, so check before dividing by it.
    return static_cast<float>(GetCanvasWidth(sizeIndex));
}
float GetCanvasHeightF(int32_t sizeIndex) {
    return static_cast<float>(GetCanvasHeight(sizeIndex));
}

}  // namespace Prelk
