// Fighter drawing: the fighter's own draw operations (the model with its overrides, the shadow
// caster, the skeleton, the afterimage passes), the fighter unit's "CHARA DRAW" frame with the
// items, the "CHARA ALPHA PLANE" under the fighters and the work of the render-pass hooks. What
// reaches the device goes through the renderer's render state when it can record: the states
// (depth, cull, colour write, stencil, samplers, the sort key rebuilt after the afterimages),
// the shadow maps' textures, the shader constants (the shadow constants, the fighters' colour,
// outline and special-look constants, the pass constants) and the draws. The renderer services
// that have no device side (render-state groups, the object centre, the object switch, the draw
// flags) are a render-state record that keeps the switches, the object centre, the sort key and a
// log of every call in order, which tests read against short golden sequences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/em_math.h"
#include "render/core/em_render_state.h"

namespace Prelk::Eva {
class EmModel;
class EmMaterialSet;
class EmTextureList;
struct EmMeshColorCurve;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Chara {

class Afterimage;
class ItemCollection;

// The shader constants the fighter drawing writes. Pixel registers: the special look, the
// per-object colour constants (colour and scale), the outline constants (the outline's
// parameters and its colour), the shadow maps' fixed vector; vertex registers: the shadow
// constants, three matrices per light (the two shadow-map matrices and the texture-space
// matrix), each transposed into four registers.
inline constexpr uint32_t kCharaLookRegister = 56;
inline constexpr uint32_t kCharaColorRegister = 100;    // 100 colour, 101 scale
inline constexpr uint32_t kCharaOutlineRegister = 102;  // 102 parameters, 103 colour
inline constexpr uint32_t kCharaShadowVectorRegister = 135;
inline constexpr uint32_t kCharaShadowRegister = 176;  // 176-187 light 0, 188-199 light 1

// A fighter's per-object colour constants: the colour added (r, g, b) with the rim factor in w,
// the colour scale, and the outline's colour (its last two components are the drawing's). The
// defaults are the renderer's: scale (1, 1) and the rest 0.
struct CharaColorConstants {
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float outline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
// The outline colour's last two components.
inline constexpr float kOutlineColorTail[2] = {0.2f, 1.0f};

// A unit that supplies the fighters' colour constants by player (the visual effects'); true and
// the record when it has them for the player.
class IColourConstantsSource {
public:
    virtual ~IColourConstantsSource() = default;
    virtual bool GetColourConstants(int32_t player, CharaColorConstants* out) const = 0;
};

// The renderer's state as the fighter drawing sets it.
struct CharaRenderRecord {
    const void* materialOverride = nullptr;
    const void* textureOverride = nullptr;
    bool centreSet = false;
    float objectCentre[4] = {};
    uint32_t drawFlags = 0;
    bool objectSwitch = false;
    Eva::EmSortKeyParts sortKey;
    uint32_t packedSortKey = 0;
    // What the drawing did, entry by entry, for tests to read; kept only while `logging` is on
    // (the fighter unit turns it off outside tests: formatting it cost more than the drawing).
    std::vector<std::string> log;
    bool logging = true;
    // The render state the device states are recorded into; null, or a state without an arena,
    // leaves the record alone. With it the sort key words are the render state's.
    Eva::EmRenderState* renderState = nullptr;
    // The packed sort key each pass hook (slots 0..12) last drew under: the key of the pass
    // that called it.
    uint32_t passKeys[13] = {};

    void Note(const std::string& entry) {
        if (logging) log.push_back(entry);
    }
    void Note(const char* entry) {
        if (logging) log.emplace_back(entry);
    }
};

// What the drawing reads of one fighter.
struct FighterDrawView {
    int32_t playerIndex = 0;
    int32_t charaId = 0;
    int32_t colorId = 0;
    int32_t facing = 0;
    bool drawable = true;  // not excluded, not hidden, drawing enabled
    const void* model = nullptr;
    const void* materials = nullptr;
    const void* textureList = nullptr;
    const void* shadowModel = nullptr;
    const void* skeletonModel = nullptr;
    const void* skeletonMaterials = nullptr;
    bool skeletonShown = false;  // the skeleton switch of the colour fade
    // The colour fade of the fighter's player while one runs (a hit flash, a charge glow): its
    // three colour vectors, the first one's fourth component the fade's factor.
    bool fadeActive = false;
    float fade[12] = {};
    // The posed skeletal model and skeleton with the fighter's material sets and texture list
    // (null without a skeletal model): what the renderer's mesh drawing draws.
    Eva::EmModel* skeletalModel = nullptr;
    Eva::EmModel* skeletalSkeleton = nullptr;
    // The posed skeletal shadow model (null without one): drawn by the shadow passes with the
    // pass's own material set, its gimmick nodes hidden in its own mesh words.
    Eva::EmModel* skeletalShadow = nullptr;
    Eva::EmMaterialSet* skeletalMaterials = nullptr;
    Eva::EmMaterialSet* skeletalSkeletonMaterials = nullptr;
    Eva::EmTextureList* skeletalTextures = nullptr;
    // The fighter's colour-curve record, which its model's drawing reads for the blade and eye
    // meshes' colours (null: none). A record without a curve table (every sample fighter's)
    // leaves those colours alone.
    const Eva::EmMeshColorCurve* colorCurve = nullptr;
    bool afterimageModeA = false;
    bool afterimagePulse = false;
    Afterimage* afterimages[2] = {};
    bool hatching = false;         // the player's hatching switch
    bool gimmickChanging = false;  // a gimmick change runs
    float position[4] = {};
    float waist[4] = {};        // part 0, the object centre for lighting
    float groundPoint[4] = {};  // where the alpha plane centres
    // The special look's four floats, handed to the renderer with every draw of the model.
    float lookValue[4] = {};
    // The colour constants of the fighter's player (the defaults when no unit supplies them).
    CharaColorConstants colors;
};

// Draw flag bits.
inline constexpr uint32_t kDrawMaterialOverride = 0x1;
inline constexpr uint32_t kDrawTextureOverride = 0x2;
inline constexpr uint32_t kDrawChooseLights = 0x4;
inline constexpr uint32_t kDrawObjectCentre = 0x8;
// The renderer's draw-flag bits the draw task holds while the fighters draw.
inline constexpr uint32_t kCharaDrawFlags = 0x50;

// The fighter whose actions write the colour-curve record's action entries.
inline constexpr int32_t kColorCurveCharaId = 43;
// Added to the entries' frame number while the action is mirrored: the curve then reads the
// other side's blade.
inline constexpr int32_t kColorCurveMirrored = 1000000;
// When an action starts: the record of a fighter that keeps action entries takes the animation
// number, the name of the animation's set and the frame (plus kColorCurveMirrored when
// mirrored); other fighters' records are left alone.
void StartColorCurveAction(Eva::EmMeshColorCurve& curve, int32_t charaId, int32_t animation,
                           const char* animationSet, int32_t frame, bool mirrored);
// After the fighter's reset: no curve table and no action entries; the actor's colours stay.
void ResetColorCurve(Eva::EmMeshColorCurve& curve);
// The animation set an action's animation channel plays from, as the curve keys name it: the
// first intro demo (channel 3) "dm1", the two cinematic moves (channels 5 and 6) "uc1" and
// "uc2", every other channel the body's own set "obj".
const char* ColorCurveAnimationSet(int32_t channel);

// Every operation does nothing for a fighter that is not drawable. `fadeLevel` is the
// battle's fade level, the object centre's fourth component.
void DrawFighter(CharaRenderRecord& r, const FighterDrawView& f, uint32_t flags, float fadeLevel);
void DrawShadowModel(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel);
void DrawSkeletonModel(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel);
// Both afterimages are asked for something to show; nothing without afterimage mode A or the
// pulse. `lowered` lowers the stencil references by the player index.
void DrawAfterimages(CharaRenderRecord& r, const FighterDrawView& f, bool lowered, float fadeLevel);

// The shader constants of the fighters' colour fade (pixel registers 51 to 53) when no fade runs:
// white with factor 0, then two black vectors.
inline constexpr float kNeutralFade[12] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                           0.0f, 0.0f, 0.0f, 1.0f};

// The outline constants of a fighter drawn in colour 10 (fighters 42 and 43 have their own):
// their third value is the outline's width.
void GetOutlineConstants(int32_t charaId, int32_t facing, float out[4]);
// The fighter's colour constants as they go to the renderer before its draw: the rim factor
// raised by the pulse (1 + pulse x 0.2) unless the fighter is drawn in colour 10.
CharaColorConstants PulsedColorConstants(const FighterDrawView& f, float pulse);
// The outline constants of a fighter drawn in colour 10 as they go to the renderer: the
// parameters with the width widened by the pulse (1 + pulse x 0.3), then the colour of its
// colour constants with kOutlineColorTail in the last two components.
void MakeOutlineVectors(const FighterDrawView& f, float pulse, float out[2][4]);

// The draw task's cull setting; the device has no such cull mode (1 none, 2 clockwise, 3
// counter-clockwise), so it keeps its counter-clockwise culling.
inline constexpr int32_t kCharaCullSetting = 4;
uint32_t DeviceCullMode(int32_t setting);

// The renderer's canvases of the two character shadow maps (lights 0 and 1).
inline constexpr int32_t kCharaShadowCanvases[2] = {3, 4};

// What the draw task's shadow-map set-up hands the fighters' shaders: per light (0 and 1) its
// map's texture (kEmInvalidHandle: none) and size and its two shadow-map matrices; the third
// shadow target's texture; shadow block 0's fitted depth range and the graphics option value
// that go to the renderer's shadow parameters.
struct CharaShadowSetup {
    uint32_t mapTextures[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t thirdTexture = 0xFFFFFFFFu;
    float mapSize[2][2] = {{512.0f, 512.0f}, {512.0f, 512.0f}};  // width, height
    Eva::EmMatrix matrices[2][2];
    float depthRange[2] = {0.1f, 12.0f};
    float option = 512.0f;
};

struct CharaDrawFrame {
    bool fightShown = false;
    // The unit's item collection (null: none).
    ItemCollection* items = nullptr;
    int32_t flowState = 0;
    float fadeLevel = 1.0f;
    bool smoothShadows = false;  // the graphics option that filters light 0's map linearly
    // The renderer's pulse value, which widens the outline and raises the rim (the renderer has
    // no pulse of its own: 0).
    float pulse = 0.0f;
    // The shadow maps of the frame (null: only the samplers are set).
    const CharaShadowSetup* shadows = nullptr;
};
// One frame of the "CHARA DRAW" task over the present fighters (null: absent); the unit's
// drawn-frame count goes up by one.
void RunCharaDrawTask(CharaRenderRecord& r, const FighterDrawView* fighters[2],
                      const CharaDrawFrame& frame, int32_t* drawCount);

// The texture-space matrix of a shadow map of `width` x `height` texels: x and y from clip to
// texture space, centred on the texels.
void MakeShadowTextureMatrix(float width, float height, float out[16]);
// The shadow map of light 0 is filtered linearly (2) with the graphics option on, else by point
// (1).
int32_t ShadowMapFilter(bool smoothShadows);
// The fixed vector of the shadow set-up: the texel steps of the two maps (1 / width, 1 / height
// of light 0, then of light 1), for the shaders' filtering taps.
void MakeShadowVector(const CharaShadowSetup& shadows, float out[4]);

// The alpha plane's four vertices (x, y, z) under the present fighters; false without any.
bool ComputeAlphaPlane(const FighterDrawView* fighters[2], float vertices[4][3]);
// The alpha plane drawn: one strip of two triangles in the vertex-colour program under the
// stencil reference 0 and mask 8 (group 11), writing the destination alpha only (0, where the
// plane lies in front of what was drawn) with the depth test on and depth writes off.
void DrawAlphaPlane(CharaRenderRecord& r, const float vertices[4][3]);
// The alpha plane's vertex colour: alpha 0, the colour channels unwritten.
inline constexpr uint32_t kAlphaPlaneColor = 0x00FFFFFFu;

// The render-pass hook slots the fighter unit fills with its tasks and empties with them.
inline constexpr int32_t kCharaHookPasses[6] = {5, 6, 7, 8, 9, 12};

struct CharaPassContext {
    int32_t shadowOption = 0;        // passes 5 and 6: 2 the model, 1 the shadow caster
    int32_t secondShadowOption = 0;  // pass 9
    int32_t player = 0;              // passes 7 and 8 name a player; pass 9's mode
    bool unitPresent = true;         // pass 12
    ItemCollection* items = nullptr;  // pass 5 draws their shadows
    bool fightShown = false;          // the items' shadows need it
    float fadeLevel = 1.0f;
    uint32_t passFlags = 0;  // pass 12 clears and sets bit 0x80
    // The two shadow-map matrices of light 0 and light 1 (passes 6 and 5).
    Eva::EmMatrix lightMatrices[2][2];
    // The camera's view and projection, and its previous frame's (pass 9).
    bool hasCamera = false;
    Eva::EmMatrix view;
    Eva::EmMatrix projection;
    Eva::EmMatrix previousView;
    Eva::EmMatrix previousProjection;
};

// The flat shadow's look-down: a left-handed look-at from height 4 straight above the point down
// onto it.
void MakeFlatShadowLookAt(const float groundPoint[4], Eva::EmMatrix* out);
// The flat shadow's blur: its spread (h + 1) x 2 for a fighter at height h.
float FlatShadowSpread(float height);
// The texture size of the flat-shadow canvases.
inline constexpr float kFlatShadowSize = 128.0f;

// The work of one hooked pass over the fighters (null: absent); other passes do nothing.
void RunCharaPass(CharaRenderRecord& r, int32_t pass, const FighterDrawView* fighters[2],
                  CharaPassContext& context);

// What a fighter hook does once the pass calls it: the slot and the context made from the pass
// and the graphics options.
using CharaPassDraw = void (*)(int32_t slot, CharaPassContext& context);
// Puts the fighters' hooks into the pass system's slots (each calls `draw`), or takes them out
// again (slots another unit holds are left alone).
void InstallCharaPassHooks(CharaPassDraw draw);
void RemoveCharaPassHooks();
// The slot holds the fighters' hook.
bool IsCharaPassHookInstalled(int32_t slot);

}  // namespace Prelk::Game::Battle::Chara
