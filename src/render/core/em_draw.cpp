// Immediate primitives.
#include "render/core/em_draw.h"

#include <cstring>

#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {

namespace {

// Device primitive types.
constexpr uint32_t kLineList = 2;
constexpr uint32_t kLineStrip = 3;
constexpr uint32_t kTriangleFan = 6;

// Programs and vertex formats of the shapes.
constexpr int32_t kColorProgram = 48;
constexpr int32_t kDecalProgram = 50;
constexpr int32_t kDecalColorProgram = 52;
// Program, format and vertex struct go together: 48 with format 1 and EmColorVertex, 50 with 2 and
// EmTexVertex, 52 with 4 and EmColorTexVertex. Changing one of the three alone makes the device
// read the vertices with the wrong layout.
constexpr int32_t kColorFormat = 1;
constexpr int32_t kTexFormat = 2;
constexpr int32_t kColorTexFormat = 4;

constexpr float kTwoPi = 6.2831855f;
// Direct3D 9 puts pixel centres on whole coordinates but texel centres half a texel in, so a
// rectangle has to move by half a pixel for its texels to fall one to one on pixels.
constexpr float kHalfPixel = 0.5f;

// 16-bit index lists of the wire cube, the bone and the pyramid.
constexpr uint16_t kCubeIndices[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6,
                                       6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
// Corners 0 to 3 go round the face at y = -1 and corner k + 4 lies straight above corner k. The
// index list relies on this: two rings of four edges, then the uprights 0-4, 1-5, 2-6 and 3-7.
constexpr float kCubeCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                      {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
// Vertices 0 and 1 are the two ends and 2 to 5 the ring between them: four lines from each end to
// the ring, then four around it. BoneLines must fill its array in this order.
constexpr uint16_t kBoneIndices[24] = {0, 2, 0, 3, 0, 4, 0, 5, 1, 2, 1, 3,
                                       1, 4, 1, 5, 2, 3, 3, 4, 4, 5, 5, 2};
// Vertex 0 is the apex and 1 to 4 the base in ring order: four slanted edges, then the closed
// base.
constexpr uint16_t kPyramidIndices[16] = {0, 1, 0, 2, 0, 3, 0, 4, 1, 2, 2, 3, 3, 4, 4, 1};

// The vector helpers work on x, y and z and set w to 0, so points and directions can be mixed
// freely; ColorVertex drops w anyway.
EmVector4 Add(const EmVector4& a, const EmVector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
EmVector4 Sub(const EmVector4& a, const EmVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
EmVector4 Scale(const EmVector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, 0.0f};
}
EmVector4 Cross(const EmVector4& a, const EmVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length(const EmVector4& a) {
    return EmSqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
EmVector4 Normalised(const EmVector4& a) {
    const float l = Length(a);
    // A zero vector comes back as it is, which keeps the division away from zero.
    return l != 0.0f ? Scale(a, 1.0f / l) : a;
}
// (0, nz, -ny) of a direction, (0, 1, 0) when it lies along x: a vector across it.
EmVector4 Across(const EmVector4& n) {
    if (n.y == 0.0f && n.z == 0.0f) return {0.0f, 1.0f, 0.0f, 0.0f};
    // The dot product with n is ny * nz - nz * ny = 0. The length is that of n's y and z part, not
    // 1: (0.8, 0.6, 0) gives (0, 0, -0.6). Callers that need a unit vector normalise the result.
    return {0.0f, n.z, -n.y, 0.0f};
}

EmColorVertex ColorVertex(const EmVector4& p, uint32_t color) {
    return {p.x, p.y, p.z, color};
}

// The inline block of the current list the vertices are written into; null when nothing can be
// recorded.
template <typename Vertex>
Vertex* Reserve(EmRenderView* view, uint32_t count) {
    // Callers write the vertices straight into this block and pass the same pointer to the draw.
    // They call it after their set-up, so on null the program, format and matrices have been
    // applied but the shape is left out.
    return static_cast<Vertex*>(view->GetRenderState()->AllocCommandData(
        count * static_cast<uint32_t>(sizeof(Vertex)), 16));
}

void Draw(EmRenderView* view, uint32_t type, uint32_t primitives, const void* vertices,
          uint32_t stride) {
    if (vertices != nullptr)
        view->GetRenderState()->DrawPrimitiveUP(type, primitives, vertices, stride);
}

// Vertices and indices copied into the stream, then one indexed line-list draw.
void DrawIndexedLines(EmRenderView* view, const EmColorVertex* vertices, uint32_t vertexCount,
                      const uint16_t* indices, uint32_t lines) {
    // The source arrays may be locals of the caller, so the draw is given the copies in the
    // stream, never the arguments. Both blocks are asked for before the test, and if either is
    // missing nothing is drawn. Each line takes two indices: the cube's 12 lines copy 24.
    auto* v = Reserve<EmColorVertex>(view, vertexCount);
    auto* i = static_cast<uint16_t*>(
        view->GetRenderState()->AllocCommandData(lines * 2 * sizeof(uint16_t), 16));
    if (v == nullptr || i == nullptr) return;
    std::memcpy(v, vertices, vertexCount * sizeof(EmColorVertex));
    std::memcpy(i, indices, lines * 2 * sizeof(uint16_t));
    view->GetRenderState()->DrawIndexedPrimitiveUP(kLineList, lines, v, sizeof(EmColorVertex),
                                                   vertexCount, i);
}

// The set-up shared by the 3D and the screen shapes. The matrix upload is left to the caller, as
// it is the point where the two kinds differ.
void Prepare(EmRenderView* view, int32_t program, int32_t format) {
    view->GetShaderGlobals()->CommitProjectedPoint();
    EmShaderTable::GetInstance()->Apply(view, program);
    EmVertexFormatTable::GetInstance()->Apply(view, format);
}

// Coloured 3D shapes: the "Color" program, then the world matrix (identity for null).
void Prepare3D(EmRenderView* view, const EmMatrix* matrix) {
    Prepare(view, kColorProgram, kColorFormat);
    EmDrawSetWorld(view, 0, matrix);
}

// Screen shapes pass x and y in screen units, so they upload the screen projection where Prepare3D
// uploads a world matrix.
void PrepareScreen(EmRenderView* view, int32_t program, int32_t format) {
    Prepare(view, program, format);
    view->GetShaderGlobals()->UploadScreenProjection();
}

void ScreenSize(EmRenderView* view, float* width, float* height) {
    const EmShaderGlobals* globals = view->GetShaderGlobals();
    *width = static_cast<float>(globals->screenWidth);
    *height = static_cast<float>(globals->screenHeight);
}

// The corners left-top, right-top, right-bottom, left-bottom, half a pixel up and left.
void Corners(const EmRect& r, float out[4][2]) {
    // A rectangle from (0, 0) to (100, 50) becomes (-0.5, -0.5) to (99.5, 49.5): all sides move
    // alike, so the size is kept.
    const float l = r.left - kHalfPixel, t = r.top - kHalfPixel;
    const float rr = r.right - kHalfPixel, b = r.bottom - kHalfPixel;
    out[0][0] = l, out[0][1] = t;
    out[1][0] = rr, out[1][1] = t;
    out[2][0] = rr, out[2][1] = b;
    out[3][0] = l, out[3][1] = b;
}

// Same corner order as Corners, so index k picks the matching position, texture coordinate and
// colour. The coordinates themselves are not shifted; the half pixel is taken from the positions
// only.
void UvCorners(const EmUvRect& uv, float out[4][2]) {
    out[0][0] = uv.u0, out[0][1] = uv.v0;
    out[1][0] = uv.u1, out[1][1] = uv.v0;
    out[2][0] = uv.u1, out[2][1] = uv.v1;
    out[3][0] = uv.u0, out[3][1] = uv.v1;
}

// The circle's strip, without set-up.
void CircleStrip(EmRenderView* view, const EmVector4& centre, const EmVector4& a,
                 const EmVector4& b, uint32_t color, int32_t n) {
    auto* v = Reserve<EmColorVertex>(view, static_cast<uint32_t>(n) + 1);
    if (v == nullptr) return;
    // From the last slot back to slot 1; slot 0 repeats slot n so the strip closes.
    const float step = kTwoPi / static_cast<float>(n);
    // The angle grows while the slot falls. With n = 4, slots 4, 3, 2 and 1 get 0, 90, 180 and 270
    // degrees, where 0 degrees is centre + a and 90 is centre + b. Vectors a and b carry the
    // radius, so unequal lengths give an ellipse.
    float t = 0.0f;
    for (int32_t k = n; k >= 1; --k) {
        const float c = EmCos(t), s = EmSin(t);
        v[k] = ColorVertex(Add(centre, Add(Scale(a, c), Scale(b, s))), color);
        t += step;
    }
    // Copying the vertex instead of computing it at a full turn closes the loop exactly, whatever
    // rounding the repeated additions to t have gathered.
    v[0] = v[n];
    Draw(view, kLineStrip, static_cast<uint32_t>(n), v, sizeof(EmColorVertex));
}

// The lower bound keeps CircleStrip from dividing by zero. Callers draw nothing for a count out of
// range, unlike EmDrawGrid, which clamps its counts.
bool CircleCountOk(int32_t n) {
    return n >= 1 && n <= kEmCircleMaxSegments;
}

// The coloured rectangle as a fan, without set-up.
void FanColor(EmRenderView* view, const float corners[4][2], const uint32_t colors[4], float z) {
    auto* v = Reserve<EmColorVertex>(view, 4);
    if (v == nullptr) return;
    // The corners run around the rectangle, so the fan's two triangles are 0-1-2 and 0-2-3. Any
    // other order would fold the shape over itself.
    for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], z, colors[k]};
    Draw(view, kTriangleFan, 2, v, sizeof(EmColorVertex));
}

void FanColorTex(EmRenderView* view, const float corners[4][2], const EmUvRect& uv,
                 const uint32_t colors[4], float z) {
    auto* v = Reserve<EmColorTexVertex>(view, 4);
    if (v == nullptr) return;
    float uvs[4][2];
    UvCorners(uv, uvs);
    for (int k = 0; k < 4; ++k)
        v[k] = {corners[k][0], corners[k][1], z, colors[k], uvs[k][0], uvs[k][1]};
    Draw(view, kTriangleFan, 2, v, sizeof(EmColorTexVertex));
}

void FanTex(EmRenderView* view, const float corners[4][2], const EmUvRect& uv, float z) {
    auto* v = Reserve<EmTexVertex>(view, 4);
    if (v == nullptr) return;
    float uvs[4][2];
    UvCorners(uv, uvs);
    for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], z, uvs[k][0], uvs[k][1]};
    Draw(view, kTriangleFan, 2, v, sizeof(EmTexVertex));
}

}  // namespace

// Uploads the matrices for one shape without changing the view's stored world. With combine 0 the
// start is the identity, so matrix alone places the shape; otherwise it is multiplied with the
// current world. A null matrix leaves the starting matrix as it is.
void EmDrawSetWorld(EmRenderView* view, int32_t combine, const EmMatrix* matrix) {
    if (view == nullptr) return;
    EmShaderGlobals* globals = view->GetShaderGlobals();
    const EmMatrix saved = globals->world;
    EmMatrix world;
    if (combine != 0) {
        world = saved;
    } else {
        world.SetIdentity();
    }
    if (matrix != nullptr) EmMatrixMultiply(world, *matrix, world);
    globals->SetWorld(world);
    // The upload has to sit between the two SetWorld calls, while the shape's world is in place.
    // The second call then puts back the world the caller had, so a debug shape does not move what
    // later code computes from globals.
    globals->UploadWVP();
    globals->SetWorld(saved);
}

// ---- 3D shapes ----

void EmDrawAxes(EmRenderView* view, const EmMatrix* matrix, float length) {
    if (view == nullptr) return;
    Prepare3D(view, matrix);
    auto* v = Reserve<EmColorVertex>(view, 6);
    if (v == nullptr) return;
    // One colour per axis, in ARGB order: x red, y green, z blue.
    v[0] = {0, 0, 0, 0xFFFF0000u};
    v[1] = {length, 0, 0, 0xFFFF0000u};
    v[2] = {0, 0, 0, 0xFF00FF00u};
    v[3] = {0, length, 0, 0xFF00FF00u};
    v[4] = {0, 0, 0, 0xFF0000FFu};
    v[5] = {0, 0, length, 0xFF0000FFu};
    Draw(view, kLineList, 3, v, sizeof(EmColorVertex));
}

void EmDrawGridXZ(EmRenderView* view, const EmMatrix* matrix, int32_t n, float spacing,
                  uint32_t color, uint32_t centreColor) {
    // The vertex count must stay within the 16-bit range of the draw.
    if (view == nullptr || n < 1 || 8 * static_cast<int64_t>(n) >= 65536) return;
    Prepare3D(view, matrix);
    // The loop below runs 2n + 1 times and adds two lines each time, one along z and one along x.
    // With n = 2 that is 5 rounds, 10 lines and 20 vertices. The largest n let through, 8191,
    // needs 65532 vertices.
    const uint32_t lines = 4 * static_cast<uint32_t>(n) + 2;
    auto* v = Reserve<EmColorVertex>(view, 2 * lines);
    if (v == nullptr) return;
    const float extent = static_cast<float>(n) * spacing;
    uint32_t k = 0;
    for (int32_t i = -n; i <= n; ++i) {
        const float at = static_cast<float>(i) * spacing;
        // At i = 0 both lines pass through the origin, so the centre colour marks the two middle
        // lines.
        const uint32_t c = i == 0 ? centreColor : color;
        v[k++] = {at, 0, -extent, c};
        v[k++] = {at, 0, extent, c};
        v[k++] = {-extent, 0, at, c};
        v[k++] = {extent, 0, at, c};
    }
    Draw(view, kLineList, lines, v, sizeof(EmColorVertex));
}

void EmDrawGrid(EmRenderView* view, const EmVector4& axisU, const EmVector4& axisV,
                const EmVector4& centre, int32_t nu, int32_t nv, uint32_t color) {
    if (view == nullptr) return;
    // nu and nv count cells, not lines. The minimum of 1 also keeps the divisions below from
    // dividing by zero.
    nu = nu < 1 ? 1 : nu > kEmGridMaxLines ? kEmGridMaxLines : nu;
    nv = nv < 1 ? 1 : nv > kEmGridMaxLines ? kEmGridMaxLines : nv;
    Prepare3D(view, nullptr);
    const uint32_t lines = static_cast<uint32_t>(nu + nv + 2);
    auto* v = Reserve<EmColorVertex>(view, 2 * lines);
    if (v == nullptr) return;
    uint32_t k = 0;
    // The inclusive bound gives nu + 1 lines, hence the + 2 in the total. The factor runs from -1
    // to 1: with nu = 4 it is -1, -0.5, 0, 0.5, 1. The axes are therefore half extents, and the
    // grid spans centre - axisU to centre + axisU.
    for (int32_t i = 0; i <= nu; ++i) {
        const EmVector4 at =
            Add(centre, Scale(axisU, 2.0f * static_cast<float>(i) / static_cast<float>(nu) - 1.0f));
        v[k++] = ColorVertex(Sub(at, axisV), color);
        v[k++] = ColorVertex(Add(at, axisV), color);
    }
    for (int32_t j = 0; j <= nv; ++j) {
        const EmVector4 at =
            Add(centre, Scale(axisV, 2.0f * static_cast<float>(j) / static_cast<float>(nv) - 1.0f));
        v[k++] = ColorVertex(Sub(at, axisU), color);
        v[k++] = ColorVertex(Add(at, axisU), color);
    }
    Draw(view, kLineList, lines, v, sizeof(EmColorVertex));
}

void EmDrawBox(EmRenderView* view, const EmVector4& centre, float width, float height, float depth,
               uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    auto* v = Reserve<EmColorVertex>(view, 24);
    if (v == nullptr) return;
    // The corner table holds -1 and 1, so full sizes are halved first: a width of 4 reaches 2 to
    // each side of the centre.
    const float hx = width * 0.5f, hy = height * 0.5f, hz = depth * 0.5f;
    EmVector4 corner[8];
    for (int k = 0; k < 8; ++k)
        corner[k] = {centre.x + kCubeCorners[k][0] * hx, centre.y + kCubeCorners[k][1] * hy,
                     centre.z + kCubeCorners[k][2] * hz, 0.0f};
    for (int k = 0; k < 24; ++k) v[k] = ColorVertex(corner[kCubeIndices[k]], color);
    Draw(view, kLineList, 12, v, sizeof(EmColorVertex));
}

// The cube reaches from -1 to 1 on each axis, so its side is 2 before the matrix applies, and a
// scale in the matrix acts as a half size.
void EmDrawCube(EmRenderView* view, const EmMatrix* matrix, uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, matrix);
    EmColorVertex corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] = {kCubeCorners[k][0], kCubeCorners[k][1], kCubeCorners[k][2], color};
    DrawIndexedLines(view, corners, 8, kCubeIndices, 12);
}

void EmDrawBoxExtents(EmRenderView* view, const EmVector4& centre, const EmVector4& halfSize,
                      uint32_t color) {
    EmMatrix m;
    m.SetIdentity();
    // Half sizes go on the diagonal because the cube already reaches 1 to each side: x = 1 becomes
    // centre.x + halfSize.x. The translation sits in row 3. A null view is caught in EmDrawCube.
    m.m[0][0] = halfSize.x;
    m.m[1][1] = halfSize.y;
    m.m[2][2] = halfSize.z;
    m.m[3][0] = centre.x;
    m.m[3][1] = centre.y;
    m.m[3][2] = centre.z;
    EmDrawCube(view, &m, color);
}

void EmDrawLine(EmRenderView* view, const EmVector4& p0, const EmVector4& p1, uint32_t color0,
                uint32_t color1) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    auto* v = Reserve<EmColorVertex>(view, 2);
    if (v == nullptr) return;
    v[0] = ColorVertex(p0, color0);
    v[1] = ColorVertex(p1, color1);
    Draw(view, kLineList, 1, v, sizeof(EmColorVertex));
}

void EmDrawCircle(EmRenderView* view, const EmVector4& centre, const EmVector4& axisA,
                  const EmVector4& axisB, uint32_t color, int32_t n) {
    if (view == nullptr || !CircleCountOk(n)) return;
    Prepare3D(view, nullptr);
    CircleStrip(view, centre, axisA, axisB, color, n);
}

void EmDrawSphere(EmRenderView* view, const EmVector4& centre, float radius, uint32_t color,
                  int32_t n) {
    if (view == nullptr || !CircleCountOk(n)) return;
    Prepare3D(view, nullptr);
    // Three great circles stand for the sphere, in the yz, zx and xy planes. One set-up serves all
    // three, which is why CircleStrip does none itself.
    const EmVector4 x{radius, 0, 0, 0}, y{0, radius, 0, 0}, z{0, 0, radius, 0};
    CircleStrip(view, centre, y, z, color, n);
    CircleStrip(view, centre, z, x, color, n);
    CircleStrip(view, centre, x, y, color, n);
}

void EmDrawTriangle(EmRenderView* view, const EmVector4& a, const EmVector4& b, const EmVector4& c,
                    uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    auto* v = Reserve<EmColorVertex>(view, 4);
    if (v == nullptr) return;
    v[0] = ColorVertex(a, color);
    v[1] = ColorVertex(b, color);
    v[2] = ColorVertex(c, color);
    // The strip needs the first corner again to draw the third edge; the triangle is an outline,
    // not filled.
    v[3] = v[0];
    Draw(view, kLineStrip, 3, v, sizeof(EmColorVertex));
}

void EmDrawCylinder(EmRenderView* view, const EmVector4& base, const EmVector4& axis, float r0,
                    float r1, uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    // Two unit vectors across the axis span the circles' planes.
    const EmVector4 n = Normalised(axis);
    // Across gives a vector at right angles to n but not of unit length; without normalising it,
    // the radii would depend on the direction of the axis. The axis keeps its own length for top,
    // so that length is the height.
    const EmVector4 u = Normalised(Across(n));
    const EmVector4 w = Normalised(Cross(n, u));
    const EmVector4 top = Add(base, axis);
    // A radius of 0 makes this end a point and its circle is skipped. The side lines still run to
    // that point, which gives a cone.
    if (r0 != 0.0f) CircleStrip(view, base, Scale(u, r0), Scale(w, r0), color, kEmCylinderSegments);
    if (r1 != 0.0f) CircleStrip(view, top, Scale(u, r1), Scale(w, r1), color, kEmCylinderSegments);
    auto* v = Reserve<EmColorVertex>(view, 2 * kEmCylinderSegments);
    if (v == nullptr) return;
    for (int32_t k = 0; k < kEmCylinderSegments; ++k) {
        // Same u, w and segment count as the circles, so each side line ends on a vertex of both
        // rings, but for rounding.
        const float t = static_cast<float>(k) * (kTwoPi / kEmCylinderSegments);
        const EmVector4 dir = Add(Scale(u, EmCos(t)), Scale(w, EmSin(t)));
        v[2 * k] = ColorVertex(Add(base, Scale(dir, r0)), color);
        v[2 * k + 1] = ColorVertex(Add(top, Scale(dir, r1)), color);
    }
    Draw(view, kLineList, kEmCylinderSegments, v, sizeof(EmColorVertex));
}

void EmDrawCylinderAlong(EmRenderView* view, const EmMatrix& matrix, float r0, float r1,
                         uint32_t color) {
    // Row 3 gives the base and row 1, the matrix's y axis, the direction. Row 1 is not normalised,
    // so a y scale of 3 makes the cylinder 3 high; the radii are taken as given and do not follow
    // the matrix's scale.
    const EmVector4 base{matrix.m[3][0], matrix.m[3][1], matrix.m[3][2], 0.0f};
    const EmVector4 axis{matrix.m[1][0], matrix.m[1][1], matrix.m[1][2], 0.0f};
    EmDrawCylinder(view, base, axis, r0, r1, color);
}

void EmDrawPyramid(EmRenderView* view, const EmVector4& origin, const EmVector4& direction,
                   float size, uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    const EmVector4 d = Normalised(direction);
    const EmVector4 p = Across(d);  // not normalised
    // d is a unit vector at right angles to p, so q is as long as p and the base is a square
    // around origin. The apex uses the full direction, so its length is the height, whatever size
    // is.
    const EmVector4 q = Cross(d, p);
    const EmColorVertex v[5] = {ColorVertex(Add(origin, direction), color),
                                ColorVertex(Add(origin, Scale(p, size)), color),
                                ColorVertex(Add(origin, Scale(q, size)), color),
                                ColorVertex(Sub(origin, Scale(p, size)), color),
                                ColorVertex(Sub(origin, Scale(q, size)), color)};
    DrawIndexedLines(view, v, 5, kPyramidIndices, 8);
}

namespace {
void BoneLines(EmRenderView* view, const EmVector4& from, const EmVector4& to, uint32_t color) {
    // The ring sits a fifth of the way from the start, and its corners lie a tenth of the bone's
    // length off the line. From (0, 0, 0) to (0, 10, 0) it is centred near (0, 2, 0) with corners
    // 1 away, so the blunt end shows where the bone starts.
    const EmVector4 h = Add(Scale(from, 0.8f), Scale(to, 0.19999999f));
    const EmVector4 along = Sub(to, from);
    const float c = 0.1f * Length(along);
    const EmVector4 n = Normalised(along);
    const EmVector4 u = Normalised(Across(n));
    const EmVector4 w = Normalised(Cross(n, u));
    // The ring goes +u, +w, -u, -w; swapping two of them would turn its sides into diagonals.
    const EmColorVertex v[6] = {ColorVertex(from, color),
                                ColorVertex(to, color),
                                ColorVertex(Add(h, Scale(u, c)), color),
                                ColorVertex(Add(h, Scale(w, c)), color),
                                ColorVertex(Sub(h, Scale(u, c)), color),
                                ColorVertex(Sub(h, Scale(w, c)), color)};
    DrawIndexedLines(view, v, 6, kBoneIndices, 12);
}
}  // namespace

void EmDrawBone(EmRenderView* view, const EmVector4& from, const EmVector4& to, uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    BoneLines(view, from, to, color);
}

void EmDrawBoneAlong(EmRenderView* view, const EmMatrix& matrix, float length, uint32_t color) {
    if (view == nullptr) return;
    // Here the matrix goes into the upload and the bone is built in local space along y, so scale
    // and rotation act on the whole shape, its thickness included.
    Prepare3D(view, &matrix);
    BoneLines(view, EmVector4{0, 0, 0, 0}, EmVector4{0, length, 0, 0}, color);
}

void EmDrawDirection(EmRenderView* view, const EmVector4& origin, const EmVector4& direction,
                     int32_t normalise, uint32_t color) {
    if (view == nullptr) return;
    Prepare3D(view, nullptr);
    // The unit vector is needed even when the full length is drawn, because the barb is measured
    // along it.
    const EmVector4 m = Normalised(direction);
    const EmVector4 d = normalise != 0 ? m : direction;
    const EmVector4 p = Normalised(Across(m));
    const EmVector4 tip = Add(origin, d);
    auto* v = Reserve<EmColorVertex>(view, 3);
    if (v == nullptr) return;
    v[0] = ColorVertex(origin, color);
    v[1] = ColorVertex(tip, color);
    // The barb has a fixed size, whatever the arrow's length. For direction (0, 4, 0) from the
    // origin, not normalised, the tip is (0, 4, 0) and the barb ends at (0, 3.75, -0.1625). The
    // strip draws the shaft, then this one barb.
    v[2] = ColorVertex(Add(Sub(tip, Scale(m, 0.25f)), Scale(p, 0.1625f)), color);
    Draw(view, kLineStrip, 2, v, sizeof(EmColorVertex));
}

// ---- screen shapes ----

void EmDrawScreenLine(EmRenderView* view, const EmPoint2& p0, const EmPoint2& p1, uint32_t color0,
                      uint32_t color1, float z) {
    if (view == nullptr) return;
    PrepareScreen(view, kColorProgram, kColorFormat);
    auto* v = Reserve<EmColorVertex>(view, 2);
    if (v == nullptr) return;
    // Lines are not moved by half a pixel.
    v[0] = {p0.x, p0.y, z, color0};
    v[1] = {p1.x, p1.y, z, color1};
    Draw(view, kLineList, 1, v, sizeof(EmColorVertex));
}

void EmDrawScreenFrame(EmRenderView* view, const EmRect& rect,
                       const uint32_t colors[kEmCornerCount], float z) {
    if (view == nullptr || colors == nullptr) return;
    PrepareScreen(view, kColorProgram, kColorFormat);
    auto* v = Reserve<EmColorVertex>(view, 5);
    if (v == nullptr) return;
    float corners[4][2];
    Corners(rect, corners);
    for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], z, colors[k]};
    // Four sides need five strip vertices; the last repeats the first, colour included, so the
    // left side blends back to the first corner's colour.
    v[4] = v[0];
    Draw(view, kLineStrip, 4, v, sizeof(EmColorVertex));
}

void EmDrawScreenFrameColor(EmRenderView* view, const EmRect& rect, uint32_t color, float z) {
    // A local array is enough, as the colours are copied into the vertices before the call
    // returns.
    const uint32_t colors[4] = {color, color, color, color};
    EmDrawScreenFrame(view, rect, colors, z);
}

void EmFillScreenRect(EmRenderView* view, const EmRect& rect, const uint32_t colors[kEmCornerCount],
                      float z) {
    if (view == nullptr || colors == nullptr) return;
    // The colour program takes no texture coordinates, so this fill needs no UV rectangle, unlike
    // the two textured rectangles that follow.
    PrepareScreen(view, kColorProgram, kColorFormat);
    float corners[4][2];
    Corners(rect, corners);
    FanColor(view, corners, colors, z);
}

void EmDrawScreenTexRect(EmRenderView* view, const EmRect& rect, const EmUvRect& uv, float z) {
    if (view == nullptr) return;
    PrepareScreen(view, kDecalProgram, kTexFormat);
    float corners[4][2];
    Corners(rect, corners);
    FanTex(view, corners, uv, z);
}

void EmDrawScreenRect(EmRenderView* view, const EmRect& rect, const EmUvRect& uv,
                      const uint32_t colors[kEmCornerCount], float z) {
    if (view == nullptr || colors == nullptr) return;
    PrepareScreen(view, kDecalColorProgram, kColorTexFormat);
    float corners[4][2];
    Corners(rect, corners);
    FanColorTex(view, corners, uv, colors, z);
}

void EmDrawFullScreenRect(EmRenderView* view, const EmUvRect& uv,
                          const uint32_t colors[kEmCornerCount], float z) {
    // The view is tested here because ScreenSize reads through it before the inner call makes its
    // own test; null colours are left to that inner call.
    if (view == nullptr) return;
    float w = 0.0f, h = 0.0f;
    ScreenSize(view, &w, &h);
    EmDrawScreenRect(view, EmRect{0.0f, 0.0f, w, h}, uv, colors, z);
}

void EmDrawFullScreenTexRect(EmRenderView* view, const EmUvRect& uv, float z) {
    if (view == nullptr) return;
    float w = 0.0f, h = 0.0f;
    ScreenSize(view, &w, &h);
    EmDrawScreenTexRect(view, EmRect{0.0f, 0.0f, w, h}, uv, z);
}

void EmFillScreenGradient(EmRenderView* view, const uint32_t colors[kEmCornerCount], float z) {
    if (view == nullptr) return;
    float w = 0.0f, h = 0.0f;
    ScreenSize(view, &w, &h);
    EmFillScreenRect(view, EmRect{0.0f, 0.0f, w, h}, colors, z);
}

void EmFillScreen(EmRenderView* view, uint32_t color, float z) {
    const uint32_t colors[4] = {color, color, color, color};
    // The view is not touched here, so the null test in EmFillScreenGradient is enough.
    EmFillScreenGradient(view, colors, z);
}

}  // namespace Prelk::Eva
