// The battle scene's pass list.
#include "render/passes/render_pass_list.h"

#include "platform/graphics_profile.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass.h"
#include "render/passes/render_pass_effects.h"

namespace Prelk::RenderPass {

namespace {

// kNone and kKeep stand where a canvas handle would: kNone takes the binding away, kKeep leaves
// what an earlier pass bound. A pass that uses kKeep therefore depends on the passes before it.
constexpr uint32_t kNone = kNoBinding;
constexpr uint32_t kKeep = kKeepBinding;
constexpr int32_t kHalf = 2;
// The glare blurs use kQuarter + i, so modes 3 to 6 must remain consecutive and go with the
// canvases kColorGlare0 to kColorGlare0 + 3.
constexpr int32_t kQuarter = 3;

// The handle is read while the list is built and stored in the pass. The canvases must exist by
// then, and the list must be built again when they are replaced.
uint32_t C(int32_t id) {
    return GetColorCanvasHandle(id);
}
uint32_t D(int32_t id) {
    return GetDepthCanvasHandle(id);
}

// A fresh record: the builders write every field their passes use, so a list built twice is the
// list built once.
Pass* Add(const char* name, uint32_t priority, int32_t group, uint32_t subGroup,
          PassCallback callback) {
    // May return null, so callers that fill in more fields test the result first.
    Pass* p = AddPass();
    if (p == nullptr) return nullptr;
    // The reset below wipes the whole record, so the id AddPass gave is saved and written back;
    // tasks find their pass by it.
    const int32_t id = p->id;
    *p = Pass{};
    p->id = id;
    p->name = name;
    p->priority = priority;
    p->sortGroup = group;
    p->sortSubGroup = subGroup;
    p->callback = callback;
    return p;
}

// Fills in all three slots at once, and a second call on the same set replaces the first. Slots to
// be left alone must be given kKeep.
void Targets(TargetSet& set, uint32_t color0, uint32_t color1, uint32_t depth) {
    set.flags |= kSetTargets;
    set.color0 = color0;
    set.color1 = color1;
    set.depth = depth;
}
void ClearTo(TargetSet& set, uint32_t argb, uint32_t clearFlags = 7) {
    set.flags |= kSetClear;
    set.clearColor = argb;
    set.clearFlags = clearFlags;
}
// Sets neither a colour nor clear flags, so the flags stay at the record's defaults.
void ClearToGlobal(TargetSet& set) {
    set.flags |= kSetClear;
    set.useGlobalClearColor = 1;
}
void Texture(TargetSet& set, uint32_t handle, uint32_t sampler) {
    set.flags |= kSetTextures;
    // Each call appends an entry, and the sampler is independent of its index: ChangeMRT's first
    // entry goes to sampler 12. Entries beyond kTargetSetTextures are dropped.
    if (set.textureCount < kTargetSetTextures)
        set.textures[set.textureCount++] = TargetTexture{handle, sampler};
}
// The source comes first. A set can hold a copy and targets together, as EdgeDetect does with
// multisampling.
void Copy(TargetSet& set, uint32_t from, uint32_t to) {
    set.flags |= kSetCopy;
    set.copySource = from;
    set.copyDestination = to;
}
void Masks(Pass* p, uint32_t mask0, uint32_t mask1) {
    p->stateFlags |= kStateColorMasks;
    p->colorWriteMask0 = mask0;
    p->colorWriteMask1 = mask1;
}
void Blend(Pass* p, uint32_t word) {
    p->stateFlags |= kStateBlend;
    p->blendWord = word;
}
void StencilOff(Pass* p) {
    p->stateFlags |= kStateStencil;
    p->stencilEnable = 0;
}
void Size(Pass* p, int32_t mode, float f1 = 0.0f, float f2 = 0.0f, float f3 = 0.0f) {
    // sizeMode does double duty. The shadow map passes store a map index in it, and the two
    // gradation passes a 0 or 1, by writing the field directly instead of calling this helper.
    p->params.sizeMode = mode;
    p->params.f[0] = f1;
    p->params.f[1] = f2;
    p->params.f[2] = f3;
}
void ExplicitSize(Pass* p, float w, float h, float f1 = 0.0f, float f2 = 0.0f, float f3 = 0.0f) {
    // Mode 0 goes with the size given here. Size must not be called afterwards, as it would
    // replace the mode.
    Size(p, 0, f1, f2, f3);
    p->params.width = p->params.quadWidth = w;
    p->params.height = p->params.quadHeight = h;
}

// The scene's size mode: the screen, or the scene scale with a scene-scale word.
int32_t sceneMode = 1;

}  // namespace

// The order of the three builders, and of the passes within them, carries meaning. BgShadow and
// BgShadowBlur0 share priority, group and subgroup, so only their place in the list puts the blur
// after the drawing it reads.
void BuildPassList(uint32_t flags) {
    ClearPassList();
    BuildShadowPasses(flags);
    BuildScenePasses(flags);
    BuildPostPasses(flags);
}

void BuildShadowPasses(uint32_t flags) {
    if ((flags & kBuildVersatile) != 0) {
        if (Pass* p = Add("Versatile", 0x2000050, kGroupVersatile, 0, &DrawVersatile)) {
            Targets(p->targetsBegin, C(kColorVersatile), kKeep, kKeep);
            ClearTo(p->targetsBegin, 0x00000000);
        }
    }
    if ((flags & kBuildReflect) != 0) {
        if (Pass* p = Add("BgReflect", 0x2000100, kGroupReflect, 0, &DrawBgReflect)) {
            Targets(p->targetsBegin, C(kColorReflect), C(kColorReflectGlare), D(kDepthSmall));
            ClearTo(p->targetsBegin, 0xFF000000);
            p->stateFlags |= kStateFrustum;
        }
    }
    if ((flags & kBuildBgShadow) != 0) {
        // The map is drawn into a temporary canvas and blurred from there into kColorBgProj, since
        // a canvas can't be sampled while it is the target.
        if (Pass* p = Add("BgShadow", 0x2000300, kGroupShadow, 1, &DrawBgShadow)) {
            Targets(p->targetsBegin, C(kColorBgProjTemp), kKeep, D(kDepthBgProj));
            ClearTo(p->targetsBegin, 0x00000000);
        }
        if (Pass* p = Add("BgShadowBlur0", 0x2000300, kGroupShadow, 1, &DrawGaussBlur)) {
            Targets(p->targetsBegin, C(kColorBgProj), kKeep, kKeep);
            Texture(p->targetsBegin, C(kColorBgProjTemp), 0);
            ExplicitSize(p, 512.0f, 512.0f, 1.5f, 1.5f, 1.5f);
        }
    }
    if ((flags & kBuildCharaShadow) != 0) {
        const bool depthTextures = UsesDepthTextures();
        struct Shadow {
            const char* name;
            int32_t color;
            int32_t depth;
        };
        const Shadow shadows[2] = {{"CharaShadow0", kColorCharaShadow0, kDepthCharaShadow0},
                                   {"CharaShadow1", kColorCharaShadow1, kDepthCharaShadow1}};
        // kBuildCharaShadow1 counts only together with kBuildCharaShadow: there is never a second
        // map without the first.
        const int32_t count = (flags & kBuildCharaShadow1) != 0 ? 2 : 1;
        for (int32_t i = 0; i < count; ++i) {
            Pass* p = Add(shadows[i].name, 0x2000400, kGroupShadow, 1, &DrawCharaShadow);
            if (p == nullptr) continue;
            Targets(p->targetsBegin, C(shadows[i].color), kKeep, D(shadows[i].depth));
            ClearTo(p->targetsBegin, 0xFFFFFFFF);
            // With depth textures the map is the depth itself: no colour is written.
            if (depthTextures) Masks(p, 0, 0);
            // Tells the shared callback which of the two maps it draws.
            p->params.sizeMode = i;
        }
    }
    if ((flags & kBuildFlatShadow) != 0) {
        struct Flat {
            const char* names[3];
            int32_t canvas;
        };
        const Flat flats[2] = {
            {{"FlatShadow0", "FlatShadowBlur0_0", "FlatShadowBlur0_1"}, kColorFlatShadow0},
            {{"FlatShadow1", "FlatShadowBlur1_0", "FlatShadowBlur1_1"}, kColorFlatShadow1}};
        // Each map takes three passes: draw into its own canvas, blur into kColorFlatShadowTemp,
        // blur back. Both maps share the temporary canvas, so the three must stay together; if
        // both first blurs ran before the second ones, map 0 would get map 1's picture.
        for (int32_t i = 0; i < 2; ++i) {
            if (Pass* p = Add(flats[i].names[0], 0x2000600, kGroupShadow, 3, &DrawFlatShadow)) {
                Targets(p->targetsBegin, C(flats[i].canvas), kKeep, kKeep);
                ClearTo(p->targetsBegin, 0xA0FFFFFF, 1);
                p->params.sizeMode = i;
            }
            if (Pass* p =
                    Add(flats[i].names[1], 0x2000600, kGroupShadow, 3, &DrawFlatShadowBlur0)) {
                Targets(p->targetsBegin, C(kColorFlatShadowTemp), kKeep, kKeep);
                Texture(p->targetsBegin, C(flats[i].canvas), 0);
                p->params.sizeMode = i;
            }
            if (Pass* p =
                    Add(flats[i].names[2], 0x2000600, kGroupShadow, 3, &DrawFlatShadowBlur1)) {
                Targets(p->targetsBegin, C(flats[i].canvas), kKeep, kKeep);
                Texture(p->targetsBegin, C(kColorFlatShadowTemp), 0);
                // The size is explicit here, so sizeMode is 0 for both maps and doesn't carry the
                // index as in the two passes above.
                ExplicitSize(p, 128.0f, 128.0f, 0.5f, 0.5f);
            }
        }
    }
}

void BuildScenePasses(uint32_t flags) {
    // Set here and again in BuildPostPasses, so neither builder relies on the other having run.
    sceneMode = SelectSceneScale(flags);
    const bool msaa = UsesMultisampling();
    const bool post = (flags & kBuildPost) != 0;
    // With multisampling the scene is first drawn into kColorMsaaScene, and ChangeMRT clears only
    // that and its depth. The single-sample canvases are used later in the frame and need this
    // clear of their own.
    if (msaa) {
        if (Pass* p = Add("ClearMRT", 0x2400000, kGroupShadow, 10, &DrawStatesOnly)) {
            Targets(p->targetsEnd, C(kColorMainScene), C(kColorMrtScene), D(kDepthMain));
            ClearToGlobal(p->targetsEnd);
        }
    }
    if (Pass* p = Add("ChangeMRT", 0x2400000, kGroupShadow, 10, &ChangeMrt)) {
        // In this list kColorTempSmall2 is written only by later passes, so at this point it holds
        // a picture from an earlier frame.
        Texture(p->targetsBegin, C(kColorTempSmall2), 12);
        if (msaa)
            Targets(p->targetsEnd, C(kColorMsaaScene), kKeep, D(kDepthMsaa));
        else
            Targets(p->targetsEnd, C(kColorMainScene), C(kColorMrtScene), D(kDepthMain));
        ClearToGlobal(p->targetsEnd);
    }
    if ((flags & kBuildClearGfxBgAlpha) != 0) {
        if (Pass* p = Add("ClearGfxBgAlpha", 0x2400000, kGroupBgGfx, 15, &DrawClearGfxBgAlpha)) {
            Blend(p, 0x01220122);
            Masks(p, 8, 15);
            Size(p, sceneMode);
        }
    }
    Add("Preset", 0x2400000, kGroupPreset, 0, &DrawPreset);
    if (post) {
        // Pairs with "Gradation" further down: same callback and sort key, but an earlier priority
        // and sizeMode 1 instead of 0.
        if (Pass* p = Add("Gradation BgOnly", 0x4100000, kGroupFilterScene, 12, &DrawGradation)) {
            Masks(p, 7, 15);
            p->params.sizeMode = 1;
        }
        if (Pass* p = Add("Alpha Stencil", 0x4100000, kGroupBlendOnly, 0, &DrawStatesOnly)) {
            StencilOff(p);
            p->stateFlags |= kStateFrustum;
        }
        if (Pass* p = Add("EdgeDetect", 0x6500000, kGroupEdge, 0, &DrawEdgeDetect)) {
            // A canvas can't be read and written at once. With multisampling the scene is copied
            // to kColorMainScene, and the edges go back into the multisampled canvas. At one
            // sample the pass reads kColorMainScene and writes kColorTmpScene, which is the scene
            // from here on.
            if (msaa) {
                Copy(p->targetsBegin, C(kColorMsaaScene), C(kColorMainScene));
                Targets(p->targetsBegin, C(kColorMsaaScene), kKeep, kKeep);
            } else {
                Targets(p->targetsBegin, C(kColorTmpScene), kKeep, kKeep);
            }
            Texture(p->targetsBegin, C(kColorMainScene), 0);
            Size(p, sceneMode);
        }
        if (Pass* p = Add("ChangeMRT2", 0x6500000, kGroupEdge, 10, &DrawStatesOnly)) {
            // EdgeDetect only read kColorMainScene, so the copy on sampler 11 shows the scene
            // without the edges.
            Copy(p->targetsBegin, C(kColorMainScene), C(kColorMainSceneCopy));
            Texture(p->targetsBegin, C(kColorMainSceneCopy), 11);
            if (msaa)
                Targets(p->targetsEnd, C(kColorMsaaScene), kKeep, D(kDepthMsaa));
            else
                Targets(p->targetsEnd, C(kColorTmpScene), C(kColorMrtScene), D(kDepthMain));
        }
        if (Pass* p = Add("ColorBufferMask", 0x6700000, kGroupNoEdge, 0, &DrawStatesOnly)) {
            StencilOff(p);
            Masks(p, 7, 15);
            p->stateFlags |= kStateFrustum;
        }
    }
    // The multisampled scene is drawn with one colour target. These two passes fill the second one
    // separately, with mask 0 keeping the first target's colour unchanged.
    if (msaa) {
        if (Pass* p = Add("Chara Mrt2nd", 0x6700000, kGroupCharaMrt2nd, 0, &DrawCharaMrt2nd)) {
            Targets(p->targetsBegin, C(kColorTmpScene), C(kColorMrtScene), D(kDepthMain));
            Masks(p, 0, 15);
            p->stateFlags |= kStateFrustum;
        }
        if (Pass* p = Add("Stage Mrt2nd", 0x6700000, kGroupStageMrt2nd, 0, &DrawStageMrt2nd)) {
            // The stage pass binds nothing at its start and draws into the targets Chara Mrt2nd
            // bound, so it has to follow that pass. Only when it ends does drawing return to the
            // multisampled scene.
            Targets(p->targetsEnd, C(kColorMsaaScene), kKeep, D(kDepthMsaa));
            Masks(p, 0, 15);
            p->stateFlags |= kStateFrustum;
        }
    }
    if (post) {
        // With multisampling the copy itself brings the scene down to half size, so nothing is
        // drawn. At one sample a downsampling draw does it.
        if (msaa) {
            if (Pass* p = Add("SmallScene", 0x6700000, kGroupFilterScene, 8, &DrawStatesOnly)) {
                Copy(p->targetsBegin, C(kColorMsaaScene), C(kColorTempHalf));
                Size(p, kHalf);
            }
        } else if (Pass* p =
                       Add("SmallScene", 0x6700000, kGroupFilterScene, 8, &DrawDofDownsample)) {
            Targets(p->targetsBegin, C(kColorTempHalf), kKeep, kKeep);
            Texture(p->targetsBegin, C(kColorTmpScene), 0);
            Size(p, kHalf);
        }
        // The depth-of-field picture goes from kColorTempHalf to kColorTempSmall0 and then,
        // filtered, to kColorTempSmall2. Several passes are called "SmallScene", and a lookup by
        // name and position depends on their order, so one added in between shifts those after it.
        if (Pass* p = Add("SmallScene", 0x6700000, kGroupFilterScene, 8, &DrawDofDownsample)) {
            Targets(p->targetsBegin, C(kColorTempSmall0), kKeep, kNone);
            Texture(p->targetsBegin, C(kColorTempHalf), 0);
            Size(p, kQuarter);
        }
        if (Pass* p = Add("SmallSceneFilter0", 0x6700000, kGroupFilterScene, 8, &DrawDofFilter)) {
            Targets(p->targetsBegin, C(kColorTempSmall2), kKeep, kKeep);
            Texture(p->targetsBegin, C(kColorTempSmall0), 0);
            Size(p, kQuarter, 0.5f, 0.5f);
        }
        if (Pass* p = Add("DofComposite", 0x6700000, kGroupFilterScene, 8, &DrawDofComposite)) {
            if (msaa)
                Targets(p->targetsBegin, C(kColorMsaaScene), kKeep, D(kDepthMsaa));
            else
                Targets(p->targetsBegin, C(kColorTmpScene), kKeep, kKeep);
            Texture(p->targetsBegin, C(kColorTempSmall2), 0);
            Texture(p->targetsBegin, C(kColorMrtScene), 1);
            // Takes kColorMrtScene off sampler 1 when the pass ends, since the canvas also serves
            // as a render target.
            Texture(p->targetsEnd, kNone, 1);
            Blend(p, 0x06250625);
            Masks(p, 7, 0);
            Size(p, sceneMode);
        }
        if (Pass* p = Add("DepthContrastComposite", 0x6700000, kGroupFilterScene, 8,
                          &DrawDepthContrast)) {
            if (msaa)
                Targets(p->targetsBegin, C(kColorMsaaScene), kKeep, D(kDepthMsaa));
            else
                Targets(p->targetsBegin, C(kColorTmpScene), kKeep, kKeep);
            Texture(p->targetsBegin, C(kColorMainScene), 0);
            Texture(p->targetsBegin, C(kColorMrtScene), 1);
            Blend(p, 0x06250625);
            Masks(p, 15, 0);
            Size(p, sceneMode);
        }
        // Has sizeMode 0, the counterpart of "Gradation BgOnly". The block's backgroundOnly
        // decides which of the two draws.
        if (Pass* p = Add("Gradation", 0x6700000, kGroupFilterScene, 12, &DrawGradation)) {
            Masks(p, 7, 0);
            p->params.sizeMode = 0;
        }
    }
    if (msaa) {
        // Brings the two paths together: after this copy the scene is in kColorTmpScene with or
        // without multisampling, so BuildPostPasses needn't ask which was used.
        if (Pass* p = Add("MSAAtoMRT", 0x6700000, kGroupFilterScene, 15, &DrawStatesOnly)) {
            Copy(p->targetsEnd, C(kColorMsaaScene), C(kColorTmpScene));
            Targets(p->targetsEnd, C(kColorTmpScene), C(kColorMrtScene), D(kDepthMain));
        }
    }
    if (post) {
        Add("ChangeBlurGlarePrio", 0x6800000, -1, 0, &ChangeBlurGlarePrio);
        if (Pass* p = Add("HUD ColorBufferMask", 0x6700000, kGroupHud, 0, &DrawStatesOnly)) {
            // The copy out of the multisampled scene binds the second target again; the HUD
            // drawn over it would write the glare target, and the glare would spread the HUD.
            // It draws into the scene alone, as at one sample, where the depth-of-field
            // composite has let the second target go.
            if (msaa) Targets(p->targetsBegin, C(kColorTmpScene), kKeep, D(kDepthMain));
            Masks(p, 15, 7);
            p->stateFlags |= kStateFrustum;
        }
        Add("End Main Render", 0x8100000, kGroupMainEnd, 0, &DrawStatesOnly);
    }
}

void BuildPostPasses(uint32_t flags) {
    sceneMode = SelectSceneScale(flags);
    const bool post = (flags & kBuildPost) != 0;
    const bool lowRez = (flags & kBuildLowRez) != 0;
    const GraphicsProfile& profile = GraphicsProfile::GetInstance();
    struct LowRezRow {
        int32_t group;
        int32_t color0;
        int32_t color1;
        int32_t quality;
        uint32_t lowRezPriority;
    };
    // Two low-resolution layers, each sized by its own quality setting. Only the first has a
    // second colour target; the -1 in the smoke row becomes kKeep below and never reaches C.
    const LowRezRow rows[2] = {
        {kGroupLowRez, kColorLowRez, kColorLowRezMrt, profile.GetParticleQuality(), 0x8200000},
        // Kept as the list has it: the sort key, not the task order, places its commands.
        {kGroupLowRezSmoke, kColorLowRezSmoke, -1, profile.GetEffectQuality(), 0x2000010}};
    for (const LowRezRow& row : rows) {
        const uint32_t color1 = row.color1 >= 0 ? C(row.color1) : kKeep;
        // Added even without kBuildLowRez, when it only binds and clears. LowRezComposite and
        // AddMrtGlareLumi read these canvases in either case and would otherwise pick up an old
        // frame.
        if (Pass* p = Add("Color To Depth", 0x8200000, row.group, 0,
                          lowRez ? &DrawColorToDepth : &DrawStatesOnly)) {
            Targets(p->targetsBegin, C(row.color0), color1, D(kDepthLowRez));
            ClearTo(p->targetsBegin, 0xFF000000);
            if (lowRez) Texture(p->targetsBegin, C(kColorMrtScene), 0);
            // The size is taken from the profile at build time, so a change of quality needs a new
            // list.
            ExplicitSize(p, static_cast<float>(GetCanvasWidth(row.quality)),
                         static_cast<float>(GetCanvasHeight(row.quality)));
        }
        if (!lowRez) continue;
        if (Pass* p = Add("Low Rez", row.lowRezPriority, row.group, 0, &DrawStatesOnly)) {
            Targets(p->targetsBegin, C(row.color0), color1, D(kDepthLowRez));
            p->stateFlags |= kStateFrustum;
        }
    }
    // Without post processing the list ends with the low-resolution passes.
    if (!post) return;
    if (Pass* p = Add("BlurCharaObject", 0x8500000, kGroupBlur0, 1, &DrawBlurCharaObject)) {
        Targets(p->targetsBegin, C(kColorVelocity0), kKeep, D(kDepthSmall));
        // The only clear of kColorVelocity0 in this list. BlurVfxObject and RadialBlur, one
        // priority step later, draw over what this pass leaves, and MotionBlurSampling reads the
        // sum of it.
        ClearTo(p->targetsBegin, 0x00808000);
        p->stateFlags |= kStateFrustum;
    }
    if (Pass* p = Add("BlurVfxObject", 0x8500001, kGroupBlur1, 0, &SetBlurVfxConstants)) {
        Targets(p->targetsBegin, C(kColorVelocity0), kKeep, D(kDepthSmall));
        p->stateFlags |= kStateDepth | kStateCull | kStateFrustum;
        p->zEnable = 1;
        // Effects are tested against the depth canvas but leave it unchanged.
        p->zWriteEnable = 0;
        p->cullMode = Eva::kEmCullNone;
    }
    if (Pass* p = Add("RadialBlur", 0x8500001, kGroupBlur1, 8, &DrawRadialBlur)) {
        Targets(p->targetsBegin, C(kColorVelocity0), kKeep, D(kDepthSmall));
        Size(p, kQuarter);
    }
    if (Pass* p = Add("AddMrtGlareLumi", 0x9000000, kGroupGlare, 0, &DrawAddMrtGlareLumi)) {
        // Reuses kColorTempHalf, which the depth-of-field passes filled earlier. That works only
        // because they have finished reading it by this priority.
        Targets(p->targetsBegin, C(kColorTempHalf), kKeep, kNone);
        Texture(p->targetsBegin, C(kColorLowRezMrt), 0);
        Texture(p->targetsBegin, C(kColorMrtScene), 1);
        Blend(p, 0x01220122);
        p->stateFlags |= kStateFadeColor;
        Size(p, kHalf);
    }
    if (Pass* p = Add("SmallScene", 0x9000000, kGroupGlare, 0, &DrawCopy)) {
        Targets(p->targetsBegin, C(kColorGlareOrigin), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTempHalf), 0);
        Size(p, kQuarter);
    }
    static constexpr const char* kGlareNames[4] = {"GlareBlur0", "GlareBlur1", "GlareBlur2",
                                                   "GlareBlur3"};
    // Each level blurs the one before it. Level 0 reads kColorGlareOrigin at size mode 3, level 1
    // reads kColorGlare0 at mode 4, and level 3 reads kColorGlare0 + 2 at mode 6. The glare canvas
    // ids must therefore be consecutive.
    for (int32_t i = 0; i < 4; ++i) {
        if (Pass* p = Add(kGlareNames[i], 0x9000000, kGroupGlare, 1, &DrawNineConeBlur)) {
            Targets(p->targetsBegin, C(kColorGlare0 + i), kKeep, kKeep);
            Texture(p->targetsBegin, C(i == 0 ? kColorGlareOrigin : kColorGlare0 + i - 1), 0);
            Size(p, kQuarter + i, 0.5f, 0.5f);
        }
    }
    if (Pass* p = Add("Add4Texture", 0x9000000, kGroupGlare, 1, &DrawAdd4Texture)) {
        // Overwrites the canvas the chain started from, which GlareBlur0 must have read by now.
        // GlareComposite takes the result from here.
        Targets(p->targetsBegin, C(kColorGlareOrigin), kKeep, kKeep);
        for (uint32_t i = 0; i < 4; ++i)
            Texture(p->targetsBegin, C(kColorGlare0 + static_cast<int32_t>(i)), i);
        Size(p, kQuarter);
    }
    // Only the smoke layer is blurred before the composite; kColorLowRez goes in as drawn. The
    // size follows the effect quality, as that of the smoke canvas does.
    if (Pass* p = Add("LowRezBlur", 0x9100000, kGroupPostEffect, 0, &DrawNineConeBlur)) {
        Targets(p->targetsBegin, C(kColorLowRezSmokeTemp), kKeep, kNone);
        Texture(p->targetsBegin, C(kColorLowRezSmoke), 0);
        ExplicitSize(p, static_cast<float>(GetCanvasWidth(profile.GetEffectQuality())),
                     static_cast<float>(GetCanvasHeight(profile.GetEffectQuality())), 0.5f, 0.5f);
    }
    if (Pass* p = Add("LowRezComposite", 0x9100000, kGroupPostEffect, 0, &DrawLowRezComposite)) {
        Targets(p->targetsBegin, C(kColorTmpScene), kKeep, kNone);
        Texture(p->targetsBegin, C(kColorLowRezSmokeTemp), 0);
        Texture(p->targetsBegin, C(kColorLowRez), 1);
        Blend(p, 0x05220522);
        Masks(p, 7, 15);
        Size(p, sceneMode);
    }
    if (Pass* p = Add("GlareComposite", 0x9200000, kGroupPostEffect, 0, &DrawCopy)) {
        Targets(p->targetsBegin, C(kColorTmpScene), kKeep, kNone);
        Texture(p->targetsBegin, C(kColorGlareOrigin), 0);
        Blend(p, 0x02250225);
        Masks(p, 7, 15);
        Size(p, sceneMode);
    }
    // Takes the scene again after the low-resolution layers and the glare have been added, so both
    // are part of the blurred picture.
    if (Pass* p = Add("SmallScene", 0x9300000, kGroupPostEffect, 0, &DrawDownsample)) {
        Targets(p->targetsBegin, C(kColorTempSmall0), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTmpScene), 0);
        Size(p, kQuarter);
    }
    if (Pass* p =
            Add("MotionBlurSampling", 0x9300000, kGroupPostEffect, 0, &DrawMotionBlurSampling)) {
        Targets(p->targetsBegin, C(kColorTempSmall1), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTempSmall0), 0);
        Texture(p->targetsBegin, C(kColorVelocity0), 1);
        Size(p, kQuarter);
    }
    if (Pass* p = Add("SmallSceneFilter0", 0x9300000, kGroupPostEffect, 0, &DrawNineConeBlur)) {
        Targets(p->targetsBegin, C(kColorTempSmall2), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTempSmall1), 0);
        Size(p, kQuarter, 0.5f, 0.5f);
    }
    // The two near blurs pass the picture from kColorTempSmall2 to kColorTempSmall1 and back,
    // since a pass can't read its own target. The number of steps has to stay even: BlurComposite
    // reads kColorTempSmall2, and with one step removed it would miss the last result.
    if (Pass* p = Add("NearBlur0", 0x9500000, kGroupPostEffect, 0, &DrawNearBlur)) {
        Targets(p->targetsBegin, C(kColorTempSmall1), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTempSmall2), 0);
        Size(p, kQuarter, 1.0f, 1.0f, 1.0f);
    }
    if (Pass* p = Add("NearBlur1", 0x9500000, kGroupPostEffect, 0, &DrawNearBlur)) {
        Targets(p->targetsBegin, C(kColorTempSmall2), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTempSmall1), 0);
        Size(p, kQuarter, 1.0f, 1.0f, 1.0f);
    }
    if (Pass* p = Add("BlurComposite", 0x9500000, kGroupPostEffect, 0, &DrawCopy)) {
        Targets(p->targetsBegin, C(kColorTmpScene), kKeep, kKeep);
        Texture(p->targetsBegin, C(kColorTempSmall2), 0);
        Blend(p, 0x06250625);
        Size(p, sceneMode);
    }
    Add("LensFlare", 0x9600000, kGroupPostEffect, 0, &DrawLensFlare);
    // The colour targets stay as they are; only the depth canvas is bound again, because the
    // composites before it took depth away with kNone.
    if (Pass* p = Add("AfterVfx", 0x9600000, kGroupAfterVfx, 0, &DrawStatesOnly))
        Targets(p->targetsBegin, kKeep, kKeep, D(kDepthMain));
    if (Pass* p = Add("ColorFilter", 0x9700000, kGroupFinal, 0, &DrawColorFilter)) {
        // The back buffer has no canvas handle, so the flag is set by hand instead of through
        // Targets. This is the step that takes the finished scene from kColorTmpScene to the
        // screen.
        p->targetsBegin.flags |= kSetTargets;
        p->targetsBegin.useBackBuffer = 1;
        Texture(p->targetsBegin, C(kColorTmpScene), 0);
        Size(p, sceneMode);
    }
}

}  // namespace Prelk::RenderPass
