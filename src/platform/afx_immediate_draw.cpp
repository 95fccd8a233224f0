// Built-in shader sets, shader constants and debug primitives.
#include "platform/afx_immediate_draw.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "platform/afx_command_buffer.h"
#include "platform/afx_gpu_resource.h"
#include "platform/shader_preludes.h"

namespace Prelk::Afx {

namespace {

// Builds a fixed table of shader sets and records their constants and simple shapes into command
// buffers. Programs joins the GLSL bodies to their preludes, ShaderLibrary creates shaders from
// them, and BindShaderSet records one set into the draw buffer. Shapes reserve vertices inside the
// debug buffer, fill them and draw from there. The library and both buffers are file-wide pointers
// that must be set first; without a buffer nothing is recorded. Shapes bind no shader set, so the
// caller must have bound one whose layout fits their vertices.
constexpr uint32_t kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4,
                   kTriangleFan = 6;

// Layout per set: 0 PC, 1 PT, 2 PCT, 3 PN, 4 PT, 5 PT, 6 PCT, 7 PCT.
enum Layout { kPC, kPT, kPCT, kPN };
constexpr Layout kSetLayouts[kShaderSetCount] = {kPC, kPT, kPCT, kPN, kPT, kPT, kPCT, kPCT};

// usage: 0 position, 3 normal, 7 colour, 8 texcoord; type: 1 float2, 2 float3, 4 colour.
constexpr VertexElement kPCElements[] = {{0, 0, 0, 2, 0}, {7, 0, 0, 4, 12}};
constexpr VertexElement kPTElements[] = {{0, 0, 0, 2, 0}, {8, 0, 0, 1, 12}};
// The last number is a byte offset: the colour follows three floats at 12, the texture coordinate
// follows the packed colour at 16. It must agree with the vertex structs, whose sizeof is the
// stride when drawing.
constexpr VertexElement kPCTElements[] = {{0, 0, 0, 2, 0}, {7, 0, 0, 4, 12}, {8, 0, 0, 1, 16}};
constexpr VertexElement kPNElements[] = {{0, 0, 0, 2, 0}, {3, 0, 0, 2, 12}};

// The sets' programs: GLSL bodies over the shared preludes; the first line of each names its set,
// its inputs and its constants.
constexpr const char* kVertexBodies[kShaderSetCount] = {
    "// set0 in POSITION COLOR; const matWVP c0-c3\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vD0 = iColor0; }\n",
    "// set1 in POSITION TEXCOORD0; const matWVP c0-c3\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vT0 = iTexCoord0; }\n",
    "// set2 in POSITION COLOR TEXCOORD0; const matWVP c0-c3\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vD0 = iColor0; vT0 = iTexCoord0; }\n",
    "// set3 in POSITION NORMAL; const mtx_wvp c0-c3 mtx_w c4-c7 lgt_dirction c8\n"
    "void vs_main() {\n"
    "    oPos = Transform4(iPosition, 0);\n"
    "    vec3 n = normalize(vec3(dot(iNormal, c[4].xyz), dot(iNormal, c[5].xyz),\n"
    "                            dot(iNormal, c[6].xyz)) + vec3(0.0, 1e-6, 0.0));\n"
    "    vD0 = vec4(clamp(dot(n, -c[8].xyz), 0.0, 1.0));\n"
    "}\n",
    "// set4 in POSITION TEXCOORD0; const mat_2d c0-c3\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vT0 = iTexCoord0; }\n",
    "// set5 in POSITION TEXCOORD0; const mat_2d c0-c3 cube_face c9\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vT0 = iTexCoord0; vT1 = c[9]; }\n",
    "// set6 in POSITION COLOR TEXCOORD0; const mat_2d c0-c3\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vD0 = iColor0; vT0 = iTexCoord0; }\n",
    "// set7 in POSITION COLOR TEXCOORD0; const matWVP c0-c3\n"
    "void vs_main() { oPos = Transform4(iPosition, 0); vD0 = iColor0; vT0 = iTexCoord0; }\n",
};
// These registers are numbered apart from the vertex ones, and the SetPS functions write them by
// number. In set 6, y = 0.0625 with u and v at 0.5 comes out black. In set 7 a gamma of zero or
// less counts as 1.
constexpr const char* kPixelBodies[kShaderSetCount] = {
    "// set0 colour\nvoid ps_main() { oC0 = vD0; }\n",
    "// set1 texture; sampler Sampler0 s0\nvoid ps_main() { oC0 = texture(s0, vT0.xy); }\n",
    "// set2 texture x colour; sampler Sampler0 s0\n"
    "void ps_main() { oC0 = texture(s0, vT0.xy) * vD0; }\n",
    "// set3 lit; const mat_diffuse c1 mat_ambient c2 lit_diffuse c3 lit_ambient c4\n"
    "void ps_main() { oC0 = c[1] * c[3] * vD0.x + c[2] * c[4]; }\n",
    "// set4 masked; sampler sampler_tex s0; const mask_color c5\n"
    "void ps_main() { oC0 = texture(s0, vT0.xy) * c[5]; }\n",
    // The cube face is shown through its unfolded picture: the sets sample in two dimensions.
    "// set5 cube face masked; sampler sampler_tex s0 (cube); const mask_color c5\n"
    "void ps_main() { oC0 = texture(s0, vT0.xy) * c[5]; }\n",
    "// set6 yuv x colour; sampler sampler_y s0 sampler_u s1 sampler_v s2\n"
    "void ps_main() {\n"
    "    float y = texture(s0, vT0.xy).x - 0.0625;\n"
    "    float u = texture(s1, vT0.xy).x - 0.5;\n"
    "    float v = texture(s2, vT0.xy).x - 0.5;\n"
    "    vec3 rgb = vec3(1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v,\n"
    "                    1.164 * y + 2.017 * u);\n"
    "    oC0 = vec4(clamp(rgb, 0.0, 1.0), 1.0) * vD0;\n"
    "}\n",
    "// set7 texture ^ gamma; sampler Sampler0 s0; const Gamma c0\n"
    "void ps_main() {\n"
    "    vec4 t = texture(s0, vT0.xy);\n"
    "    float g = c[0].x > 0.0 ? c[0].x : 1.0;\n"
    "    oC0 = vec4(pow(max(t.xyz, vec3(0.0)), vec3(g)), t.w);\n"
    "}\n",
};

// The whole program texts, made once.
const std::array<std::string, kShaderSetCount>& Programs(bool pixel) {
    static const auto make = [](const char* const* bodies, const char* prelude) {
        std::array<std::string, kShaderSetCount> texts;
        for (uint32_t i = 0; i < kShaderSetCount; ++i) {
            const std::string body = bodies[i];
            // In "// set0 colour" the next space after index 3 is at 7, so four characters from
            // index 3 give set0. The first line of a body must keep this form, with a space after
            // the name and a line break at its end.
            const std::string name = body.substr(3, body.find(' ', 3) - 3);
            texts[i] = WithShaderPrelude(name.c_str(), prelude, body.substr(body.find('\n') + 1));
            // The set's own first line stays the program's name line.
            texts[i] = body.substr(0, body.find('\n') + 1) + texts[i].substr(texts[i].find('\n') + 1);
        }
        return texts;
    };
    // Both tables are built on the first call, whichever is asked for, and last until the program
    // ends, so the c_str pointers handed out below stay valid.
    static const std::array<std::string, kShaderSetCount> vertex =
        make(kVertexBodies, kShaderVertexPrelude);
    static const std::array<std::string, kShaderSetCount> pixelTexts =
        make(kPixelBodies, kShaderPixelPrelude);
    return pixel ? pixelTexts : vertex;
}

ShaderLibrary* g_library = nullptr;
CommandBuffer* g_drawBuffer = nullptr;
CommandBuffer* g_debugBuffer = nullptr;
// Starts as the matrix SetScreenSize makes for 1 by 1, so until a real size is set, x and y from 0
// to 1 span the whole screen.
float g_screen[16] = {2.0f, 0, 0, -1.0f, 0, -2.0f, 0, 1.0f, 0, 0, 1.0f, 0, 0, 0, 0, 1.0f};

// count is in registers of four floats, so a 16-float matrix is 4. Without a draw buffer the
// values are dropped, not kept for later.
void VertexConstants(uint32_t start, const float* v, uint32_t count) {
    if (g_drawBuffer) g_drawBuffer->SetVertexShaderConstantF(start, v, count);
}
void PixelConstants(uint32_t start, const float* v, uint32_t count) {
    if (g_drawBuffer) g_drawBuffer->SetPixelShaderConstantF(start, v, count);
}

// Takes the vertex array from the debug buffer's own storage. Null means no buffer or a failed
// allocation, and the shape is then left out.
template <typename V>
V* Reserve(uint32_t count) {
    if (!g_debugBuffer) return nullptr;
    return static_cast<V*>(g_debugBuffer->AllocInline(count * sizeof(V), 16));
}

// primitives counts points, lines or triangles, not vertices: a strip of 5 vertices has 4 lines.
// The buffer is not tested, because a non-null array comes from Reserve, which needs one.
template <typename V>
void Draw(uint32_t type, uint32_t primitives, const V* vertices) {
    if (vertices) g_debugBuffer->DrawPrimitiveUP(type, primitives, vertices, sizeof(V));
}

template <typename V>
void DrawIndexed(uint32_t type, uint32_t primitives, const V* vertices, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount) {
    if (!vertices || !g_debugBuffer) return;
    auto* idx = static_cast<uint16_t*>(g_debugBuffer->AllocInline(indexCount * 2, 16));
    if (!idx) return;
    // The copy lets callers pass arrays that end with their own call, such as idx in
    // DebugFillCube.
    std::memcpy(idx, indices, indexCount * 2);
    g_debugBuffer->DrawIndexedPrimitiveUP(type, primitives, vertices, sizeof(V), vertexCount, idx);
}

VertexPC PC(const Vec3& p, uint32_t c) {
    return {p.x, p.y, p.z, c};
}
Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Scale(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector comes back unchanged instead of being divided by its zero length, which would fill
// it with NaN.
Vec3 Normalise(const Vec3& a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? Scale(a, 1.0f / l) : a;
}

// Colours arrive row by row, (x0, y0), (x1, y0), (x0, y1), (x1, y1), but a fan goes round the
// edge, so entries 3 and 2 change places.
void Fan(const RectF& r, const uint32_t colors[4], float z) {
    VertexPC* v = Reserve<VertexPC>(4);
    if (!v) return;
    v[0] = {r.x0, r.y0, z, colors[0]};
    v[1] = {r.x1, r.y0, z, colors[1]};
    v[2] = {r.x1, r.y1, z, colors[3]};
    v[3] = {r.x0, r.y1, z, colors[2]};
    Draw(kTriangleFan, 2, v);
}

void TexturedFan(const RectF& r, const RectF& uv, const uint32_t colors[4], float z) {
    VertexPCT* v = Reserve<VertexPCT>(4);
    if (!v) return;
    // The half-pixel offset puts texel centres on pixel centres.
    const float x0 = r.x0 - 0.5f, y0 = r.y0 - 0.5f, x1 = r.x1 - 0.5f, y1 = r.y1 - 0.5f;
    // Only positions are shifted: a rect from 0 to 10 is drawn from -0.5 to 9.5, while uv stays as
    // given.
    v[0] = {x0, y0, z, colors[0], uv.x0, uv.y0};
    v[1] = {x1, y0, z, colors[1], uv.x1, uv.y0};
    v[2] = {x1, y1, z, colors[3], uv.x1, uv.y1};
    v[3] = {x0, y1, z, colors[2], uv.x0, uv.y1};
    Draw(kTriangleFan, 2, v);
}

}  // namespace

const char* ShaderSetVertexProgram(uint32_t i) {
    return i < kShaderSetCount ? Programs(false)[i].c_str() : nullptr;
}
const char* ShaderSetPixelProgram(uint32_t i) {
    return i < kShaderSetCount ? Programs(true)[i].c_str() : nullptr;
}

ShaderLibrary::ShaderLibrary() {
    // Keeps the first nonzero result and lets the loop go on, so one failed creation does not stop
    // the rest.
    auto keep = [this](int r) {
        if (r != 0 && createResult_ == 0) createResult_ = r;
    };
    for (uint32_t i = 0; i < kShaderSetCount; ++i) {
        keep(CreateVertexShader(ShaderSetVertexProgram(i), std::strlen(ShaderSetVertexProgram(i)) + 1,
                                &vertexShaders_[i]));
        keep(CreatePixelShader(ShaderSetPixelProgram(i), std::strlen(ShaderSetPixelProgram(i)) + 1,
                               &pixelShaders_[i]));
        // Each set gets its own declaration even where layouts repeat, so the destructor can
        // release each entry once. The count must equal the length of the element array.
        switch (kSetLayouts[i]) {
            case kPC:
                keep(CreateVertexDeclaration(kPCElements, 2, &declarations_[i]));
                break;
            case kPT:
                keep(CreateVertexDeclaration(kPTElements, 2, &declarations_[i]));
                break;
            case kPCT:
                keep(CreateVertexDeclaration(kPCTElements, 3, &declarations_[i]));
                break;
            case kPN:
                keep(CreateVertexDeclaration(kPNElements, 2, &declarations_[i]));
                break;
        }
    }
}

ShaderLibrary::~ShaderLibrary() {
    for (uint32_t i = 0; i < kShaderSetCount; ++i) {
        if (declarations_[i]) declarations_[i]->Release();
        if (vertexShaders_[i]) vertexShaders_[i]->Release();
        if (pixelShaders_[i]) pixelShaders_[i]->Release();
    }
}

Resource* ShaderLibrary::GetVertexDeclaration(uint32_t i) {
    return i < kShaderSetCount ? declarations_[i] : nullptr;
}
Resource* ShaderLibrary::GetVertexShader(uint32_t i) {
    return i < kShaderSetCount ? vertexShaders_[i] : nullptr;
}
Resource* ShaderLibrary::GetPixelShader(uint32_t i) {
    return i < kShaderSetCount ? pixelShaders_[i] : nullptr;
}

// Hands the library over: it must come from new, as DestroyShaderLibrary deletes it. A library set
// before is not deleted here.
void SetShaderLibrary(ShaderLibrary* library) {
    g_library = library;
}
ShaderLibrary* GetShaderLibrary() {
    return g_library;
}
void DestroyShaderLibrary() {
    delete g_library;
    g_library = nullptr;
}

// Shader sets and constants go to this buffer, shapes to the debug one. For a shape to follow a
// BindShaderSet in one stream, give both setters the same buffer.
void SetDrawCommandBuffer(CommandBuffer* buffer) {
    g_drawBuffer = buffer;
}
void SetDebugCommandBuffer(CommandBuffer* buffer) {
    g_debugBuffer = buffer;
}

void BindShaderSet(uint32_t i) {
    if (!g_drawBuffer || !g_library) return;
    // The writers skip null resources, so a set outside the library records nothing.
    g_drawBuffer->SetVertexDeclaration(g_library->GetVertexDeclaration(i));
    g_drawBuffer->SetVertexShader(g_library->GetVertexShader(i));
    g_drawBuffer->SetPixelShader(g_library->GetPixelShader(i));
}

void SetScreenSize(int32_t width, int32_t height) {
    // A zero size is taken as 1 to keep the divisions below finite.
    const float w = width == 0 ? 1.0f : static_cast<float>(width);
    const float h = height == 0 ? 1.0f : static_cast<float>(height);
    // Maps pixels to clip space with y pointing down: at 1280 by 720, x = 640 gives 2 / 1280 * 640
    // - 1 = 0, and y = 720 gives -2 + 1 = -1, the bottom edge.
    const float m[16] = {2.0f / w, 0, 0,    -1.0f, 0, -2.0f / h, 0, 1.0f,
                         0,        0, 1.0f, 0,     0, 0,         0, 1.0f};
    std::memcpy(g_screen, m, sizeof m);
}

const float* GetScreenMatrix() {
    return g_screen;
}

// Passes the 16 floats as they lie. The screen matrix has its offsets at the row ends, but
// MatrixLookAt writes them in the last row, so a matrix built that way must be transposed to have
// the same layout.
void SetVSMatrix(const float* m) {
    VertexConstants(0, m, 4);
}
// Writes the same registers as SetVSMatrix, so the later call wins. SetScreenSize records nothing
// itself; call this again after it.
void SetVSScreenMatrix() {
    VertexConstants(0, g_screen, 4);
}
void SetVSWorldMatrix(const float* m) {
    VertexConstants(4, m, 4);
}
// Points the way the light travels: set 3 negates it, so (0, -1, 0) fully lights a normal of (0,
// 1, 0). It must have unit length, as the shader does not normalise it.
void SetVSLightDirection(const float* v) {
    VertexConstants(8, v, 1);
}
void SetVSCubeFace(int32_t face) {
    const float v[4] = {static_cast<float>(face), 0.0f, 0.0f, 0.0f};
    VertexConstants(9, v, 1);
}
void SetPSGamma(const float* v) {
    PixelConstants(0, v, 1);
}
void SetPSMaterialDiffuse(const float* v) {
    PixelConstants(1, v, 1);
}
void SetPSMaterialAmbient(const float* v) {
    PixelConstants(2, v, 1);
}
void SetPSLightDiffuse(const float* v) {
    PixelConstants(3, v, 1);
}
void SetPSLightAmbient(const float* v) {
    PixelConstants(4, v, 1);
}
void SetPSMaskColor(const float* v) {
    PixelConstants(5, v, 1);
}

// ---- debug primitives ----

void DebugDrawLine(const Vec3& p0, const Vec3& p1, uint32_t color0, uint32_t color1) {
    VertexPC* v = Reserve<VertexPC>(2);
    if (!v) return;
    v[0] = PC(p0, color0);
    v[1] = PC(p1, color1);
    Draw(kLineList, 1, v);
}

void DebugDrawLineColor(const Vec3& p0, const Vec3& p1, uint32_t color) {
    DebugDrawLine(p0, p1, color, color);
}

void DebugDrawLineXY(const Vec2& p0, const Vec2& p1, uint32_t color) {
    DebugDrawLine({p0.x, p0.y, 0.0f}, {p1.x, p1.y, 0.0f}, color, color);
}

void DebugDrawLine2D(const Vec2& p0, const Vec2& p1, uint32_t color0, uint32_t color1, float z) {
    DebugDrawLine({p0.x, p0.y, z}, {p1.x, p1.y, z}, color0, color1);
}

void DebugDrawTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, uint32_t color) {
    VertexPC* v = Reserve<VertexPC>(4);
    if (!v) return;
    v[0] = PC(p0, color);
    v[1] = PC(p1, color);
    v[2] = PC(p2, color);
    v[3] = PC(p0, color);
    Draw(kLineStrip, 3, v);
}

namespace {
// Corner k of a box: bit 0 +x, bit 1 +y, bit 2 +z.
Vec3 Corner(const Vec3& c, float hx, float hy, float hz, int k) {
    return {c.x + (k & 1 ? hx : -hx), c.y + (k & 2 ? hy : -hy), c.z + (k & 4 ? hz : -hz)};
}
// Index pairs, one per edge. The corners of a pair differ in a single bit, as 1 and 3 differ only
// in y. Four pairs go round the -z face, four round +z, and four join them.
constexpr uint16_t kCubeEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                     7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
}  // namespace

void DebugDrawBox(const Vec3& centre, float sx, float sy, float sz, uint32_t color) {
    VertexPC* v = Reserve<VertexPC>(24);
    if (!v) return;
    for (int e = 0; e < 24; ++e)
        v[e] = PC(Corner(centre, sx * 0.5f, sy * 0.5f, sz * 0.5f, kCubeEdges[e]), color);
    Draw(kLineList, 12, v);
}

void DebugDrawCube(const Vec3& centre, float edge, uint32_t color) {
    VertexPC* v = Reserve<VertexPC>(8);
    if (!v) return;
    const float h = edge * 0.5f;
    for (int k = 0; k < 8; ++k) v[k] = PC(Corner(centre, h, h, h, k), color);
    DrawIndexed(kLineList, 12, v, 8, kCubeEdges, 24);
}

void DebugFillCube(const Vec3& centre, float edge) {
    // Takes 24 vertices, not 8, because a corner has a different normal on each of its three
    // faces.
    VertexPN* v = Reserve<VertexPN>(24);
    if (!v) return;
    const float h = edge * 0.5f;
    // Per face: normal axis and sign; four corners in fan order.
    static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    // Row f must match row f of kFaces: corners 2, 6, 7 and 3 all have bit 1 set, hence +y.
    static constexpr float kNormals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    uint16_t idx[36];
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            const Vec3 p = Corner(centre, h, h, h, kFaces[f][k]);
            v[f * 4 + k] = {p.x, p.y, p.z, kNormals[f][0], kNormals[f][1], kNormals[f][2]};
        }
        const uint16_t b = static_cast<uint16_t>(f * 4);
        // Two triangles share a diagonal: the face at f = 2 starts at vertex 8 and gives 8, 9, 10
        // and 8, 10, 11.
        const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                 b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(idx + f * 6, tri, sizeof tri);
    }
    DrawIndexed(kTriangleList, 12, v, 24, idx, 36);
}

void DebugDrawGrid(int32_t count, float spacing, uint32_t color, uint32_t centreColor) {
    // Admits at most 8191, since 8192 * 8 is 65536, which holds the vertex total, 8 * count + 4,
    // to 65532. The product is taken in 64 bits so that a huge count cannot overflow it.
    if (count <= 0 || int64_t(count) * 8 > 65535) return;
    // Two directions, each with count lines on either side of the centre one: count 2 gives 10
    // lines and 20 vertices.
    const uint32_t lines = 2 * (2 * uint32_t(count) + 1);
    VertexPC* v = Reserve<VertexPC>(lines * 2);
    if (!v) return;
    const float extent = static_cast<float>(count) * spacing;
    uint32_t n = 0;
    for (int32_t k = -count; k <= count; ++k) {
        const float at = static_cast<float>(k) * spacing;
        const uint32_t c = k == 0 ? centreColor : color;
        v[n++] = {-extent, 0.0f, at, c};
        v[n++] = {extent, 0.0f, at, c};
        v[n++] = {at, 0.0f, -extent, c};
        v[n++] = {at, 0.0f, extent, c};
    }
    Draw(kLineList, lines, v);
}

void DebugDrawAxes(float length) {
    VertexPC* v = Reserve<VertexPC>(6);
    if (!v) return;
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    v[0] = {0, 0, 0, red};
    v[1] = {length, 0, 0, red};
    v[2] = {0, 0, 0, green};
    v[3] = {0, length, 0, green};
    v[4] = {0, 0, 0, blue};
    v[5] = {0, 0, length, blue};
    Draw(kLineList, 3, v);
}

void DebugDrawCircle(const Vec3& centre, const Vec3& a, const Vec3& b, uint32_t color) {
    // 32 segments need 33 points; the last is a full turn on and closes the ring. The radius lies
    // in a and b, which must be perpendicular and equally long for a true circle.
    VertexPC* v = Reserve<VertexPC>(33);
    if (!v) return;
    for (int k = 0; k <= 32; ++k) {
        const float t = static_cast<float>(k) * std::numbers::pi_v<float> / 16.0f;
        v[k] = PC(Add(centre, Add(Scale(a, std::cos(t)), Scale(b, std::sin(t)))), color);
    }
    Draw(kLineStrip, 32, v);
}

void DebugDrawSphere(const Vec3& centre, float radius, uint32_t color) {
    // One great circle in each coordinate plane. Each makes its own reservation, so a failed one
    // leaves out that ring alone.
    const Vec3 x{radius, 0, 0}, y{0, radius, 0}, z{0, 0, radius};
    DebugDrawCircle(centre, y, z, color);
    DebugDrawCircle(centre, z, x, color);
    DebugDrawCircle(centre, x, y, color);
}

void DebugDrawMarker(const Vec3& position, const Vec3& direction, float size, uint32_t color) {
    VertexPC* v = Reserve<VertexPC>(5);
    if (!v) return;
    const Vec3 d = Normalise(direction);
    // A helper parallel to d would make the cross product vanish, so a direction within about 26
    // degrees of the y axis uses x instead.
    const Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 s = Scale(Normalise(Cross(d, helper)), size);
    const Vec3 t = Scale(Normalise(Cross(d, s)), size);
    // The apex uses the direction at its full length, not d, so that length sets the marker's
    // height, while size is the distance from the position to each base corner.
    v[0] = PC(Add(position, direction), color);
    v[1] = PC(Add(position, s), color);
    v[2] = PC(Add(position, t), color);
    v[3] = PC(Add(position, Scale(s, -1.0f)), color);
    v[4] = PC(Add(position, Scale(t, -1.0f)), color);
    static constexpr uint16_t kIdx[16] = {0, 1, 0, 2, 0, 3, 0, 4, 1, 2, 2, 3, 3, 4, 4, 1};
    DrawIndexed(kLineList, 8, v, 5, kIdx, 16);
}

void DebugDrawArrow(const Vec3& from, const Vec3& vector, float radius, float head,
                    uint32_t color) {
    const Vec3 d = Normalise(vector);
    const Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 s = Normalise(Cross(d, helper));
    const Vec3 t = Normalise(Cross(d, s));
    // A separate draw, recorded before the arrow's own vertices are reserved. A radius of zero
    // leaves the ring out.
    if (radius != 0.0f) DebugDrawCircle(from, Scale(s, radius), Scale(t, radius), color);
    VertexPC* v = Reserve<VertexPC>(10);
    if (!v) return;
    // The shaft, and four head lines back from the tip.
    const Vec3 tip = Add(from, vector);
    // The head lines end this far back and half as far out: head 2 puts their ends 2 behind the
    // tip and 1 to the side.
    const Vec3 back = Add(tip, Scale(d, -head));
    v[0] = PC(from, color);
    v[1] = PC(tip, color);
    const Vec3 sides[4] = {s, t, Scale(s, -1.0f), Scale(t, -1.0f)};
    for (int k = 0; k < 4; ++k) {
        v[2 + k * 2] = PC(tip, color);
        v[3 + k * 2] = PC(Add(back, Scale(sides[k], head * 0.5f)), color);
    }
    Draw(kLineList, 5, v);
}

void DebugDrawRect(const RectF& r, uint32_t color, float z) {
    VertexPC* v = Reserve<VertexPC>(5);
    if (!v) return;
    v[0] = {r.x0, r.y0, z, color};
    v[1] = {r.x1, r.y0, z, color};
    v[2] = {r.x1, r.y1, z, color};
    v[3] = {r.x0, r.y1, z, color};
    v[4] = {r.x0, r.y0, z, color};
    Draw(kLineStrip, 4, v);
}

void DebugFillRect(const RectF& rect, uint32_t color, float z) {
    const uint32_t colors[4] = {color, color, color, color};
    Fan(rect, colors, z);
}

void DebugFillRectColors(const RectF& rect, const uint32_t colors[4], float z) {
    Fan(rect, colors, z);
}

// Records into the debug buffer like the other shapes. Its vertices need a set that reads both
// colour and texture coordinates, such as set 2.
void DrawTexturedRect(const RectF& rect, const RectF& uv, uint32_t color, float z) {
    const uint32_t colors[4] = {color, color, color, color};
    TexturedFan(rect, uv, colors, z);
}

void DrawTexturedRectColors(const RectF& rect, const RectF& uv, const uint32_t colors[4], float z) {
    TexturedFan(rect, uv, colors, z);
}

void DebugDrawPointSphere(float radius, int32_t count) {
    // At least 2, because the latitude step divides by count - 1; at most 64, as 64 * 64 is 4096.
    if (count < 2 || int64_t(count) * count > 4096) return;
    const uint32_t n = uint32_t(count) * uint32_t(count);
    VertexPN* v = Reserve<VertexPN>(n);
    if (!v) return;
    const float deg = std::numbers::pi_v<float> / 180.0f;
    uint32_t k = 0;
    for (int32_t i = 0; i < count; ++i) {
        const float lon = static_cast<float>(i) * 360.0f / static_cast<float>(count) * deg;
        for (int32_t j = 0; j < count; ++j) {
            // Runs from pole to pole inclusive: count 4 gives -90, -30, 30 and 90 degrees, so each
            // pole is written once per longitude.
            const float lat =
                (-90.0f + static_cast<float>(j) * 180.0f / static_cast<float>(count - 1)) * deg;
            const Vec3 p{std::cos(lat) * std::cos(lon), std::sin(lat),
                         std::cos(lat) * std::sin(lon)};
            v[k++] = {p.x * radius, p.y * radius, p.z * radius, p.x, p.y, p.z};
        }
    }
    Draw(kPointList, n, v);
}

// ---- matrices ----

void MatrixMultiply(float* m, const float* o) {
    // The product is gathered here because m is still being read, which also lets o be m itself.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += m[i * 4 + k] * o[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(m, r, sizeof r);
}

void MatrixPerspective(float* m, float y0, float y1, float x0, float x1, float n, float f) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f * n / (x1 - x0);
    m[5] = 2.0f * n / (y1 - y0);
    // After the divide by w, which is z through m[11], depth runs from 0 at n to 1 at f. With n =
    // 1 and f = 2, m[10] is 2 and m[14] is -2, so z = 2 gives (4 - 2) / 2 = 1. n and f must
    // differ.
    m[10] = f / (f - n);
    m[11] = 1.0f;
    m[14] = n * f / (n - f);
}

void MatrixPerspectiveFov(float* m, float fovY, float aspect, float n, float f) {
    std::memset(m, 0, 16 * sizeof(float));
    // fovY is the full vertical angle in radians and aspect is width over height: pi / 2 with
    // aspect 2 gives m[5] = 1 and m[0] = 0.5.
    m[5] = 1.0f / std::tan(fovY / 2.0f);
    m[0] = m[5] / aspect;
    m[10] = f / (f - n);
    m[11] = 1.0f;
    m[14] = -n * f / (f - n);
}

void MatrixLookAt(float* m, const Vec3& eye, const Vec3& at, const Vec3& up) {
    // z runs from the eye to the target. The two points must differ and up must not be parallel to
    // z, or axes become zero. y needs no normalising, being the product of perpendicular unit
    // vectors.
    const Vec3 z = Normalise(Add(at, Scale(eye, -1.0f)));
    const Vec3 x = Normalise(Cross(up, z));
    const Vec3 y = Cross(z, x);
    // The axes fill the columns and the last row moves the eye to the origin, so points multiply
    // as rows from the left.
    const float r[16] = {x.x, y.x, z.x, 0, x.y,          y.y,          z.y,          0,
                         x.z, y.z, z.z, 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f};
    std::memcpy(m, r, sizeof r);
}

void MatrixRotationYZ(float* m, float aDegrees, float bDegrees) {
    const float deg = std::numbers::pi_v<float> / 180.0f;
    const float ca = std::cos(aDegrees * deg), sa = std::sin(aDegrees * deg);
    const float cb = std::cos(bDegrees * deg), sb = std::sin(bDegrees * deg);
    const float a[16] = {ca, 0, sa, 0, 0, 1, 0, 0, -sa, 0, ca, 0, 0, 0, 0, 1};
    const float b[16] = {cb, -sb, 0, 0, sb, cb, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // For row vectors the turn about y comes first, then the one about z: angles 90 and 0 take +x
    // to +z, 0 and 90 take +x to -y.
    std::memcpy(m, a, sizeof a);
    MatrixMultiply(m, b);
}

}  // namespace Prelk::Afx
