/*
 * Draws the two fighters of a battle with their skeleton models, afterimages and shadows, and
 * notes its steps as text in a render record. RunCharaDrawTask runs the main sequence; the pass
 * hooks hand their slot and a context to one installed callback, and RunCharaPass carries out a
 * pass by the same slot numbers. Both rely on the same draw functions, which set a centre and
 * overrides on the record and undo them in part or whole before returning. Stencil, sampler,
 * depth, cull and colour mask settings reach the device only while the record's render state can
 * record; the notes do not depend on that.
 */
#include "battle/fighter/chara_draw.h"

#include <cstdio>

#include "battle/fighter/afterimage.h"
#include "battle/view/light_unit.h"
#include "platform/graphics_profile.h"
#include "render/assets/em_mesh_draw.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/passes/render_pass.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Formats an entry only when the record keeps its log.
void NoteFormat(CharaRenderRecord& r, const char* format, double a = 0, double b = 0, double c = 0,
                double d = 0) {
    if (!r.logging) return;
    char text[96];
    // Arguments arrive as doubles, integers too, so formats must use %g or its kind; text beyond
    // 95 characters is cut.
    std::snprintf(text, sizeof text, format, a, b, c, d);
    r.log.emplace_back(text);
}

void SetCentre(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel) {
    r.centreSet = true;
    for (int c = 0; c < 3; ++c) r.objectCentre[c] = f.waist[c];
    // The fourth component is no coordinate: it carries the fade level beside the waist position.
    r.objectCentre[3] = fadeLevel;
    NoteFormat(r, "centre %g %g %g %g", f.waist[0], f.waist[1], f.waist[2], fadeLevel);
}

void ClearCentre(CharaRenderRecord& r) {
    // objectCentre keeps its last values, so they count only while this flag is set.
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
    // The twelve floats go up as three vectors, and the fourth float is passed again as the
    // factor. The upload does not depend on a recording render state.
    globals->SetPsVectorTriple(&v[0], &v[1], &v[2], fade[3], 1);
    if (!r.logging) return;
    // Compares addresses, not contents: a running fade that happens to equal the neutral values is
    // still noted with its numbers.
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
    // Runs at the end of the scope in DrawAfterimages, after the overrides are restored, so only
    // the centre and the sort key are left to undo.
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
        // The render state's key is the current one, so it refreshes the record first; without a
        // render state the record's own key is used.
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
    // The mirrored side is coded into the frame number by an added offset, so readers of frame
    // must allow for it.
    curve.frame = mirrored ? frame + kColorCurveMirrored : frame;
}

void ResetColorCurve(Eva::EmMeshColorCurve& curve) {
    // StartColorCurveAction does not set the table, so starting another action after a reset does
    // not bring it back.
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
    // Dropping a flag whose resource is missing decides the skeletal model too: skeletalMaterials
    // is used only if materials is also set, and skeletalTextures only if textureList is.
    if (f.materials == nullptr) flags &= ~kDrawMaterialOverride;
    if (f.textureList == nullptr) flags &= ~kDrawTextureOverride;
    const void* material = r.materialOverride;
    const void* texture = r.textureOverride;
    // Without its flag an override is switched off rather than left alone, so the caller's
    // override does not leak into this fighter.
    SetMaterialOverride(r, (flags & kDrawMaterialOverride) != 0 ? f.materials : nullptr);
    SetTextureOverride(r, (flags & kDrawTextureOverride) != 0 ? f.textureList : nullptr);
    if ((flags & kDrawChooseLights) != 0) {
        // One bit per player: index 0 gives 1, index 1 gives 2. The & 31 keeps the shift in range.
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
    if (drawn) ApplyFade(r, f.fadeActive ? f.fade : kNeutralFade);
    if (f.model != nullptr) NoteFormat(r, "draw model %g", f.playerIndex);
    // The posed skeletal model: with the fighter's own materials and textures where the flags
    // ask for them, else with the view's override set and list.
    if (f.skeletalModel != nullptr)
        Eva::EmDrawModel(Eva::EmRenderSystem::GetInstance()->GetRenderView(), f.skeletalModel,
                         (flags & kDrawMaterialOverride) != 0 ? f.skeletalMaterials : nullptr,
                         (flags & kDrawTextureOverride) != 0 ? f.skeletalTextures : nullptr,
                         f.colorCurve);
    if (drawn && f.fadeActive) ApplyFade(r, kNeutralFade);
    // Clears the centre even when the flags did not set one, so no centre survives a fighter's
    // draw.
    ClearCentre(r);
    Restore(r, material, texture);
}

void DrawShadowModel(CharaRenderRecord& r, const FighterDrawView& f, float fadeLevel) {
    if (!f.drawable) return;
    SetCentre(r, f, fadeLevel);
    // The texture override stays off after return; unlike DrawFighter, this function saves
    // nothing.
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
    // No early exit on the first yes: CaptureAndCheck has to be called on each afterimage present,
    // or a later one would miss its capture.
    for (Afterimage* a : f.afterimages)
        if (a != nullptr && a->CaptureAndCheck()) any = true;
    if (!any) return;
    const void* material = r.materialOverride;
    const void* texture = r.textureOverride;
    {
        AfterimagePassState state(r, f, fadeLevel);
        // Lowering changes the references of player 1 alone, whose index is 1: 249 and 247 instead
        // of 250 and 248.
        const int32_t drop = lowered ? f.playerIndex : 0;
        const int32_t groups[2] = {13, 14};
        const int32_t references[2] = {250, 248};
        for (int i = 0; i < 2; ++i) {
            NoteFormat(r, "group %g stencil %g mask 7", groups[i], references[i] - drop);
            // Under mask 7 just the low three bits count: 250 stands for 2 and 248 for 0. Enable
            // and operation stay as the caller left them.
            ApplyStencilReference(r, static_cast<uint32_t>(references[i] - drop), 7);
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
    // Facing 1 takes 5 as the third number, other facings take 6. Characters 42 and 43 ignore the
    // facing: 42 uses side1, 43 its own row.
    const float* v = facing == 1 ? side1 : side0;
    if (charaId == 43) v = chara43;
    if (charaId == 42) v = side1;
    for (int c = 0; c < 4; ++c) out[c] = v[c];
}

uint32_t DeviceCullMode(int32_t setting) {
    // Settings 1 to 3 pass through unchanged; 0, 4 or a negative value falls back to
    // counter-clockwise culling.
    return setting >= 1 && setting <= 3 ? static_cast<uint32_t>(setting)
                                        : Eva::kEmCullCounterClockwise;
}

// The array must have two entries, though either may be null. Skeletons are drawn first under
// stencil mask 8, then afterimages and bodies under mask 7, which leaves the skeletons' bit alone.
void RunCharaDrawTask(CharaRenderRecord& r, const FighterDrawView* fighters[2],
                      const CharaDrawFrame& frame, int32_t* drawCount) {
    r.Note("group 8");
    // Light 0's map to stage 7, filtered by the graphics option; light 1's to stage 6.
    const int32_t filter = ShadowMapFilter(frame.smoothShadows);
    NoteFormat(r, "shadow map canvas %g stage 7 filter %g", kCharaShadowCanvases[0], filter);
    NoteFormat(r, "shadow map canvas %g stage 6 filter 2", kCharaShadowCanvases[1]);
    if (Eva::EmRenderState* s = Recording(r)) {
        const auto f = static_cast<uint32_t>(filter);
        s->SetSamplerFilter(7, f, f, f, 1);
        s->SetSamplerAddress(7, Eva::kEmAddressClamp, Eva::kEmAddressClamp);
        s->SetSamplerFilter(6, Eva::kEmFilterLinear, Eva::kEmFilterLinear, Eva::kEmFilterLinear, 1);
    }
    r.Note("group 8");
    r.objectSwitch = true;
    r.Note("object switch on");
    NoteFormat(r, "depth 1 1 cull %g colour 15 stencil 1 255 8 3", kCharaCullSetting);
    if (Eva::EmRenderState* s = Recording(r)) {
        s->SetDepthState(1, 1);
        s->SetCullMode(DeviceCullMode(kCharaCullSetting));
        s->SetColorWriteMask(15);
    }
    // Reference 255 through mask 8 writes the value 8, so the skeleton pixels drawn next carry
    // that one bit.
    ApplyStencil(r, 1, 255, 8, Eva::kEmStencilReplace);
    for (int i = 0; i < 2; ++i)
        if (fighters[i] != nullptr) DrawSkeletonModel(r, *fighters[i], frame.fadeLevel);
    // Items need a nonzero flow state as well. They are noted once per run: ahead of the fighters
    // while the fight is shown, otherwise after the bodies.
    const bool items = frame.hasItems && frame.flowState != 0;
    if (frame.fightShown && items) {
        r.Note("colour constants zero");
        r.Note("draw items");
    }
    r.drawFlags |= kCharaDrawFlags;
    r.Note("draw flags 0x50");
    if (drawCount != nullptr) ++*drawCount;
    // Both fighters' afterimages come before either body, and lowered is false, so both players
    // use references 250 and 248.
    for (int i = 0; i < 2; ++i)
        if (fighters[i] != nullptr) DrawAfterimages(r, *fighters[i], false, frame.fadeLevel);
    r.drawFlags |= kCharaDrawFlags;
    for (int i = 0; i < 2; ++i) {
        if (fighters[i] == nullptr) continue;
        const FighterDrawView& f = *fighters[i];
        r.Note("group 9 stencil 1 252 7 3 colour 15 15");
        // Set again for each fighter because the afterimages may have left their own reference in
        // force. 252 through mask 7 gives 4, apart from the 2 and 0 of the afterimages.
        ApplyStencil(r, 1, 252, 7, Eva::kEmStencilReplace);
        if (Eva::EmRenderState* s = Recording(r)) {
            s->SetColorWriteMaskAt(15, 0);
            s->SetColorWriteMaskAt(15, 1);
        }
        NoteFormat(r, "fighter colours %g", f.playerIndex);
        if (f.colorId == 10) {
            float outline[4];
            GetOutlineConstants(f.charaId, f.facing, outline);
            NoteFormat(r, "outline %g %g %g %g", outline[0], outline[1], outline[2], outline[3]);
        }
        DrawFighter(r, f, 15, frame.fadeLevel);
        r.Note("object colours default");
    }
    if (!frame.fightShown && items) r.Note("draw items");
    r.drawFlags &= ~kCharaDrawFlags;
    r.Note("group 11 draw 10 colour 15 stencil 0 0 8 1");
    if (Eva::EmRenderState* s = Recording(r)) s->SetColorWriteMask(15);
    // Undoes the stencil setting for later draws: test off, and keep instead of replace.
    ApplyStencil(r, 0, 0, 8, Eva::kEmStencilKeep);
    r.objectSwitch = false;
    r.Note("object switch off");
    r.Note("group 12 draw 0");
}

void MakeShadowTextureMatrix(float width, float height, float out[16]) {
    // Maps clip space to texture space for row vectors: x from -1..1 to 0..1, y the same but
    // flipped, z unchanged. The last row adds half a texel; a width of 256 gives 0.5 + 0.5 / 256 =
    // 0.501953125. Neither size may be zero.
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
    // With no fighter the division below would be by zero; the vertices are left unwritten.
    if (n == 0) return false;
    x /= static_cast<float>(n);
    z /= static_cast<float>(n);
    // The strip is 10 wide and 2 deep around the midpoint: fighters at x -1 and 3 give a centre of
    // 1 and edges at -4 and 6. Height is not shifted by the ground points, so the two long edges
    // stay at 0 and -0.02.
    const float strip[4][3] = {
        {-5.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, {-5.0f, -0.02f, -1.0f}, {5.0f, -0.02f, -1.0f}};
    for (int v = 0; v < 4; ++v) {
        vertices[v][0] = strip[v][0] + x;
        vertices[v][1] = strip[v][1];
        vertices[v][2] = strip[v][2] + z;
    }
    return true;
}

namespace {

CharaPassDraw passDraw = nullptr;

// One hook per slot: the pass system's hooks carry no data of their own.
template <int32_t Slot>
void CharaHook(Eva::EmRenderView*, RenderPass::PassWork* work) {
    if (passDraw == nullptr) return;
    RenderPass::Pass* pass = work != nullptr ? RenderPass::GetPass(work->passId) : nullptr;
    const GraphicsProfile& profile = GraphicsProfile::GetInstance();
    // The hook fills in the options, player and flags. It does not set fadeLevel, hasItems or
    // unitPresent, which RunCharaPass reads, so the callback has to supply them.
    CharaPassContext context;
    context.shadowOption = profile.GetSelfShadowQuality();
    context.secondShadowOption = profile.GetMotionBlurQuality();
    // The flat-shadow passes name their player where a quad pass keeps its size mode.
    context.player = pass != nullptr ? pass->params.sizeMode : 0;
    context.passFlags = pass != nullptr ? pass->stateFlags : 0;
    passDraw(Slot, context);
    // The callback works on a copy of the flags; this line carries its changes back to the pass.
    if (pass != nullptr) pass->stateFlags = context.passFlags;
}

// Entry i is installed on slot kCharaHookPasses[i], so both arrays must list the slots in the same
// order, or a hook would report the wrong slot.
constexpr RenderPass::PassHook kCharaHooks[6] = {&CharaHook<5>, &CharaHook<6>, &CharaHook<7>,
                                                 &CharaHook<8>, &CharaHook<9>, &CharaHook<12>};

}  // namespace

void InstallCharaPassHooks(CharaPassDraw draw) {
    // Stored before the hooks go in, so a hook finds it from its first call. A null draw leaves
    // hooks that do nothing.
    passDraw = draw;
    for (int i = 0; i < 6; ++i) RenderPass::SetPassHook(kCharaHookPasses[i], kCharaHooks[i]);
}

void RemoveCharaPassHooks() {
    // A slot whose hook was replaced in the meantime is left alone, so removal does not disturb
    // the new owner.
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
    // Option 2 draws the full fighter with the centre as its sole flag: overrides off, no choice
    // of lights. Option 1 draws the shadow model, and other values draw nothing.
    if (option == 2)
        DrawFighter(r, f, kDrawObjectCentre, fadeLevel);
    else if (option == 1)
        DrawShadowModel(r, f, fadeLevel);
}

const FighterDrawView* Named(const FighterDrawView* fighters[2], int32_t player) {
    // The player number comes from a pass parameter, so it may be out of range: -1 or 2 yields
    // null instead of reading past the array.
    return player >= 0 && player < 2 ? fighters[player] : nullptr;
}

}  // namespace

void RunCharaPass(CharaRenderRecord& r, int32_t pass, const FighterDrawView* fighters[2],
                  CharaPassContext& c) {
    switch (pass) {
        case 6:
            r.Note("shadow matrices light 0");
            // This light leaves out a hatching fighter; slot 5 draws it.
            for (int i = 0; i < 2; ++i)
                if (fighters[i] != nullptr && !fighters[i]->hatching)
                    ShadowDraw(r, *fighters[i], c.shadowOption, c.fadeLevel);
            return;
        case 5:
            r.Note("shadow matrices light 1");
            for (int i = 0; i < 2; ++i)
                if (fighters[i] != nullptr)
                    ShadowDraw(r, *fighters[i], c.shadowOption, c.fadeLevel);
            if (c.hasItems) r.Note("draw item shadows");
            return;
        case 7:
            // Draws the shadow model whatever the shadow options say; an invalid or absent player
            // leaves the pass empty.
            if (const FighterDrawView* f = Named(fighters, c.player)) {
                NoteFormat(r, "look down at %g %g %g from height 4", f->groundPoint[0],
                           f->groundPoint[1], f->groundPoint[2]);
                DrawShadowModel(r, *f, c.fadeLevel);
            }
            return;
        case 8:
            if (const FighterDrawView* f = Named(fighters, c.player)) {
                // The half-size follows the fighter's height: (h + 1) x 2.
                const float half = (f->position[1] + 1.0f) * 2.0f;
                // Height 0 gives a half-size of 2, height 0.5 gives 3.
                NoteFormat(r, "projection 128 half %g to constants 16 32", half);
                r.Note("target 17 stage 0 filters 2 2 2 1");
                NoteFormat(r, "quad 128 half %g offset -0.5 -0.5", half);
            }
            return;
        case 9:
            r.Note("group 2 pass defaults");
            r.Note("camera matrices");
            for (int i = 0; i < 2; ++i) {
                // A fighter with gimmickChanging set is skipped outright, while a hatching one
                // still gets its object constant but no shadow.
                if (fighters[i] == nullptr || fighters[i]->gimmickChanging) continue;
                r.Note("object constant");
                if (!fighters[i]->hatching)
                    ShadowDraw(r, *fighters[i], c.secondShadowOption, c.fadeLevel);
            }
            r.Note("render state restored");
            return;
        case 12:
            if (!c.unitPresent) return;
            // Bit 0x80 is off while the fighters draw and set again below, whatever it was on
            // entry.
            c.passFlags &= ~0x80u;
            r.Note("fade colour 1");
            r.Note("fade range 1");
            for (int i = 0; i < 2; ++i)
                if (fighters[i] != nullptr) DrawFighter(r, *fighters[i], 15, c.fadeLevel);
            r.Note("fade colour 0");
            r.Note("fade range 0");
            c.passFlags |= 0x80u;
            return;
        default:
            return;
    }
}

}  // namespace Prelk::Game::Battle::Chara
