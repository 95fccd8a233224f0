// The callbacks of the battle's passes: full-screen effects that read canvases and draw one
// screen-aligned quad (blurs, depth of field, glare, motion blur, edges, colour filter,
// low-resolution composition, depth conversion) and scene passes that prepare the view and call
// the hooks through which the stage, the fighters and the Flash UI layer draw. A pass whose
// post-effect program the shader table lacks opens and closes but draws nothing.
#pragma once

#include <cstdint>

#include "render/passes/render_pass.h"
#include "render/passes/render_services.h"

namespace Prelk::Eva {
class EmRenderView;
class EmShaderGlobals;
class EmTaskHandle;
}  // namespace Prelk::Eva

namespace Prelk::RenderPass {

// ---- screen quads (positions in pixels; corners top-left, bottom-left, bottom-right,
// top-right; inline vertex data drawn as a two-triangle fan) ----
void DrawQuadPosition(Eva::EmRenderView* view, float w, float h, float qw, float qh);
void DrawQuadColor(Eva::EmRenderView* view, float w, float h, float qw, float qh, float ox,
                   float oy, uint32_t color);
void DrawQuadUV(Eva::EmRenderView* view, float w, float h, float qw, float qh, float ox, float oy);
void DrawQuadUVStep(Eva::EmRenderView* view, float w, float h, float qw, float qh, float stepX,
                    float stepY, float ox, float oy);
void DrawQuadUV2(Eva::EmRenderView* view, float w, float h, float qw, float qh, float ox, float oy);
void DrawQuadUVDepth(Eva::EmRenderView* view, float w, float h, float qw, float qh, float ox,
                     float oy);
void DrawQuadEdge(Eva::EmRenderView* view, float w, float h, float qw, float qh, float lineX,
                  float lineY, float ox, float oy);

// ---- helpers ----
inline constexpr int32_t kGaussTaps = 13;
struct GaussTaps {
    float offsets[kGaussTaps][4] = {};
    float weights[kGaussTaps][4] = {};
};
// The taps (i, j) with |i| + |j| <= 2, weights normalised to sum 1.
void ComputeGaussWeights(float width, float height, float stepX, float stepY, float sigma,
                         GaussTaps* taps);
// The gradation's four vertices from its start line; 0 (every vertex at the origin) when the
// line leaves no part of the screen beyond it or the angle is not finite, else 1.
int32_t ComputeGradation(GradationParams* block);
// The near and far of the globals' projection, recomputed when its dirty bit 4 is set.
void GetNearFar(Eva::EmShaderGlobals* globals, float* nearPlane, float* farPlane);

// ---- pass callbacks ----
void DrawVersatile(Eva::EmTaskHandle* task);
void DrawBgReflect(Eva::EmTaskHandle* task);
void DrawBgShadow(Eva::EmTaskHandle* task);
void DrawGaussBlur(Eva::EmTaskHandle* task);
void DrawCharaShadow(Eva::EmTaskHandle* task);
void DrawFlatShadow(Eva::EmTaskHandle* task);
void DrawFlatShadowBlur0(Eva::EmTaskHandle* task);
void DrawFlatShadowBlur1(Eva::EmTaskHandle* task);
void ChangeMrt(Eva::EmTaskHandle* task);
void DrawPreset(Eva::EmTaskHandle* task);
void DrawGradation(Eva::EmTaskHandle* task);
void DrawStatesOnly(Eva::EmTaskHandle* task);
void DrawEdgeDetect(Eva::EmTaskHandle* task);
void DrawDofDownsample(Eva::EmTaskHandle* task);
void DrawDofFilter(Eva::EmTaskHandle* task);
void DrawDofComposite(Eva::EmTaskHandle* task);
void DrawDepthContrast(Eva::EmTaskHandle* task);
void ChangeBlurGlarePrio(Eva::EmTaskHandle* task);
void DrawColorToDepth(Eva::EmTaskHandle* task);
void DrawBlurCharaObject(Eva::EmTaskHandle* task);
void SetBlurVfxConstants(Eva::EmTaskHandle* task);
void DrawRadialBlur(Eva::EmTaskHandle* task);
void DrawAddMrtGlareLumi(Eva::EmTaskHandle* task);
void DrawCopy(Eva::EmTaskHandle* task);
void DrawNineConeBlur(Eva::EmTaskHandle* task);
void DrawAdd4Texture(Eva::EmTaskHandle* task);
void DrawLowRezComposite(Eva::EmTaskHandle* task);
void DrawDownsample(Eva::EmTaskHandle* task);
void DrawMotionBlurSampling(Eva::EmTaskHandle* task);
void DrawNearBlur(Eva::EmTaskHandle* task);
void DrawLensFlare(Eva::EmTaskHandle* task);
void DrawColorFilter(Eva::EmTaskHandle* task);
void DrawCharaMrt2nd(Eva::EmTaskHandle* task);
void DrawStageMrt2nd(Eva::EmTaskHandle* task);
void DrawClearGfxBgAlpha(Eva::EmTaskHandle* task);

}  // namespace Prelk::RenderPass
