#include "battle/fighter/actor/chara_draw.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/items/item.h"
#include "battle/view/light_unit.h"
#include "platform/graphics_profile.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_draw.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass.h"
#include "render/passes/render_pass_effects.h"
#include "render/passes/render_pass_shaders.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// A texture handle of no texture.
constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
// The device's triangle strip, the immediate shapes' vertex-colour program and the vertex
// layout of position and colour, and the colour write mask of the alpha channel alone.
constexpr uint32_t kTriangleStrip = 5;
constexpr int32_t kVertexColorProgram = 48;
constexpr int32_t kColorVertexFormat = 1;
constexpr uint32_t kColorWriteAlpha = 8;
// The flat shadow looks down from this height above the fighter's ground point.
constexpr float kFlatShadowEyeHeight = 4.0f;
// The blur's tap registers (offsets, weights) and the flat-shadow canvases' first public id.
constexpr uint32_t kBlurOffsetRegister = 16;
constexpr uint32_t kBlurWeightRegister = 32;
constexpr int32_t kFlatShadowCanvas = 1;
// The fighters' render-state groups, which are sort groups of the frame: the shadow maps, the
// skeleton models and the items first ("Chara0"), then the bodies ("Chara1"), and the group
// that ends the fighters' drawing ("Chara3"); all before the stage's main group.
constexpr int32_t kCharaGroupFirst = RenderPass::kGroupChara0;
constexpr int32_t kCharaGroupBodies = RenderPass::kGroupChara0 + 1;
constexpr int32_t kCharaGroupLast = RenderPass::kGroupChara0 + 3;
// The light cameras of the shader globals: the projection map's (which the flat shadow's
// projected models read) and the shadow map's (which the shadow casters read).
constexpr uint32_t kProjectionMapCamera = 0;
constexpr uint32_t kShadowMapCamera = 1;

// Formats an entry only when the record keeps its log.
void NoteFormat(CharaRenderRecord& r, const char* format, double a = 0, double b = 0, double c = 0,
                double d = 0) {
    if (!r.logging) return;
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    r.log.emplace_back(text);
}

void SetCentre(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel) {
    r.centreSet = true;
    for (int c = 0; c < 3; ++c) r.objectCentre[c] = f.waist[c];
    r.objectCentre[3] = fadeLevel;
    NoteFormat(r, "centre %g %g %g %g", f.waist[0], f.waist[1], f.waist[2], fadeLevel);
}

void ClearCentre(CharaRenderRecord& r) {
    r.centreSet = false;
    r.Note("centre off");
}

void SetMaterialOverride(CharaRenderRecord& r, const void* set) {
    r.materialOverride = set;
    r.Note(set != nullptr ? "material override on" : "material override off");
}

void SetTextureOverride(CharaRenderRecord& r, const void* list) {
    r.textureOverride = list;
    r.Note(list != nullptr ? "texture override on" : "texture override off");
}

// The render state when it records device work, else null.
Eva::EmRenderState* Recording(CharaRenderRecord& r) {
    return r.renderState != nullptr && r.renderState->CanRecord() ? r.renderState : nullptr;
}

Eva::EmRenderView* View() {
    return Eva::EmRenderSystem::GetInstance()->GetRenderView();
}

// A render-state group selected and committed: what follows goes into the frame under that sort
// group, whose place among the frame's groups decides when it draws (the fighters' groups before
// the stage's main group, which binds its own samplers over what the fighters bound; the
// afterimages' after it).
void CommitGroup(CharaRenderRecord& r, int32_t group) {
    if (r.renderState == nullptr) return;
    r.renderState->SetSortGroup(static_cast<uint32_t>(group));
    r.renderState->ApplySortKey();
    r.sortKey = r.renderState->GetSortKeyParts();
    r.packedSortKey = Eva::EmPackSortKey(r.sortKey);
}

void PsVectors(CharaRenderRecord& r, uint32_t reg, const float* data, uint32_t count) {
    if (Eva::EmRenderState* s = Recording(r)) s->SetPsConstants(reg, data, count);
}

void VsVectors(CharaRenderRecord& r, uint32_t reg, const float* data, uint32_t count) {
    if (Eva::EmRenderState* s = Recording(r)) s->SetVsConstants(reg, data, count);
}

// A matrix into four registers, transposed as the vertex shaders read matrices.
void VsMatrix(CharaRenderRecord& r, uint32_t reg, const Eva::EmMatrix& m) {
    Eva::EmMatrix t = m;
    t.Transpose();
    VsVectors(r, reg, &t.m[0][0], 4);
}

// The look register's neutral value: no special look.
constexpr float kNeutralLook[4] = {0.0f, 0.0f, 0.0f, 0.0f};

bool HasLook(const FighterDrawView& f) {
    for (float v : f.lookValue)
        if (v != 0.0f) return true;
    return false;
}

// The shader globals' block of registers the model's own lists record again with each draw:
// its materials sort every list by depth among the other fighter's (and the items'), so what
// is set once before the model reaches the lists of whatever plays next.
Eva::EmShaderGlobals* ObjectBlock() {
    return View()->GetShaderGlobals();
}

// The per-object colour registers at their defaults: colour 0, scale (1, 1), and the outline's
// parameters and colour 0 (no outline).
void DefaultObjectColors(float vectors[4][4]) {
    const CharaColorConstants defaults;
    for (int c = 0; c < 4; ++c) {
        vectors[0][c] = defaults.color[c];
        vectors[1][c] = defaults.scale[c];
        vectors[2][c] = 0.0f;
        vectors[3][c] = 0.0f;
    }
}

// The renderer's per-object colour constants back to their defaults, and the look to none. The
// stage and whatever draws after the fighters share the fighters' programs, which read these
// registers: a fighter's look, rim or outline left there would draw on them too. Recorded in the
// fighters' last group, which plays after every list of their bodies, however those sorted.
void ResetObjectColors(CharaRenderRecord& r) {
    float vectors[4][4];
    DefaultObjectColors(vectors);
    static_assert(kCharaOutlineRegister == kCharaColorRegister + 2,
                  "the outline's registers follow the colour's");
    PsVectors(r, kCharaColorRegister, &vectors[0][0], 4);
    PsVectors(r, kCharaLookRegister, kNeutralLook, 1);
    ObjectBlock()->ClearObjectPsConstants();
    r.Note("object colours default");
}

// The stencil setting (enable, reference, mask, operation) on the device: the test always
// passes, the mask limits both what is read and which bits are written, and where the pixel is
// drawn the pass operation (3 replace, 1 keep) applies; failing pixels keep their stencil.
void ApplyStencil(CharaRenderRecord& r, uint32_t enable, uint32_t ref, uint32_t mask,
                  uint32_t operation) {
    Eva::EmRenderState* s = Recording(r);
    if (s == nullptr) return;
    s->SetStencilEnable(enable);
    s->SetStencilFunc(ref, Eva::kEmCompareAlways, mask, mask);
    s->SetStencilOp(Eva::kEmStencilKeep, Eva::kEmStencilKeep, operation);
}

// A stencil reference and mask under the stencil setting in force.
void ApplyStencilReference(CharaRenderRecord& r, uint32_t ref, uint32_t mask) {
    if (Eva::EmRenderState* s = Recording(r))
        s->SetStencilFunc(ref, Eva::kEmCompareAlways, mask, mask);
}

void Restore(CharaRenderRecord& r, const void* material, const void* texture) {
    r.materialOverride = material;
    r.textureOverride = texture;
    r.Note("overrides restored");
}

// The fighter's colour fade to the shaders, uploaded at once: the model's lists read it from
// there, so a flash tints this fighter's model and nothing drawn after it.
void ApplyFade(CharaRenderRecord& r, const float* fade) {
    Eva::EmShaderGlobals* globals =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetShaderGlobals();
    const Eva::EmVector4 v[3] = {{fade[0], fade[1], fade[2], fade[3]},
                                 {fade[4], fade[5], fade[6], fade[7]},
                                 {fade[8], fade[9], fade[10], fade[11]}};
    globals->SetPsVectorTriple(&v[0], &v[1], &v[2], fade[3], 1);
    if (!r.logging) return;
    if (fade == kNeutralFade)
        r.Note("fade neutral");
    else
        NoteFormat(r, "fade %g %g %g factor %g", fade[0], fade[1], fade[2], fade[3]);
}

// The afterimage state: entered with the sort key saved, left with it rebuilt.
struct AfterimagePassState {
    AfterimagePassState(CharaRenderRecord& record, const FighterDrawView& f, float fadeLevel)
        : r(record), saved(SortKeyWords(record)) {
        r.Note("group 13 afterimage");
        SetTextureOverride(r, f.textureList);
        SetCentre(r, f, fadeLevel);
    }
    ~AfterimagePassState() {
        r.Note("afterimage settings reset");
        ClearCentre(r);
        r.sortKey = saved;
        r.packedSortKey = Eva::EmPackSortKey(saved);
        if (r.logging) r.Note("sort key " + std::to_string(r.packedSortKey));
        // The rebuilt key is committed: the following commands go into a list under it.
        if (r.renderState != nullptr)
            r.renderState->SetSortKeyParts(saved.layer, saved.group, saved.subGroup, saved.order);
    }
    static Eva::EmSortKeyParts SortKeyWords(CharaRenderRecord& record) {
        if (record.renderState != nullptr) record.sortKey = record.renderState->GetSortKeyParts();
        return record.sortKey;
    }
    CharaRenderRecord& r;
    Eva::EmSortKeyParts saved;
};

}  // namespace

void StartColorCurveAction(Eva::EmMeshColorCurve& curve, int32_t charaId, int32_t animation,
                           const char* animationSet, int32_t frame, bool mirrored) {
    if (charaId != kColorCurveCharaId) return;
    curve.hasAnimation = true;
    curve.animation = animation;
    curve.animationSet = animationSet != nullptr ? animationSet : "";
    curve.frame = mirrored ? frame + kColorCurveMirrored : frame;
}

void ResetColorCurve(Eva::EmMeshColorCurve& curve) {
    curve.table = nullptr;
    curve.hasAnimation = false;
    curve.animation = 0;
    curve.frame = 0;
    curve.animationSet.clear();
}

const char* ColorCurveAnimationSet(int32_t channel) {
    switch (channel) {
        case 3:
            return "dm1";
        case 5:
            return "uc1";
        case 6:
            return "uc2";
        default:
            return "obj";
    }
}

void DrawFighter(CharaRenderRecord& r, const FighterDrawView& f, uint32_t flags, float fadeLevel) {
    if (!f.drawable) return;
    if (f.materials == nullptr) flags &= ~kDrawMaterialOverride;
    if (f.textureList == nullptr) flags &= ~kDrawTextureOverride;
    const void* material = r.materialOverride;
    const void* texture = r.textureOverride;
    SetMaterialOverride(r, (flags & kDrawMaterialOverride) != 0 ? f.materials : nullptr);
    SetTextureOverride(r, (flags & kDrawTextureOverride) != 0 ? f.textureList : nullptr);
    if ((flags & kDrawChooseLights) != 0) {
        const uint32_t mask = 1u << (f.playerIndex & 31);
        // The fighter's most important battle lights (the rest folded into the last slot),
        // chosen for a sphere around its waist.
        if (Eva::EmLightManager* lights = Light::GetLightManager())
            lights->SelectLights(Eva::EmVector4{f.waist[0], f.waist[1], f.waist[2], 1.5f}, mask, 1);
        if (r.logging) r.Note("lights mask " + std::to_string(mask));
    }
    r.Note("object block");
    if ((flags & kDrawObjectCentre) != 0) SetCentre(r, f, fadeLevel);
    // The model draws with its player's colour fade while one runs, else with the neutral one;
    // the neutral fade is back for whatever draws next.
    const bool drawn = f.model != nullptr || f.skeletalModel != nullptr;
    if (drawn) {
        ApplyFade(r, f.fadeActive ? f.fade : kNeutralFade);
        // The special look goes with every draw of the model, in each list a draw lands in.
        PsVectors(r, kCharaLookRegister, f.lookValue, 1);
        ObjectBlock()->SetObjectPsConstants(kCharaLookRegister, f.lookValue, 1);
        if (r.logging)
            NoteFormat(r, "look %g %g %g %g", f.lookValue[0], f.lookValue[1], f.lookValue[2],
                       f.lookValue[3]);
    }
    if (f.model != nullptr) NoteFormat(r, "draw model %g", f.playerIndex);
    // The posed skeletal model: with the fighter's own materials and textures where the flags
    // ask for them, else with the view's override set and list.
    if (f.skeletalModel != nullptr)
        Eva::EmDrawModel(Eva::EmRenderSystem::GetInstance()->GetRenderView(), f.skeletalModel,
                         (flags & kDrawMaterialOverride) != 0 ? f.skeletalMaterials : nullptr,
                         (flags & kDrawTextureOverride) != 0 ? f.skeletalTextures : nullptr,
                         f.colorCurve);
    if (drawn && f.fadeActive) ApplyFade(r, kNeutralFade);
    // The special look and the colours are the model's alone: the neutral look (none) is back
    // for what draws next, and nothing else's lists record this fighter's registers.
    if (drawn && HasLook(f)) PsVectors(r, kCharaLookRegister, kNeutralLook, 1);
    ObjectBlock()->ClearObjectPsConstants();
    ClearCentre(r);
    Restore(r, material, texture);
}

void DrawShadowModel(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel) {
    if (!f.drawable) return;
    SetCentre(r, f, fadeLevel);
    SetTextureOverride(r, nullptr);
    if (f.shadowModel != nullptr) NoteFormat(r, "draw shadow model %g", f.playerIndex);
    if (f.skeletalShadow != nullptr)
        Eva::EmDrawModel(Eva::EmRenderSystem::GetInstance()->GetRenderView(), f.skeletalShadow,
                         nullptr, nullptr);
    ClearCentre(r);
}

void DrawSkeletonModel(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel) {
    if (!f.drawable || !f.skeletonShown) return;
    const void* material = r.materialOverride;
    const void* texture = r.textureOverride;
    SetCentre(r, f, fadeLevel);
    SetMaterialOverride(r, f.skeletonMaterials);
    SetTextureOverride(r, nullptr);
    if (f.skeletonModel != nullptr) NoteFormat(r, "draw skeleton model %g", f.playerIndex);
    if (f.skeletalSkeleton != nullptr)
        Eva::EmDrawModel(Eva::EmRenderSystem::GetInstance()->GetRenderView(), f.skeletalSkeleton,
                         f.skeletalSkeletonMaterials, nullptr);
    ClearCentre(r);
    Restore(r, material, texture);
}

void DrawAfterimages(CharaRenderRecord& r, const FighterDrawView& f, bool lowered,
                     float fadeLevel) {
    if (!f.drawable || !(f.afterimageModeA || f.afterimagePulse)) return;
    bool any = false;
    for (Afterimage* a : f.afterimages)
        if (a != nullptr && a->CaptureAndCheck()) any = true;
    if (!any) return;
    const void* material = r.materialOverride;
    const void* texture = r.textureOverride;
    {
        AfterimagePassState state(r, f, fadeLevel);
        const int32_t drop = lowered ? f.playerIndex : 0;
        const int32_t groups[2] = {RenderPass::kGroupAfter0, RenderPass::kGroupAfter1};
        const int32_t references[2] = {250, 248};
        for (int i = 0; i < 2; ++i) {
            NoteFormat(r, "group %g stencil %g mask 7", groups[i], references[i] - drop);
            CommitGroup(r, groups[i]);
            // The afterimage groups play after the fighters' last group has switched the
            // stencil off: they mark it themselves.
            ApplyStencil(r, 1, static_cast<uint32_t>(references[i] - drop), 7,
                         Eva::kEmStencilReplace);
            if (Afterimage* a = f.afterimages[i]) {
                a->Draw(0.0f);
                NoteFormat(r, "draw afterimage %g", i);
            }
        }
        Restore(r, material, texture);
    }
}

void GetOutlineConstants(int32_t charaId, int32_t facing, float out[4]) {
    const float side1[4] = {8.0f, 4.0f, 5.0f, 3.0f};
    const float side0[4] = {8.0f, 4.0f, 6.0f, 3.0f};
    const float chara43[4] = {8.0f, 4.0f, 10.0f, 4.0f};
    const float* v = facing == 1 ? side1 : side0;
    if (charaId == 43) v = chara43;
    if (charaId == 42) v = side1;
    for (int c = 0; c < 4; ++c) out[c] = v[c];
}

CharaColorConstants PulsedColorConstants(const FighterDrawView& f, float pulse) {
    CharaColorConstants c = f.colors;
    if (f.colorId != 10) c.color[3] *= 1.0f + pulse * 0.2f;
    return c;
}

void MakeOutlineVectors(const FighterDrawView& f, float pulse, float out[2][4]) {
    GetOutlineConstants(f.charaId, f.facing, out[0]);
    out[0][2] *= 1.0f + pulse * 0.3f;
    out[1][0] = f.colors.outline[0];
    out[1][1] = f.colors.outline[1];
    out[1][2] = kOutlineColorTail[0];
    out[1][3] = kOutlineColorTail[1];
}

uint32_t DeviceCullMode(int32_t setting) {
    return setting >= 1 && setting <= 3 ? static_cast<uint32_t>(setting)
                                        : Eva::kEmCullCounterClockwise;
}

namespace {

// The shadow-map set-up of the draw task: the maps' textures and samplers, the shadow constants
// of both lights, the renderer's shadow parameters and the fixed vector.
void SetUpShadowMaps(CharaRenderRecord& r, const CharaDrawFrame& frame) {
    // Light 0's map to stage 7, filtered by the graphics option; light 1's to stage 6.
    const int32_t filter = ShadowMapFilter(frame.smoothShadows);
    NoteFormat(r, "shadow map canvas %g stage 7 filter %g", kCharaShadowCanvases[0], filter);
    NoteFormat(r, "shadow map canvas %g stage 6 filter 2", kCharaShadowCanvases[1]);
    Eva::EmRenderState* s = Recording(r);
    if (s == nullptr) return;
    const CharaShadowSetup* shadows = frame.shadows;
    Eva::EmTextureManager* textures = Eva::EmTextureManager::GetInstance();
    if (shadows != nullptr && shadows->thirdTexture != kNoTexture) {
        textures->Bind(View(), 5, shadows->thirdTexture);
        s->SetSamplerFilter(5, Eva::kEmFilterLinear, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            1);
        s->SetSamplerAddressUVW(5, Eva::kEmAddressClamp, Eva::kEmAddressClamp,
                                Eva::kEmAddressClamp);
    }
    if (shadows != nullptr && shadows->mapTextures[0] != kNoTexture)
        textures->Bind(View(), 7, shadows->mapTextures[0]);
    const auto f = static_cast<uint32_t>(filter);
    s->SetSamplerFilter(7, f, f, f, 1);
    s->SetSamplerAddress(7, Eva::kEmAddressClamp, Eva::kEmAddressClamp);
    if (shadows != nullptr && shadows->mapTextures[1] != kNoTexture)
        textures->Bind(View(), 6, shadows->mapTextures[1]);
    s->SetSamplerFilter(6, Eva::kEmFilterLinear, Eva::kEmFilterLinear, Eva::kEmFilterLinear, 1);
    if (shadows == nullptr) return;
    // Per light its two shadow-map matrices and the texture-space matrix of its map.
    for (int32_t light = 0; light < 2; ++light) {
        const uint32_t base = kCharaShadowRegister + 12 * static_cast<uint32_t>(light);
        VsMatrix(r, base, shadows->matrices[light][0]);
        VsMatrix(r, base + 4, shadows->matrices[light][1]);
        Eva::EmMatrix texture;
        MakeShadowTextureMatrix(shadows->mapSize[light][0], shadows->mapSize[light][1],
                                &texture.m[0][0]);
        VsMatrix(r, base + 8, texture);
    }
    View()->GetShaderGlobals()->SetShadowParams(shadows->option, shadows->depthRange[0],
                                                shadows->depthRange[1], 1);
    float vector[4];
    MakeShadowVector(*shadows, vector);
    PsVectors(r, kCharaShadowVectorRegister, vector, 1);
    r.Note("shadow constants");
}

// The items under the draw task's conditions: the collection there and the flow started.
// Their lists sort among the fighters' own: each records the default colours and no look.
void DrawItems(CharaRenderRecord& r, const CharaDrawFrame& frame) {
    r.Note("draw items");
    if (frame.items == nullptr || Recording(r) == nullptr) return;
    float vectors[4][4];
    DefaultObjectColors(vectors);
    Eva::EmShaderGlobals* block = ObjectBlock();
    block->SetObjectPsConstants(kCharaColorRegister, &vectors[0][0], 4);
    block->SetObjectPsConstants(kCharaLookRegister, kNeutralLook, 1);
    frame.items->Draw(View());
    block->ClearObjectPsConstants();
}

// The fighter's colour constants before its Draw (15): its player's constants (the rim raised
// by the pulse outside colour 10); the fade it draws with is its player's while one runs, else
// the neutral one with, in colour 10, the outline constants.
// The model's lists record all four registers again, the outline's as 0 when the fighter has
// none, so another fighter's outline set before never shows on this one.
void ApplyFighterColors(CharaRenderRecord& r, const FighterDrawView& f, float pulse) {
    const CharaColorConstants c = PulsedColorConstants(f, pulse);
    float vectors[4][4] = {{c.color[0], c.color[1], c.color[2], c.color[3]},
                           {c.scale[0], c.scale[1], c.scale[2], c.scale[3]},
                           {},
                           {}};
    PsVectors(r, kCharaColorRegister, &vectors[0][0], 2);
    NoteFormat(r, "fighter colours %g", f.playerIndex);
    if (!f.fadeActive && f.colorId == 10) {
        float outline[2][4];
        MakeOutlineVectors(f, pulse, outline);
        PsVectors(r, kCharaOutlineRegister, &outline[0][0], 2);
        NoteFormat(r, "outline %g %g %g %g", outline[0][0], outline[0][1], outline[0][2],
                   outline[0][3]);
        std::copy(&outline[0][0], &outline[0][0] + 8, &vectors[2][0]);
    }
    ObjectBlock()->SetObjectPsConstants(kCharaColorRegister, &vectors[0][0], 4);
}

}  // namespace

void RunCharaDrawTask(CharaRenderRecord& r, const FighterDrawView* fighters[2],
                      const CharaDrawFrame& frame, int32_t* drawCount) {
    r.Note("group 8");
    CommitGroup(r, kCharaGroupFirst);
    SetUpShadowMaps(r, frame);
    r.Note("group 8");
    CommitGroup(r, kCharaGroupFirst);
    r.objectSwitch = true;
    r.Note("object switch on");
    NoteFormat(r, "depth 1 1 cull %g colour 15 stencil 1 255 8 3", kCharaCullSetting);
    if (Eva::EmRenderState* s = Recording(r)) {
        s->SetDepthState(1, 1);
        s->SetCullMode(DeviceCullMode(kCharaCullSetting));
        s->SetColorWriteMask(15);
    }
    ApplyStencil(r, 1, 255, 8, Eva::kEmStencilReplace);
    for (int i = 0; i < 2; ++i)
        if (fighters[i] != nullptr) DrawSkeletonModel(r, *fighters[i], frame.fadeLevel);
    const bool items = frame.items != nullptr && frame.flowState != 0;
    if (frame.fightShown && items) {
        r.Note("colour constants zero");
        const float zero[4] = {};
        PsVectors(r, kCharaColorRegister, zero, 1);
        DrawItems(r, frame);
    }
    r.drawFlags |= kCharaDrawFlags;
    r.Note("draw flags 0x50");
    if (drawCount != nullptr) ++*drawCount;
    for (int i = 0; i < 2; ++i)
        if (fighters[i] != nullptr) DrawAfterimages(r, *fighters[i], false, frame.fadeLevel);
    r.drawFlags |= kCharaDrawFlags;
    for (int i = 0; i < 2; ++i) {
        if (fighters[i] == nullptr) continue;
        const FighterDrawView& f = *fighters[i];
        r.Note("group 9 stencil 1 252 7 3 colour 15 15");
        CommitGroup(r, kCharaGroupBodies);
        ApplyStencil(r, 1, 252, 7, Eva::kEmStencilReplace);
        if (Eva::EmRenderState* s = Recording(r)) {
            s->SetColorWriteMaskAt(15, 0);
            s->SetColorWriteMaskAt(15, 1);
        }
        ApplyFighterColors(r, f, frame.pulse);
        DrawFighter(r, f, 15, frame.fadeLevel);
        // A fighter left undrawn leaves its colours to no one else's lists either.
        ObjectBlock()->ClearObjectPsConstants();
    }
    if (!frame.fightShown && items) DrawItems(r, frame);
    r.drawFlags &= ~kCharaDrawFlags;
    r.Note("group 11 draw 10 colour 15 stencil 0 0 8 1");
    CommitGroup(r, kCharaGroupLast);
    ResetObjectColors(r);
    if (Eva::EmRenderState* s = Recording(r)) s->SetColorWriteMask(15);
    ApplyStencil(r, 0, 0, 8, Eva::kEmStencilKeep);
    r.objectSwitch = false;
    r.Note("object switch off");
    r.Note("group 12 draw 0");
    CommitGroup(r, RenderPass::kGroupMain);
}

void MakeShadowTextureMatrix(float width, float height, float out[16]) {
    const float m[16] = {0.5f,
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         -0.5f,
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         1.0f,
                         0.0f,
                         0.5f + 0.5f / width,
                         0.5f + 0.5f / height,
                         0.0f,
                         1.0f};
    for (int i = 0; i < 16; ++i) out[i] = m[i];
}

int32_t ShadowMapFilter(bool smoothShadows) {
    return smoothShadows ? 2 : 1;
}

void MakeShadowVector(const CharaShadowSetup& shadows, float out[4]) {
    for (int32_t light = 0; light < 2; ++light)
        for (int32_t axis = 0; axis < 2; ++axis)
            out[2 * light + axis] = 1.0f / shadows.mapSize[light][axis];
}

bool ComputeAlphaPlane(const FighterDrawView* fighters[2], float vertices[4][3]) {
    float x = 0.0f;
    float z = 0.0f;
    int n = 0;
    for (int i = 0; i < 2; ++i) {
        if (fighters[i] == nullptr) continue;
        x += fighters[i]->groundPoint[0];
        z += fighters[i]->groundPoint[2];
        ++n;
    }
    if (n == 0) return false;
    x /= static_cast<float>(n);
    z /= static_cast<float>(n);
    const float strip[4][3] = {
        {-5.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, {-5.0f, -0.02f, -1.0f}, {5.0f, -0.02f, -1.0f}};
    for (int v = 0; v < 4; ++v) {
        vertices[v][0] = strip[v][0] + x;
        vertices[v][1] = strip[v][1];
        vertices[v][2] = strip[v][2] + z;
    }
    return true;
}

void DrawAlphaPlane(CharaRenderRecord& r, const float vertices[4][3]) {
    r.Note("alpha plane");
    Eva::EmRenderState* s = Recording(r);
    if (s == nullptr) return;
    auto* v = static_cast<Eva::EmColorVertex*>(
        s->AllocCommandData(4 * static_cast<uint32_t>(sizeof(Eva::EmColorVertex)), 16));
    if (v == nullptr) return;
    for (int i = 0; i < 4; ++i)
        v[i] = Eva::EmColorVertex{vertices[i][0], vertices[i][1], vertices[i][2], kAlphaPlaneColor};
    Eva::EmRenderView* view = View();
    uint32_t depthTest = 0;
    uint32_t depthWrite = 0;
    s->GetDepthState(&depthTest, &depthWrite);
    const uint32_t colorMask = s->GetColorWriteMask(0);
    // In the fighters' last group, before the stage's main group, whose colour writes leave the
    // alpha the plane writes; the key in force comes back after it.
    const Eva::EmSortKeyParts saved = s->GetSortKeyParts();
    CommitGroup(r, kCharaGroupLast);
    ApplyStencilReference(r, 0, 8);
    s->SetDepthState(1, 0);
    s->SetColorWriteMask(kColorWriteAlpha);
    if (kVertexColorProgram < Eva::EmShaderTable::GetInstance()->GetProgramCount())
        Eva::EmShaderTable::GetInstance()->Apply(view, kVertexColorProgram);
    Eva::EmVertexFormatTable::GetInstance()->Apply(view, kColorVertexFormat);
    Eva::EmDrawSetWorld(view, 0, nullptr);
    s->DrawPrimitiveUP(kTriangleStrip, 2, v, sizeof(Eva::EmColorVertex));
    s->SetColorWriteMask(colorMask);
    s->SetDepthState(depthTest, depthWrite);
    s->SetSortKeyParts(saved.layer, saved.group, saved.subGroup, saved.order);
}

void MakeFlatShadowLookAt(const float groundPoint[4], Eva::EmMatrix* out) {
    const Eva::EmVector4 target{groundPoint[0], groundPoint[1], groundPoint[2], 1.0f};
    const Eva::EmVector4 eye{groundPoint[0], groundPoint[1] + kFlatShadowEyeHeight,
                             groundPoint[2], 1.0f};
    // Looking straight down, the stage's depth axis is the picture's up.
    const Eva::EmVector4 up{0.0f, 0.0f, 1.0f, 0.0f};
    EmMatrixLookAtLH(*out, eye, target, up);
}

float FlatShadowSpread(float height) {
    return (height + 1.0f) * 2.0f;
}

namespace {

CharaPassDraw passDraw = nullptr;

// One hook per slot: the pass system's hooks carry no data of their own.
template <int32_t Slot>
void CharaHook(Eva::EmRenderView*, RenderPass::PassWork* work) {
    if (passDraw == nullptr) return;
    RenderPass::Pass* pass = work != nullptr ? RenderPass::GetPass(work->passId) : nullptr;
    const GraphicsProfile& profile = GraphicsProfile::GetInstance();
    CharaPassContext context;
    context.shadowOption = profile.GetSelfShadowQuality();
    context.secondShadowOption = profile.GetMotionBlurQuality();
    // The flat-shadow passes name their player where a quad pass keeps its size mode.
    context.player = pass != nullptr ? pass->params.sizeMode : 0;
    context.passFlags = pass != nullptr ? pass->stateFlags : 0;
    passDraw(Slot, context);
    if (pass != nullptr) pass->stateFlags = context.passFlags;
}

constexpr RenderPass::PassHook kCharaHooks[6] = {&CharaHook<5>, &CharaHook<6>, &CharaHook<7>,
                                                 &CharaHook<8>, &CharaHook<9>, &CharaHook<12>};

}  // namespace

void InstallCharaPassHooks(CharaPassDraw draw) {
    passDraw = draw;
    for (int i = 0; i < 6; ++i) RenderPass::SetPassHook(kCharaHookPasses[i], kCharaHooks[i]);
}

void RemoveCharaPassHooks() {
    for (int i = 0; i < 6; ++i)
        if (RenderPass::GetPassHook(kCharaHookPasses[i]) == kCharaHooks[i])
            RenderPass::SetPassHook(kCharaHookPasses[i], nullptr);
}

bool IsCharaPassHookInstalled(int32_t slot) {
    for (int i = 0; i < 6; ++i)
        if (kCharaHookPasses[i] == slot) return RenderPass::GetPassHook(slot) == kCharaHooks[i];
    return false;
}

namespace {

void ShadowDraw(CharaRenderRecord& r, const FighterDrawView& f, int32_t option, float fadeLevel) {
    if (option == 2)
        DrawFighter(r, f, kDrawObjectCentre, fadeLevel);
    else if (option == 1)
        DrawShadowModel(r, f, fadeLevel);
}

const FighterDrawView* Named(const FighterDrawView* fighters[2], int32_t player) {
    return player >= 0 && player < 2 ? fighters[player] : nullptr;
}

}  // namespace

namespace {

// The flat-shadow blur's program: the post effects' Gaussian filter.
int32_t GaussProgram() {
    for (int32_t i = 0; i < RenderPass::kEffectShaderCount; ++i) {
        const char* name = RenderPass::GetEffectShaderName(i);
        if (name != nullptr && std::string(name) == "GaussFilter")
            return RenderPass::GetEffectShader(i);
    }
    return -1;
}

// The flat shadow of the named fighter blurred into the 128 by 128 target: the taps spread with
// the fighter's height, over its flat-shadow canvas.
void BlurFlatShadow(CharaRenderRecord& r, const FighterDrawView& f, int32_t player) {
    const float spread = FlatShadowSpread(f.position[1]);
    NoteFormat(r, "blur %g spread %g to constants 16 32", kFlatShadowSize, spread);
    r.Note("flat shadow canvas stage 0 filters 2 2 2 1");
    NoteFormat(r, "quad %g offset -0.5 -0.5", kFlatShadowSize);
    Eva::EmRenderState* s = Recording(r);
    if (s == nullptr) return;
    Eva::EmRenderView* view = View();
    const int32_t program = GaussProgram();
    if (program >= 0) Eva::EmShaderTable::GetInstance()->Apply(view, program);
    RenderPass::GaussTaps taps;
    RenderPass::ComputeGaussWeights(kFlatShadowSize, kFlatShadowSize, spread, spread, spread,
                                    &taps);
    s->SetPsConstants(kBlurOffsetRegister, &taps.offsets[0][0], RenderPass::kGaussTaps);
    s->SetPsConstants(kBlurWeightRegister, &taps.weights[0][0], RenderPass::kGaussTaps);
    const uint32_t canvas = RenderPass::GetCanvasTexture(kFlatShadowCanvas + player);
    if (canvas != kNoTexture) Eva::EmTextureManager::GetInstance()->Bind(view, 0, canvas);
    s->SetSamplerFilter(0, Eva::kEmFilterLinear, Eva::kEmFilterLinear, Eva::kEmFilterLinear, 1);
    RenderPass::DrawQuadUV(view, kFlatShadowSize, kFlatShadowSize, kFlatShadowSize,
                           kFlatShadowSize, -0.5f, -0.5f);
}

}  // namespace

void RunCharaPass(CharaRenderRecord& r, int32_t pass, const FighterDrawView* fighters[2],
                  CharaPassContext& c) {
    Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
    switch (pass) {
        case 6:
        case 5: {
            // The light's two shadow-map matrices are the shadow casters' light camera.
            const int32_t light = pass == 6 ? 0 : 1;
            NoteFormat(r, "shadow matrices light %g", light);
            globals->SetLightCamera(kShadowMapCamera, &c.lightMatrices[light][0],
                                    &c.lightMatrices[light][1], nullptr);
            for (int i = 0; i < 2; ++i)
                if (fighters[i] != nullptr && (pass == 5 || !fighters[i]->hatching))
                    ShadowDraw(r, *fighters[i], c.shadowOption, c.fadeLevel);
            if (pass == 5 && c.items != nullptr) {
                r.Note("draw item shadows");
                if (Recording(r) != nullptr)
                    c.items->DrawShadow(View(), ItemDrawFrame{c.fightShown, c.fadeLevel});
            }
            return;
        }
        case 7:
            if (const FighterDrawView* f = Named(fighters, c.player)) {
                NoteFormat(r, "look down at %g %g %g from height 4", f->groundPoint[0],
                           f->groundPoint[1], f->groundPoint[2]);
                Eva::EmMatrix lookAt;
                MakeFlatShadowLookAt(f->groundPoint, &lookAt);
                globals->SetLightCamera(kProjectionMapCamera, &lookAt, nullptr, nullptr);
                DrawShadowModel(r, *f, c.fadeLevel);
            }
            return;
        case 8:
            if (const FighterDrawView* f = Named(fighters, c.player)) BlurFlatShadow(r, *f, c.player);
            return;
        case 9:
            r.Note("group 2 pass defaults");
            r.Note("camera matrices");
            if (c.hasCamera) {
                // The velocity programs read this frame's camera and the previous frame's: the
                // pass's mode 0 takes the previous projection, another mode keeps this one.
                globals->SetView(c.view);
                globals->SetProjection(c.projection);
                globals->savedView = c.previousView;
                globals->savedProjection2 = c.player == 0 ? c.previousProjection : c.projection;
            }
            for (int i = 0; i < 2; ++i) {
                if (fighters[i] == nullptr || fighters[i]->gimmickChanging) continue;
                r.Note("object constant");
                if (!fighters[i]->hatching)
                    ShadowDraw(r, *fighters[i], c.secondShadowOption, c.fadeLevel);
            }
            r.Note("render state restored");
            return;
        case 12:
            if (!c.unitPresent) return;
            // The fade's switches only: the materials commit them as the fighters draw.
            c.passFlags &= ~0x80u;
            r.Note("fade colour 1");
            globals->SetFadeColor(1, nullptr, nullptr, nullptr, 0);
            r.Note("fade range 1");
            globals->SetFadeRange(1, nullptr, nullptr, 0);
            for (int i = 0; i < 2; ++i)
                if (fighters[i] != nullptr) DrawFighter(r, *fighters[i], 15, c.fadeLevel);
            r.Note("fade colour 0");
            globals->SetFadeColor(0, nullptr, nullptr, nullptr, 0);
            r.Note("fade range 0");
            globals->SetFadeRange(0, nullptr, nullptr, 0);
            c.passFlags |= 0x80u;
            return;
        default:
            return;
    }
}

}  // namespace Prelk::Game::Battle::Chara
