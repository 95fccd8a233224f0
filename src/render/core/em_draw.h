// Immediate primitives: lines, wire boxes, circles, spheres, grids, bones and arrows in 3D, and
// lines, frames and filled or textured rectangles in screen space, written straight into the
// render view's command stream. Each shape copies its vertices into an inline block of the
// current command list and records one user-pointer draw under the view's current sort key, so
// the vertices live exactly as long as the frame's commands. Every shape first sets up its own
// program, vertex layout and transform (the "Color" program on coloured vertices, "Decal" or
// "DecalColor" for textured ones; the screen projection for screen shapes, a world matrix for 3D
// shapes). A null view draws nothing.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Eva {

class EmRenderView;

// The vertex layouts of the shapes (formats 1, 2 and 4).
struct EmColorVertex {
    float x, y, z;
    uint32_t color;  // ARGB
};
struct EmTexVertex {
    float x, y, z, u, v;
};
struct EmColorTexVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(EmColorVertex) == 16 && sizeof(EmTexVertex) == 20 &&
              sizeof(EmColorTexVertex) == 24);

// A screen rectangle in pixels; every corner is drawn half a pixel up and left so that texel
// centres fall on pixel centres.
struct EmRect {
    float left, top, right, bottom;
};
struct EmUvRect {
    float u0, v0, u1, v1;
};
struct EmPoint2 {
    float x, y;
};

// Corner colours are given left-top, right-top, right-bottom, left-bottom.
inline constexpr uint32_t kEmCornerCount = 4;

// The limits of the counted shapes.
inline constexpr int32_t kEmCircleMaxSegments = 32;
inline constexpr int32_t kEmGridMaxLines = 256;
inline constexpr int32_t kEmCylinderSegments = 8;

// Uploads world x view x projection with world = matrix x (combine ? the view's world :
// identity) (a null matrix leaves the second factor alone), then puts the view's world back.
void EmDrawSetWorld(EmRenderView* view, int32_t combine, const EmMatrix* matrix);

// ---- 3D shapes ----
void EmDrawAxes(EmRenderView* view, const EmMatrix* matrix, float length);
// Nothing unless n >= 1 and 8n < 65536.
void EmDrawGridXZ(EmRenderView* view, const EmMatrix* matrix, int32_t n, float spacing,
                  uint32_t color, uint32_t centreColor);
// nu and nv are brought into 1..256.
void EmDrawGrid(EmRenderView* view, const EmVector4& axisU, const EmVector4& axisV,
                const EmVector4& centre, int32_t nu, int32_t nv, uint32_t color);
void EmDrawBox(EmRenderView* view, const EmVector4& centre, float width, float height, float depth,
               uint32_t color);
// The cube of corners +-1 in the matrix's frame (identity for null).
void EmDrawCube(EmRenderView* view, const EmMatrix* matrix, uint32_t color);
void EmDrawBoxExtents(EmRenderView* view, const EmVector4& centre, const EmVector4& halfSize,
                      uint32_t color);
void EmDrawLine(EmRenderView* view, const EmVector4& p0, const EmVector4& p1, uint32_t color0,
                uint32_t color1);
// Nothing unless n is in 1..32.
void EmDrawCircle(EmRenderView* view, const EmVector4& centre, const EmVector4& axisA,
                  const EmVector4& axisB, uint32_t color, int32_t n);
void EmDrawSphere(EmRenderView* view, const EmVector4& centre, float radius, uint32_t color,
                  int32_t n);
void EmDrawTriangle(EmRenderView* view, const EmVector4& a, const EmVector4& b, const EmVector4& c,
                    uint32_t color);
// A circle of radius r0 around base and one of r1 around base + axis (each only when its radius
// is not 0) and eight lines joining them.
void EmDrawCylinder(EmRenderView* view, const EmVector4& base, const EmVector4& axis, float r0,
                    float r1, uint32_t color);
// base = the matrix's translation row, axis = its second row.
void EmDrawCylinderAlong(EmRenderView* view, const EmMatrix& matrix, float r0, float r1,
                         uint32_t color);
void EmDrawPyramid(EmRenderView* view, const EmVector4& origin, const EmVector4& direction,
                   float size, uint32_t color);
void EmDrawBone(EmRenderView* view, const EmVector4& from, const EmVector4& to, uint32_t color);
// From (0, 0, 0) to (0, length, 0) in the matrix's frame.
void EmDrawBoneAlong(EmRenderView* view, const EmMatrix& matrix, float length, uint32_t color);
void EmDrawDirection(EmRenderView* view, const EmVector4& origin, const EmVector4& direction,
                     int32_t normalise, uint32_t color);

// ---- screen shapes (pixels; the screen size is the view's) ----
void EmDrawScreenLine(EmRenderView* view, const EmPoint2& p0, const EmPoint2& p1, uint32_t color0,
                      uint32_t color1, float z);
void EmDrawScreenFrame(EmRenderView* view, const EmRect& rect,
                       const uint32_t colors[kEmCornerCount], float z);
void EmDrawScreenFrameColor(EmRenderView* view, const EmRect& rect, uint32_t color, float z);
void EmFillScreenRect(EmRenderView* view, const EmRect& rect, const uint32_t colors[kEmCornerCount],
                      float z);
void EmDrawScreenTexRect(EmRenderView* view, const EmRect& rect, const EmUvRect& uv, float z);
void EmDrawScreenRect(EmRenderView* view, const EmRect& rect, const EmUvRect& uv,
                      const uint32_t colors[kEmCornerCount], float z);
void EmDrawFullScreenRect(EmRenderView* view, const EmUvRect& uv,
                          const uint32_t colors[kEmCornerCount], float z);
void EmDrawFullScreenTexRect(EmRenderView* view, const EmUvRect& uv, float z);
void EmFillScreenGradient(EmRenderView* view, const uint32_t colors[kEmCornerCount], float z);
void EmFillScreen(EmRenderView* view, uint32_t color, float z);

}  // namespace Prelk::Eva
