// The callbacks of the battle's passes: screen quads, full-screen effects and scene passes.
#include "render/passes/render_pass_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/em_math.h"
#include "platform/afx_system.h"
#include "platform/graphics_profile.h"
#include "render/assets/em_texture_manager.h"
#include "render/assets/hatching_texture.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "render/passes/render_pass_shaders.h"

namespace Prelk::RenderPass {

namespace {

using Eva::EmMatrix;
using Eva::EmRenderState;
using Eva::EmRenderView;
using Eva::EmShaderGlobals;
using Eva::EmVector4;

// Four corners drawn as a fan make the two triangles of each quad.
constexpr uint32_t kTriangleFan = 6;
// Half a pixel back, in the quad's pixel units. Direct3D 9 puts pixel centres at whole
// coordinates, so without this shift a same-sized texture would be sampled on the borders between
// texels.
constexpr float kOffset = -0.5f;
// This number and the next are program indices given straight to ApplyProgram. The effect numbers
// below go through GetEffectShader first, so the two kinds must not be mixed.
constexpr int32_t kProgramColor = 48;  // draws vertex colours
constexpr int32_t kProgramCopy = 50;   // copies sampler 0's texture
constexpr int32_t kModelQualityHigh = 2;
constexpr int32_t kExtraTouchPosterization = 3;

// Effect numbers of the post-effect list.
enum Effect : int32_t {
    // The gaps are not free numbers: effects 0 to 10 are the edge programs that DrawEdgeDetect
    // picks from its own table.
    kVelocityStretch = 12,
    kVelocity = 13,
    kNonVelocity = 14,
    kDistanceVelocity = 15,
    kNineCone = 16,
    kGauss = 17,
    kMotionBlurStretch = 18,
    kMotionBlurStretchExtra = 19,
    kMotionBlur = 20,
    kAddMultiTex = 22,
    kAddLowRez = 23,
    kAddMrtGlare = 30,
    kMrtDof = 32,
    kMrtDofContrast = 33,
    kContrast = 34,
    kContrastMask = 35,
    kContrastMaskRev = 36,
    kContrastSsaa = 37,
    kGradBgOnly = 38,
    kShadowModel = 39,
    kProjModel = 41,
    kLayerProjModel = 44,
    kProjModelAlphaOnly = 45,
    kColorToDepth = 50,
};

// The two global tap sets.
GaussTaps bgShadowTaps;
// Filled again by DrawNearBlur before each upload, so no values carry over from one frame to the
// next.
GaussTaps nearBlurTaps;

// What every callback starts from: the task's view, work area and pass.
struct Frame {
    EmRenderView* view = nullptr;
    PassWork* work = nullptr;
    const Pass* pass = nullptr;
    EmRenderState* state = nullptr;
    EmShaderGlobals* globals = nullptr;

    // The render system's view must exist before any pass task runs, since state and globals are
    // fetched through it even when the task has no pass.
    explicit Frame(Eva::EmTaskHandle* task) {
        view = GetTaskView(task, &work);
        pass = work != nullptr ? GetPass(work->passId) : nullptr;
        state = view->GetRenderState();
        globals = view->GetShaderGlobals();
    }
    bool Valid() const { return pass != nullptr; }
    PassSize Size() const { return GetPassSize(pass->params); }
    float F(int i) const { return pass->params.f[i]; }
};

// Runs `body` between the pass's begin and end; a task without a pass does nothing.
template <class Body>
void InPass(Eva::EmTaskHandle* task, Body body) {
    // The pass is opened and closed even when the body decides to draw nothing, so its target
    // changes, clears and texture binds still happen. Callbacks that must leave the targets alone
    // when switched off build a Frame themselves and return before BeginPass.
    Frame f(task);
    if (!f.Valid()) return;
    BeginPass(f.view, f.work);
    body(f);
    EndPass(f.view, f.work);
}

// A program of the table by index; false (nothing applied) when the table lacks it.
bool ApplyProgram(EmRenderView* view, int32_t program) {
    const Eva::EmShaderTable* table = Eva::EmShaderTable::GetInstance();
    // GetEffectShader gives a negative index for an effect without a program, and this range check
    // turns that into false. Callers draw just on true, so a quad isn't drawn with the previous
    // pass's program.
    if (program < 0 || program >= table->GetProgramCount()) return false;
    table->Apply(view, program);
    return true;
}
bool ApplyEffect(EmRenderView* view, int32_t effect) {
    return ApplyProgram(view, GetEffectShader(effect));
}
bool HasEffect(int32_t effect) {
    return GetEffectShader(effect) >= 0;
}

void Linear(EmRenderState* state, uint32_t sampler) {
    state->SetSamplerFilter(sampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            Eva::kEmFilterLinear, 1);
}
void Point(EmRenderState* state, uint32_t sampler) {
    state->SetSamplerFilter(sampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterPoint, 1);
}
void Clamp(EmRenderState* state, uint32_t sampler) {
    state->SetSamplerAddress(sampler, Eva::kEmAddressClamp, Eva::kEmAddressClamp);
}
void Vector(EmRenderState* state, bool pixel, uint32_t reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    if (pixel)
        state->SetPsConstants(reg, v, 1);
    else
        state->SetVsConstants(reg, v, 1);
}

// Whether the pass's screen quad, drawn over the whole pass from (ox, oy), reads the texture the
// pass binds on `sampler` at its texels' centres: the quad starts half a texel back and the
// texture has the pass's size, so that its texels fall one to one on the pixels.
bool ReadsTexelCentres(const Frame& f, uint32_t sampler, float ox, float oy) {
    // Pixel 0 of a 1280-wide quad that starts at -0.5 samples at 0.5/1280, the centre of texel 0,
    // and each following pixel moves on by one texel. Any scaling or other offset breaks this.
    const PassSize size = f.Size();
    if (ox != kOffset || oy != kOffset || size.quadWidth != size.width ||
        size.quadHeight != size.height)
        return false;
    const TargetSet& set = f.pass->targetsBegin;
    for (uint32_t i = 0; i < set.textureCount && i < kTargetSetTextures; ++i) {
        const TargetTexture& t = set.textures[i];
        // A kept binding says nothing about which texture is really there, so it can't count as a
        // match. The answer is then false, which costs the caller no more than the dearer linear
        // filter.
        if (t.sampler != sampler || t.handle == kKeepBinding || t.handle == kNoBinding) continue;
        const Eva::EmRenderTarget* target = Eva::EmTextureManager::GetInstance()->GetTarget(t.handle);
        return target != nullptr && float(target->width) == size.width &&
               float(target->height) == size.height;
    }
    return false;
}

// The quad's draw around its vertex data.
enum class QuadStates { kPlain, kClamp, kDepth };

// Shared by the DrawQuad functions: sets the states, builds four vertices, draws them and puts the
// states back to fixed defaults. Position takes the first three floats of a vertex and `write`
// fills the rest, so format, stride and `write` must agree: 20 bytes leave room for two more
// floats, 28 for four.
template <class WriteVertex>
void Quad(EmRenderView* view, float w, float h, float qw, float qh, float ox, float oy,
          int32_t format, uint32_t stride, QuadStates states, WriteVertex write) {
    EmRenderState* state = view->GetRenderState();
    if (states == QuadStates::kDepth) {
        // Direct3D writes no depth while the depth test is off, so a quad that has to write depth
        // keeps the test on and makes it pass everywhere.
        state->SetDepthState(1, 1);
        state->SetDepthFunc(Eva::kEmCompareAlways);
    } else {
        state->SetDepthState(0, 0);
    }
    state->SetCullMode(Eva::kEmCullNone);
    if (states != QuadStates::kPlain) Clamp(state, 0);
    view->GetShaderGlobals()->SetProjectedPoint(0, nullptr, 1);
    // The vertices live in command data, not on the stack, because recorded commands are put in
    // order by their sort keys and run after this function has returned. If the allocation fails
    // the draw is skipped, but the states below are still restored.
    if (auto* data = static_cast<float*>(state->AllocCommandData(4 * stride, 16))) {
        const float corners[4][4] = {{ox, oy, 0.0f, 0.0f},
                                     {ox, oy + qh, 0.0f, 1.0f},
                                     {ox + qw, oy + qh, 1.0f, 1.0f},
                                     {ox + qw, oy, 1.0f, 0.0f}};
        const uint32_t floats = stride / 4;
        for (int v = 0; v < 4; ++v) {
            float* out = data + v * floats;
            out[0] = corners[v][0];
            out[1] = corners[v][1];
            out[2] = 0.0f;
            write(out, corners[v][2], corners[v][3]);
        }
        // Maps pixels to clip space with y pointing down: on a 1280x720 pass, (0, 0) goes to (-1,
        // 1) and (1280, 720) to (1, -1). It is transposed for upload and takes vertex constants 0
        // to 3, so a caller's own constants must start at 4.
        EmMatrix m;
        m.SetIdentity();
        m.m[0][0] = 2.0f / w;
        m.m[1][1] = -2.0f / h;
        m.m[3][0] = -1.0f;
        m.m[3][1] = 1.0f;
        m.m[3][2] = -0.0f;
        m.Transpose();
        state->SetVsConstants(0, &m.m[0][0], 4);
        Eva::EmVertexFormatTable::GetInstance()->Apply(view, format);
        state->DrawPrimitiveUP(kTriangleFan, 2, data, stride);
    }
    // These are defaults, not the caller's earlier values. A pass that holds another depth or cull
    // state loses it after its first quad.
    state->SetDepthState(1, 1);
    if (states == QuadStates::kDepth) state->SetDepthFunc(Eva::kEmCompareLessEqual);
    state->SetCullMode(Eva::kEmCullCounterClockwise);
    if (states != QuadStates::kPlain)
        state->SetSamplerAddress(0, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
}

void UploadTaps(EmRenderState* state, const GaussTaps& taps) {
    state->SetPsConstants(16, &taps.offsets[0][0], kGaussTaps);
    state->SetPsConstants(32, &taps.weights[0][0], kGaussTaps);
}

// PS 12-14 of the colour filter: the starts, the reciprocal spans and the values.
void UploadColorFilter(EmRenderState* state, const ColorFilterParams& cf) {
    const float(*t)[3] = cf.triples;
    Vector(state, true, 12, t[0][0], t[1][0], t[2][0], 0.0f);
    Vector(state, true, 13, 1.0f / (t[0][1] - t[0][0]), 1.0f / (t[1][1] - t[1][0]),
           1.0f / (t[2][1] - t[2][0]), 1.0f);
    Vector(state, true, 14, t[0][2], t[1][2], t[2][2], 0.0f);
}

// The depth-of-field composite's shader: the plain filter, or with the colour filter folded in.
int32_t DofEffect(bool filtered, ColorFilterParams* cf) {
    if (!filtered) return kMrtDof;
    CopyColorFilterParams(cf);
    return cf->enable == 0 ? kMrtDof : kMrtDofContrast;
}

// Either switch turns the depth-of-field passes on. The enable word alone also decides whether the
// composite may fold in the colour filter.
bool DofOn() {
    return IsDepthOfFieldEnabled() || GetDofEnableWord() != 0;
}

const GraphicsProfile& Profile() {
    return GraphicsProfile::GetInstance();
}

}  // namespace

// ---- quads ----

void DrawQuadPosition(EmRenderView* view, float w, float h, float qw, float qh) {
    // Plain state leaves sampler 0's addressing untouched, as this vertex has no texture
    // coordinates.
    Quad(view, w, h, qw, qh, 0.0f, 0.0f, 0, 12, QuadStates::kPlain, [](float*, float, float) {});
}

void DrawQuadColor(EmRenderView* view, float w, float h, float qw, float qh, float, float,
                   uint32_t color) {
    // The packed colour is copied bit for bit into a float slot; assigning it would convert the
    // number and change the colour.
    Quad(view, w, h, qw, qh, 0.0f, 0.0f, 1, 16, QuadStates::kPlain,
         [color](float* out, float, float) { std::memcpy(&out[3], &color, 4); });
}

void DrawQuadUV(EmRenderView* view, float w, float h, float qw, float qh, float ox, float oy) {
    Quad(view, w, h, qw, qh, ox, oy, 2, 20, QuadStates::kClamp, [](float* out, float u, float v) {
        out[3] = u;
        out[4] = v;
    });
}

void DrawQuadUVStep(EmRenderView* view, float w, float h, float qw, float qh, float stepX,
                    float stepY, float ox, float oy) {
    // Turns a step in pixels into one in texture coordinates: 1 pixel on a 640-wide quad is
    // 0.0015625. The four vertices carry the same step, so it stays constant across the quad.
    const float s = stepX / qw;
    const float t = stepY / qh;
    Quad(view, w, h, qw, qh, ox, oy, 7, 28, QuadStates::kClamp,
         [s, t](float* out, float u, float v) {
             out[3] = u;
             out[4] = v;
             out[5] = s;
             out[6] = t;
         });
}

void DrawQuadUV2(EmRenderView* view, float w, float h, float qw, float qh, float ox, float oy) {
    Quad(view, w, h, qw, qh, ox, oy, 7, 28, QuadStates::kClamp, [](float* out, float u, float v) {
        // The same coordinates go out twice, for programs that read a second set, using the vertex
        // format of the step quad.
        out[3] = out[5] = u;
        out[4] = out[6] = v;
    });
}

// The pass's screen quad with one or two texture coordinates, offset by half a texel.
void DrawScreenUV(Frame& f) {
    const PassSize size = f.Size();
    DrawQuadUV(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset, kOffset);
}
void DrawScreenUV2(Frame& f) {
    const PassSize size = f.Size();
    DrawQuadUV2(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset, kOffset);
}

void DrawQuadUVDepth(EmRenderView* view, float w, float h, float qw, float qh, float ox, float oy) {
    Quad(view, w, h, qw, qh, ox, oy, 2, 20, QuadStates::kDepth, [](float* out, float u, float v) {
        out[3] = u;
        out[4] = v;
    });
}

void DrawQuadEdge(EmRenderView* view, float w, float h, float qw, float qh, float lineX,
                  float lineY, float ox, float oy) {
    // The vertical width follows the display's shape: 1/720 on wide displays, 1/960 on 4:3.
    const float k =
        Afx::System::GetInstance()->GetAspectRatio() > 1.5f ? 0.0013888889f : 0.0010416667f;
    // The line width is in units of a 1280-wide picture, whatever the real resolution. Width 2
    // gives 2/1280 = 0.0015625 across, and down it gives 2/720 = 0.0027778 on a wide display or
    // 2/960 = 0.0020833 on 4:3.
    const float s = lineX * 0.00078125f;
    const float t = lineY * k;
    Quad(view, w, h, qw, qh, ox, oy, 7, 28, QuadStates::kClamp,
         [s, t](float* out, float u, float v) {
             out[3] = u;
             out[4] = v;
             out[5] = s;
             out[6] = t;
         });
}

// ---- helpers ----

void ComputeGaussWeights(float width, float height, float stepX, float stepY, float sigma,
                         GaussTaps* taps) {
    if (taps == nullptr) return;
    int n = 0;
    float sum = 0.0f;
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            // Drops the corners of the 5x5 grid. The rows keep 1, 3, 5, 3 and 1 taps, 13 in all,
            // and the GaussTaps arrays must hold that many.
            if (std::abs(i) + std::abs(j) > 2) continue;
            const float fi = static_cast<float>(i);
            const float fj = static_cast<float>(j);
            taps->offsets[n][0] = fi * stepX / width;
            taps->offsets[n][1] = fj * stepY / height;
            taps->offsets[n][2] = taps->offsets[n][3] = 0.0f;
            const float weight = std::exp(-(fi * fi + fj * fj) / (2.0f * sigma * sigma));
            for (float& c : taps->weights[n]) c = weight;
            sum += weight;
            ++n;
        }
    }
    // Makes the weights add up to one so that the blur keeps the picture's brightness. With sigma
    // 1 the raw sum is about 5.439, so the centre tap ends at about 0.184.
    for (auto& weight : taps->weights)
        for (float& c : weight) c /= sum;
}

// Builds the quad in clip space: color0 lies on a line through (x, y) at right angles to the
// angle's direction, and color1 at the farthest visible point that way. For angle 0 at (0, 0) the
// quad covers the right half of the screen, from x = 0 to x = 1.
int32_t ComputeGradation(GradationParams* block) {
    if (block == nullptr) return 0;
    // All vertices at one point make a quad without area, so a caller that draws it without
    // checking the result shows nothing.
    auto none = [block] {
        for (ColorVertex& v : block->vertices) v.x = v.y = v.z = 0.0f;
        return 0;
    };
    const float theta = block->angle * 0.017453292f;
    // A NaN or infinite input would spread into every vertex, so it is turned away first.
    if (!std::isfinite(theta) || !std::isfinite(block->x) || !std::isfinite(block->y))
        return none();
    constexpr float kEpsilon = 1.1920929e-7f;
    // Slightly above 1, so that a line through a screen corner isn't lost to rounding.
    constexpr float kEdge = 1.0000005f;
    float dx = EmCos(theta);
    float dy = EmSin(theta);
    // An axis-parallel line: only its position along that axis counts.
    if (std::fabs(dx) < kEpsilon) {
        dx = 0.0f;
        dy = dy < 0.0f ? -1.0f : 1.0f;
    } else if (std::fabs(dy) < kEpsilon) {
        dy = 0.0f;
        dx = dx < 0.0f ? -1.0f : 1.0f;
    }
    const float px = block->x;
    const float py = block->y;
    // Eight is the most there can be: two edge crossings for each of the two values of e, plus the
    // four screen corners. A line through a corner may store that point twice, which does no harm
    // to the minimum and maximum taken later.
    float points[8][2];
    int count = 0;
    for (float e : {-1.0f, 1.0f}) {
        if (dy != 0.0f) {  // the line meets x = e
            const float y = py - (e - px) * dx / dy;
            if (std::fabs(y) <= kEdge) {
                points[count][0] = e;
                points[count++][1] = y;
            }
        }
        if (dx != 0.0f) {  // the line meets y = e
            const float x = px - (e - py) * dy / dx;
            if (std::fabs(x) <= kEdge) {
                points[count][0] = x;
                points[count++][1] = e;
            }
        }
    }
    // Adds the screen corners on the coloured side of the line, so that together with the
    // crossings the points outline the visible area to be covered.
    for (float cx : {-1.0f, 1.0f})
        for (float cy : {-1.0f, 1.0f})
            if ((cx - px) * dx + (cy - py) * dy >= 0.0f) {
                points[count][0] = cx;
                points[count++][1] = cy;
            }
    // The line lies beyond the screen in its own direction, as with angle 0 and x = 2: no edge is
    // crossed and no corner is ahead. With x = -2 the four corners count, and the blend starts off
    // screen at -2.
    if (count < 2) return none();
    // Along the direction and across it (across grows to the direction's right).
    const float ax = dy;
    const float ay = -dx;
    // Distances are measured along the direction from the origin, not from the line, so the line
    // itself lies at `start`, and `far` can't fall behind it.
    const float start = px * dx + py * dy;
    float far = start;
    float low = 0.0f;
    float high = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float along = points[i][0] * dx + points[i][1] * dy;
        const float across = points[i][0] * ax + points[i][1] * ay;
        far = std::max(far, along);
        if (i == 0 || across < low) low = across;
        if (i == 0 || across > high) high = across;
    }
    Eva::EmColor32 c0;
    Eva::EmColor32 c1;
    c0.Set(block->color0[0], block->color0[1], block->color0[2], block->color0[3]);
    c1.Set(block->color1[0], block->color1[1], block->color1[2], block->color1[3]);
    const float corners[4][2] = {{start, low}, {far, low}, {far, high}, {start, high}};
    for (int v = 0; v < 4; ++v) {
        const float along = corners[v][0];
        const float across = corners[v][1];
        block->vertices[v].x = along * dx + across * ax;
        block->vertices[v].y = along * dy + across * ay;
        block->vertices[v].z = 0.0f;
        // Vertices 0 and 3 lie on the line and 1 and 2 at the far side, so interpolation blends
        // from color0 to color1 along the direction.
        block->vertices[v].color = v == 0 || v == 3 ? c0.value : c1.value;
    }
    return 1;
}

void GetNearFar(EmShaderGlobals* globals, float* nearPlane, float* farPlane) {
    // Without globals the outputs are left untouched, so callers set them beforehand.
    if (globals != nullptr) globals->GetProjectionRange(nearPlane, farPlane);
}

// ---- scene passes ----

void DrawVersatile(Eva::EmTaskHandle* task) {
    Frame f(task);
    // Checked before BeginPass, so while the switch is off the pass's targets and clears are
    // skipped too.
    if (!f.Valid() || IsVersatilePassEnabled() == 0) return;
    BeginPass(f.view, f.work);
    CallPassHook(0, f.view, f.work);
    EndPass(f.view, f.work);
}

void DrawBgReflect(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        EmShaderGlobals* g = f.globals;
        // The view matrix is shared by all passes, so the original is kept here and must be put
        // back before the pass ends.
        const EmMatrix saved = g->view;
        EmMatrix reflect;
        // The plane is y = height, written as y - height = 0. With a height of 2, a point at y = 5
        // is mirrored to y = -1. The mirror stands before the view in the product, so it acts on
        // world positions.
        reflect.SetReflect(EmVector4{0.0f, 1.0f, 0.0f, -GetWaterPlaneHeight()});
        Eva::EmMatrixMultiply(g->view, reflect, saved);
        // The matrix was written directly, so matrixDirty has to be marked by hand. The same is
        // done below where the saved view returns; without it, results derived from the old view
        // could stay in use.
        g->matrixDirty |= 3;
        // The clip plane in clip space: the plane times the inverse transpose of view x projection.
        EmMatrix viewProjection;
        Eva::EmMatrixMultiply(viewProjection, g->view, g->projection);
        EmMatrix inverse;
        inverse.SetInverse(viewProjection);
        inverse.Transpose();
        const float plane[4] = {0.0f, 1.0f, 0.0f, -GetWaterPlaneHeight()};
        float clip[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) clip[c] += plane[r] * inverse.m[r][c];
        f.state->SetClipPlaneEnable(1);
        f.state->SetClipPlane(0, clip);
        // Mirroring reverses the winding of triangles, so the usual culling would remove the faces
        // that should be seen. The default comes back at the end.
        f.state->SetCullMode(2);
        f.state->SetDepthState(1, 1);
        // Has to follow the change of the view matrix, because it reads the view from the globals;
        // done earlier, it would cull against the unmirrored camera.
        RebuildCullingFrustum(f.view);
        const GlareParams glare = GetStageGlareParams();
        const float intensity = glare.values[2];
        const float scale = glare.values[1];
        // Negative colour components are raised to 0 before upload; there is no upper limit here.
        const EmVector4 color{std::max(glare.values[5], 0.0f), std::max(glare.values[6], 0.0f),
                              std::max(glare.values[7], 0.0f), 1.0f};
        g->SetFadeColor(1, &intensity, &color, &scale, 0);
        float nearPlane = 0.0f, farPlane = 0.0f;
        GetDepthOfFieldRange(&nearPlane, &farPlane);
        g->SetFadeRange(1, &nearPlane, &farPlane, 0);
        CallPassHook(1, f.view, f.work);
        // Moves the restoring commands into a later sub-group, so that they sort after what the
        // hook drew in lower ones. Otherwise the clip plane could be off before the mirrored draws
        // run.
        f.state->SetSortSubGroup(10);
        f.state->ApplySortKey();
        f.view->viewFlags = (f.view->viewFlags & ~0x8u) | 0x2u;
        g->matrixDirty |= 3;
        g->view = saved;
        f.state->SetClipPlaneEnable(0);
        f.state->SetCullMode(Eva::kEmCullCounterClockwise);
    });
}

void DrawBgShadow(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        // Both programs are needed, since materialIndex is set to each in turn and a missing
        // effect would give a negative index.
        if (HasEffect(kProjModelAlphaOnly) && HasEffect(kLayerProjModel)) {
            f.view->viewFlags &= ~0x3u;
            f.view->materialIndex = GetEffectShader(kProjModelAlphaOnly);
            // The first two hooks test depth without writing it; writes come back before the layer
            // shadow is drawn through hook 3.
            f.state->SetDepthState(1, 0);
            CallPassHook(5, f.view, f.work);
            CallPassHook(4, f.view, f.work);
            f.state->SetDepthState(1, 1);
            f.view->materialIndex = GetEffectShader(kLayerProjModel);
            const LayerShadowParams layer = GetLayerShadowParams();
            const EmVector4 color{layer.values[8], layer.values[9], layer.values[10],
                                  layer.values[11]};
            f.globals->SetRangeParams(layer.values[0], layer.values[1], layer.values[2],
                                      layer.values[3], &color, 1);
            CallPassHook(3, f.view, f.work);
            // Sets both bits instead of restoring a saved value, so the pass counts on the two
            // having been on before it.
            f.view->viewFlags |= 0x3u;
        }
    });
}

void DrawCharaShadow(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (HasEffect(kShadowModel)) {
            f.view->viewFlags &= ~0x3u;
            f.globals->SetSkinningEnable(1, 0);
            // The bias applies to the hook's draws and is taken back straight after, because the
            // depth states that EndPass resets don't include it.
            f.state->SetDepthBias(0.01f, 0.0f);
            f.view->materialIndex = GetEffectShader(kShadowModel);
            CallPassHook(6, f.view, f.work);
            f.state->SetDepthBias(0.0f, 0.0f);
            f.view->viewFlags |= 0x3u;
            f.globals->SetSkinningEnable(0, 0);
        }
    });
}

void DrawFlatShadow(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (HasEffect(kProjModel)) {
            EmShaderGlobals* g = f.globals;
            g->world.SetIdentity();
            g->matrixDirty |= 3;
            EmMatrix& projection = g->lightCamera[0].projection;
            projection.SetIdentity();
            // A fixed box for the light's view: x from -2 to 2 and y from -1.5 to 1.5 map to
            // -1..1, and z from 1 to 5 maps to 0..1, as z = 5 gives 5 * 0.25 - 0.25 = 1.
            projection.m[0][0] = 0.5f;
            projection.m[1][1] = 0.6666667f;
            projection.m[2][2] = 0.25f;
            projection.m[3][2] = -0.25f;
            g->matrixDirty |= 4;
            f.view->materialIndex = GetEffectShader(kProjModel);
            f.state->SetVsConstants(55, GetFlatShadowColor().rgba, 1);
            f.state->SetDepthState(0, 0);
            f.view->viewFlags &= ~0x3u;
            g->SetSkinningEnable(1, 0);
            // The switch guards just the hook. The projection, constants and flags around it are
            // set and restored either way.
            if (IsFlatShadowEnabled() != 0) CallPassHook(7, f.view, f.work);
            f.state->SetDepthState(1, 1);
            f.view->viewFlags |= 0x3u;
            g->SetSkinningEnable(0, 0);
            // Vertex constant 55 was borrowed for the flat shadow's colour. It goes back to the
            // layer shadow's colour, the same four values that DrawBgShadow passes to
            // SetRangeParams.
            const LayerShadowParams layer = GetLayerShadowParams();
            f.state->SetVsConstants(55, &layer.values[8], 1);
        }
    });
}

void DrawFlatShadowBlur0(Eva::EmTaskHandle* task) {
    Frame f(task);
    if (!f.Valid() || IsFlatShadowEnabled() == 0) return;
    BeginPass(f.view, f.work);
    CallPassHook(8, f.view, f.work);
    EndPass(f.view, f.work);
}

void DrawFlatShadowBlur1(Eva::EmTaskHandle* task) {
    // Tested before the pass is opened, so that with flat shadows off the blur doesn't bind or
    // clear its targets either.
    if (IsFlatShadowEnabled() != 0) DrawNineConeBlur(task);
}

void ChangeMrt(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        // The scene then writes its depth range into the second target.
        float nearPlane = 0.0f, farPlane = 0.0f;
        GetDepthOfFieldRange(&nearPlane, &farPlane);
        f.globals->SetFadeRange(1, &nearPlane, &farPlane, 1);
    });
}

void DrawPreset(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        // Without a hatching texture nothing is bound here, but the textures named in the pass
        // record still are.
        if (const HatchingTexture* hatching = HatchingTexture::GetInstance())
            hatching->Bind(f.view);
    });
}

// For passes whose whole work sits in their record: BeginPass and EndPass apply the binds, clears,
// copies and textures, and nothing is drawn in between.
void DrawStatesOnly(Eva::EmTaskHandle* task) {
    Frame f(task);
    if (!f.Valid()) return;
    BeginPass(f.view, f.work);
    EndPass(f.view, f.work);
}

void ChangeBlurGlarePrio(Eva::EmTaskHandle* task) {
    // Blur objects drawn later in the frame go to the second blur group; the next frame's
    // PrepareView sets it back.
    Frame f(task);
    // Entry 3 is the one PrepareView fills from role 0x8, which is group 28. This moves it to 29
    // without opening the pass, so the pass's target sets are not applied.
    f.state->SetPassGroup(3, kGroupBlur1);
}

void DrawGradation(Eva::EmTaskHandle* task) {
    Frame f(task);
    if (!f.Valid()) return;
    // Works on a copy, which is written back just after a recomputation, so that the vertices are
    // computed once per change and not once per frame.
    GradationParams block = *GetGradationParams();
    const bool backgroundOnly = block.backgroundOnly != 0;
    // "Gradation BgOnly" draws only with the switch on, "Gradation" only with it off.
    if ((f.pass->params.sizeMode != 0) != backgroundOnly) return;
    BeginPass(f.view, f.work);
    if (backgroundOnly ? ApplyEffect(f.view, kGradBgOnly) : ApplyProgram(f.view, kProgramColor)) {
        // Handled even while the gradation is disabled, so the vertices are ready once it is
        // enabled. If the program is missing, the dirty mark stays for a later frame.
        if (block.dirty != 0) {
            block.dirty = 0;
            ComputeGradation(&block);
            *GetGradationParams() = block;
        }
        if (block.enable != 0) {
            EmRenderState* s = f.state;
            s->SetDepthState(0, 0);
            s->SetCullMode(Eva::kEmCullNone);
            s->SetBlendState(0, Eva::kEmBlendAlpha);
            // Shuts off the second colour target, so the gradation changes the picture without
            // overwriting what the scene stored there.
            s->SetColorWriteMaskAt(0, 1);
            f.globals->SetProjectedPoint(0, nullptr, 1);
            if (void* data = s->AllocCommandData(sizeof(block.vertices), 16)) {
                std::memcpy(data, block.vertices, sizeof(block.vertices));
                // The vertices are already in clip space, so the matrix that Quad would use for
                // pixels is replaced by an identity.
                EmMatrix identity;
                identity.SetIdentity();
                s->SetVsConstants(0, &identity.m[0][0], 4);
                Eva::EmVertexFormatTable::GetInstance()->Apply(f.view, 1);
                s->DrawPrimitiveUP(kTriangleFan, 2, data, sizeof(ColorVertex));
            }
            s->SetDepthState(1, 1);
            s->SetCullMode(Eva::kEmCullCounterClockwise);
            s->SetBlendState(0, Eva::kEmBlendOff);
            s->SetColorWriteMaskAt(15, 1);
        }
    }
    EndPass(f.view, f.work);
}

void DrawColorToDepth(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyEffect(f.view, kColorToDepth)) {
            float depthNear = 0.0f, depthFar = 0.0f;
            GetDepthOfFieldRange(&depthNear, &depthFar);
            Vector(f.state, true, 136, depthFar, depthNear, -(depthFar - depthNear), 0.0f);
            float n = 0.0f, fa = 0.0f;
            GetNearFar(f.globals, &n, &fa);
            // With near n and far f, a 0..1 perspective depth is f/(f-n) * (1 - n/z); these are
            // its two constants. For n = 1 and f = 100 the second is 100/99, about 1.0101, and z =
            // 50 gives a depth of about 0.99.
            Vector(f.state, true, 137, n, fa / (fa - n), 0.0f, 0.0f);
            Linear(f.state, 0);
            const PassSize size = f.Size();
            // Uses the depth variant of the quad, because the plain one turns depth writes off.
            DrawQuadUVDepth(f.view, size.width, size.height, size.quadWidth, size.quadHeight,
                            kOffset, kOffset);
        }
    });
}

void DrawBlurCharaObject(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        const MotionBlurParams blur = GetMotionBlurParams();
        const int32_t velocity = blur.enable != 0 ? kVelocityStretch : kVelocity;
        // This pass and DrawRadialBlur exclude each other: radialSwitch at zero lets this one
        // draw, any other value lets that one. Both programs are required, so that the second hook
        // can't run with a missing material.
        if (blur.radialSwitch == 0 && HasEffect(velocity) && HasEffect(kNonVelocity)) {
            EmRenderView* v = f.view;
            v->materialIndex = GetEffectShader(velocity);
            v->viewFlags &= ~0x3u;
            f.globals->SetSkinningEnable(1, 0);
            v->viewFlags |= 0x20u;
            f.state->SetCullMode(Eva::kEmCullNone);
            // Clears the culling flag that RebuildCullingFrustum sets, so the hooks draw without
            // that frustum.
            v->viewFlags &= ~0x8u;
            // Only the first hook depends on the mode; the second runs whenever the pass draws at
            // all. The write mask is set back to all channels here, so a hook that narrows it
            // doesn't affect what follows.
            if (blur.mode != 0) {
                f.globals->SetVsSwitch1(static_cast<uint32_t>(GetNearBlur()), 1);
                CallPassHook(9, v, f.work);
                f.globals->SetVsSwitch1(0, 1);
                f.state->SetColorWriteMask(15);
            }
            f.state->SetCullMode(Eva::kEmCullCounterClockwise);
            f.globals->SetSkinningEnable(0, 0);
            v->viewFlags = (v->viewFlags & ~0x20u) | 0x3u;
            v->materialIndex = GetEffectShader(kNonVelocity);
            Vector(f.state, false, 52, blur.scales[0], blur.scales[1], 0.0f, 0.0f);
            // Brings the view flags back to what the first hook had. The second hook differs in
            // its material, in culling back-facing triangles and in having skinning off.
            v->viewFlags = (v->viewFlags & ~0x3u) | 0x20u;
            CallPassHook(10, v, f.work);
            v->viewFlags = (v->viewFlags & ~0x28u) | 0x3u;
        }
    });
}

void SetBlurVfxConstants(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        const MotionBlurParams blur = GetMotionBlurParams();
        // The same write to vertex constant 52 as in DrawBlurCharaObject, repeated because that
        // one is skipped when radial blur is on or a program is missing.
        Vector(f.state, false, 52, blur.scales[0], blur.scales[1], 0.0f, 0.0f);
    });
}

void DrawRadialBlur(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        const MotionBlurParams blur = GetMotionBlurParams();
        if (blur.radialSwitch != 0 && ApplyEffect(f.view, kDistanceVelocity)) {
            f.state->SetVsConstants(90, blur.radial, 1);
            EmMatrix viewProjection;
            Eva::EmMatrixMultiply(viewProjection, f.globals->view, f.globals->projection);
            viewProjection.Transpose();
            // Starts at 4 because the quad's own matrix takes vertex constants 0 to 3.
            f.state->SetVsConstants(4, &viewProjection.m[0][0], 4);
            const PassSize size = f.Size();
            // Drawn without the half-pixel offset, as this vertex carries a position and no
            // texture coordinates.
            DrawQuadPosition(f.view, size.width, size.height, size.quadWidth, size.quadHeight);
        }
    });
}

void DrawLensFlare(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) { CallPassHook(11, f.view, f.work); });
}

void DrawCharaMrt2nd(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) { CallPassHook(12, f.view, f.work); });
}

void DrawStageMrt2nd(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (TestEffectFlags(1) == 0) CallPassHook(13, f.view, f.work);
    });
}

// ---- full-screen effects ----

void DrawGaussBlur(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyEffect(f.view, kGauss)) {
            const PassSize size = f.Size();
            Linear(f.state, 0);
            // The pass's three floats are the horizontal step, the vertical step and sigma. The
            // steps are divided by the pass size, so 1 on a 640-wide pass moves a tap by 1/640.
            // The shared tap set is rebuilt before each upload, so passes can use it in turn.
            ComputeGaussWeights(size.width, size.height, f.F(0), f.F(1), f.F(2), &bgShadowTaps);
            UploadTaps(f.state, bgShadowTaps);
            DrawQuadUV(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset,
                       kOffset);
        }
    });
}

void DrawNineConeBlur(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyEffect(f.view, kNineCone)) {
            const PassSize size = f.Size();
            Linear(f.state, 0);
            // Steps come from the pass record in pixels. A horizontal and a vertical blur can thus
            // share this callback, each with one step at zero.
            DrawQuadUVStep(f.view, size.width, size.height, size.quadWidth, size.quadHeight, f.F(0),
                           f.F(1), kOffset, kOffset);
        }
    });
}

void DrawDofFilter(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        // The same blur as DrawNineConeBlur behind the depth-of-field switches. With both off, the
        // pass still opens and closes and its target sets still apply.
        if (DofOn() && ApplyEffect(f.view, kNineCone)) {
            const PassSize size = f.Size();
            Linear(f.state, 0);
            DrawQuadUVStep(f.view, size.width, size.height, size.quadWidth, size.quadHeight, f.F(0),
                           f.F(1), kOffset, kOffset);
        }
    });
}

namespace {
// Program 50 over sampler 0, sampler 12 unbound first when asked.
void Copy(Eva::EmTaskHandle* task, bool unbindDepth, bool onlyWithDof) {
    Frame f(task);
    if (!f.Valid()) return;
    BeginPass(f.view, f.work);
    if ((!onlyWithDof || DofOn()) && ApplyProgram(f.view, kProgramCopy)) {
        // Done after BeginPass, which may itself bind textures, so the unbinding has the last word
        // on sampler 12.
        if (unbindDepth) Eva::EmTextureManager::GetInstance()->Bind(f.view, 12, 0);
        const PassSize size = f.Size();
        Linear(f.state, 0);
        DrawQuadUV(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset,
                   kOffset);
    }
    EndPass(f.view, f.work);
}
}  // namespace

void DrawCopy(Eva::EmTaskHandle* task) {
    Copy(task, false, false);
}
void DrawDofDownsample(Eva::EmTaskHandle* task) {
    Copy(task, true, true);
}
void DrawDownsample(Eva::EmTaskHandle* task) {
    Copy(task, true, false);
}

void DrawNearBlur(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (GetNearBlur() != 0 && ApplyEffect(f.view, kGauss)) {
            const PassSize size = f.Size();
            float glare[3];
            GetPostEffectTriple(glare);
            Linear(f.state, 0);
            // The first value of the post-effect triple is the step in both directions, with sigma
            // fixed at 1, so a larger value spreads the same 13 taps further apart.
            ComputeGaussWeights(size.width, size.height, glare[0], glare[0], 1.0f, &nearBlurTaps);
            UploadTaps(f.state, nearBlurTaps);
            DrawQuadUV(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset,
                       kOffset);
        }
    });
}

void DrawAdd4Texture(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyEffect(f.view, kAddMultiTex)) {
            float glare[3];
            GetPostEffectTriple(glare);
            for (uint32_t s = 0; s < 4; ++s) {
                Linear(f.state, s);
                // Sampler 0 is left out because the quad clamps it and sets it back to wrap by
                // itself. Samplers 1 to 3 stay clamped after this pass.
                if (s > 0) Clamp(f.state, s);
            }
            Vector(f.state, true, 2, 1.0f, 1.0f, 1.0f, glare[1]);
            // The three post-effect values are shared between passes: DrawNearBlur takes the first
            // as its step, and this pass uploads the second and third.
            Vector(f.state, true, 3, glare[2], 0.0f, 0.0f, 0.0f);
            DrawScreenUV(f);
        }
    });
}

void DrawAddMrtGlareLumi(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyEffect(f.view, kAddMrtGlare)) {
            Linear(f.state, 0);
            Linear(f.state, 1);
            Clamp(f.state, 1);
            DrawScreenUV2(f);
        }
    });
}

void DrawLowRezComposite(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyEffect(f.view, kAddLowRez)) {
            Linear(f.state, 0);
            DrawScreenUV2(f);
        }
    });
}

void DrawClearGfxBgAlpha(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        if (ApplyProgram(f.view, kProgramColor)) {
            const PassSize size = f.Size();
            // The colour is zero in all four channels. Which of them change is up to the pass's
            // colour write masks and blend state, so those must be set in the pass record.
            DrawQuadColor(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset,
                          kOffset, 0);
        }
    });
}

void DrawEdgeDetect(Eva::EmTaskHandle* task) {
    Frame f(task);
    if (!f.Valid()) return;
    BeginPass(f.view, f.work);
    // Turns a mode into an effect number. The order isn't straight: modes 4 and 5 give effects 6
    // and 7, while modes 6 and 7 give 4 and 5. Modes outside 0..10 take the nearest end, so 12
    // becomes 10.
    static constexpr int32_t kEdgeEffects[11] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10};
    auto edgeEffect = [](int32_t mode) { return kEdgeEffects[std::clamp(mode, 0, 10)]; };
    const EdgeParams edge = GetEdgeParams();
    float color[4] = {edge.color[0], edge.color[1], edge.color[2], edge.threshold};
    float width = edge.lineWidth;
    int32_t effect = edgeEffect(edge.mode);
    const ExtraTouch& style = Profile().GetExtraTouch();
    // The profile's style replaces the colour, threshold, line width and mode together. The cutoff
    // and the quad's offset still come from the edge settings.
    if (style.third != 0) {
        color[0] = style.c.x;
        color[1] = style.c.y;
        color[2] = style.c.z;
        color[3] = style.c.w;
        width = style.scale;
        effect = edgeEffect(style.count);
    }
    // Below the highest model quality the scene is copied without edges.
    const bool edges = Profile().GetModelQuality() == kModelQualityHigh;
    // The copy program takes the same path as the edge programs, so the scene still reaches the
    // pass's target when edges are off.
    if (edges ? ApplyEffect(f.view, effect) : ApplyProgram(f.view, kProgramCopy)) {
        f.state->SetPsConstants(1, color, 1);
        Vector(f.state, true, 3, edge.cutoff, 0.0f, 0.0f, 0.0f);
        // Every program of the pass reads the scene at whole texels from the pixel's own: where
        // those are the texels' centres the linear filter gives the texels themselves, as the
        // point filter does at a fraction of the rasterizer's work (the pass is one of the
        // frame's dearest).
        if (ReadsTexelCentres(f, 0, edge.offset, edge.offset))
            Point(f.state, 0);
        else
            Linear(f.state, 0);
        Linear(f.state, 10);
        Linear(f.state, 11);
        // The quad clamps sampler 0 and then returns it to wrap; sampler 11 has no such help and
        // is clamped here.
        Clamp(f.state, 0);
        Clamp(f.state, 11);
        const PassSize size = f.Size();
        DrawQuadEdge(f.view, size.width, size.height, size.quadWidth, size.quadHeight, width, width,
                     edge.offset, edge.offset);
    }
    EndPass(f.view, f.work);
}

// The depth-of-field composite: the program DofEffect picks (with the colour filter of its
// contrast form), drawn over the pass with two texture coordinates or one.
void DrawDofQuad(Frame& f, bool filtered, bool twoCoordinates) {
    ColorFilterParams cf;
    const int32_t effect = DofEffect(filtered, &cf);
    if (!ApplyEffect(f.view, effect)) return;
    // Uploaded just for the contrast program: with the plain one cf may never have been filled in.
    if (effect == kMrtDofContrast) UploadColorFilter(f.state, cf);
    Linear(f.state, 0);
    const PassSize size = f.Size();
    if (twoCoordinates)
        DrawQuadUV2(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset,
                    kOffset);
    else
        DrawQuadUV(f.view, size.width, size.height, size.quadWidth, size.quadHeight, kOffset,
                   kOffset);
}

void DrawDofComposite(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        // Gives way to DrawDepthContrast when its word is set, so the composite is drawn by one of
        // the two at most. If depth of field is on without its enable word, the plain program runs
        // here and DrawColorFilter still filters later.
        if (DofOn() && GetDepthContrastEnableWord() == 0)
            DrawDofQuad(f, GetDofEnableWord() != 0, true);
    });
}

void DrawDepthContrast(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        // Asks for the colour filter regardless of the depth-of-field word; DofEffect falls back
        // to the plain program when the filter itself is disabled.
        if (GetDepthContrastEnableWord() != 0) DrawDofQuad(f, true, false);
    });
}

void DrawMotionBlurSampling(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        const MotionBlurParams blur = GetMotionBlurParams();
        // The plain program is the default. The enabled form has two versions, chosen by the
        // profile's extra touch.
        int32_t effect = kMotionBlur;
        if (blur.enable != 0)
            effect = Profile().GetExtraTouch().kind == kExtraTouchPosterization
                         ? kMotionBlurStretchExtra
                         : kMotionBlurStretch;
        if (ApplyEffect(f.view, effect)) {
            // The two weights go up in reverse order, the second in x and the first in y.
            Vector(f.state, true, 3, blur.weights[1], blur.weights[0], 0.0f, 0.0f);
            for (uint32_t s = 0; s < 3; ++s) Linear(f.state, s);
            DrawScreenUV(f);
        }
    });
}

void DrawColorFilter(Eva::EmTaskHandle* task) {
    InPass(task, [&](Frame& f) {
        const GraphicsProfile& profile = Profile();
        const bool superSampled = profile.GetRenderScaleSwitch() != 0;
        ColorFilterParams cf;
        bool applied = false;
        bool filtered = false;
        // With either word set, a depth-of-field composite has already been asked to fold the
        // filter in, so applying it here as well would filter the picture twice.
        if (GetDofEnableWord() == 0 && GetDepthContrastEnableWord() == 0) {
            CopyColorFilterParams(&cf);
            if (cf.enable != 0) {
                // The first match wins: super-sampling comes before both masks, and the mask
                // before the reversed mask.
                const int32_t effect = superSampled          ? kContrastSsaa
                                       : cf.mask != 0        ? kContrastMask
                                       : cf.reverseMask != 0 ? kContrastMaskRev
                                                             : kContrast;
                applied = ApplyEffect(f.view, effect);
                filtered = true;
            }
        }
        // Without a filter the scene is copied, so the pass's target still gets the picture. A
        // filter whose program is missing is not replaced by the copy: `applied` stays false and
        // nothing is drawn.
        if (!filtered) applied = ApplyProgram(f.view, kProgramCopy);
        if (applied) {
            if (filtered) UploadColorFilter(f.state, cf);
            // One scene texel to one pixel from the half-texel offset reads the texels'
            // centres, where the point filter gives what the linear one would.
            if (!superSampled && ReadsTexelCentres(f, 0, kOffset, kOffset))
                Point(f.state, 0);
            else
                Linear(f.state, 0);
            const PassSize size = f.Size();
            // Super-sampling reads several scene texels per pixel, so the quad also carries the
            // step between them, taken from the profile's two factors.
            if (superSampled)
                DrawQuadUVStep(f.view, size.width, size.height, size.quadWidth, size.quadHeight,
                               profile.GetPostEffectFactor(0), profile.GetPostEffectFactor(1),
                               kOffset, kOffset);
            else
                DrawQuadUV(f.view, size.width, size.height, size.quadWidth, size.quadHeight,
                           kOffset, kOffset);
        }
    });
}

}  // namespace Prelk::RenderPass
