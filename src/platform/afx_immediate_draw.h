// Immediate drawing on top of the command buffer: the library of eight built-in shader sets,
// free functions that record shader-set binds and shader constants into the current draw
// buffer, and debug and 2D primitives written as inline user-pointer draws into the current
// debug buffer. The current buffers and the screen matrix are plain globals of the thread that
// records a frame.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

class CommandBuffer;
class Resource;
class Shader;
class VertexDeclaration;

constexpr uint32_t kShaderSetCount = 8;

// Vertex layouts of the shader sets.
struct VertexPC {
    float x, y, z;
    uint32_t color;
};
struct VertexPT {
    float x, y, z, u, v;
};
struct VertexPCT {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct VertexPN {
    float x, y, z, nx, ny, nz;
};
static_assert(sizeof(VertexPC) == 16 && sizeof(VertexPT) == 20 && sizeof(VertexPCT) == 24 &&
              sizeof(VertexPN) == 24);

// The program of shader set i: GLSL over the shared preludes, its first line naming the set, its
// declared vertex inputs and its constants.
const char* ShaderSetVertexProgram(uint32_t i);
const char* ShaderSetPixelProgram(uint32_t i);

class ShaderLibrary {
public:
    ShaderLibrary();
    virtual ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    virtual Resource* GetVertexDeclaration(uint32_t i);
    virtual Resource* GetVertexShader(uint32_t i);
    virtual Resource* GetPixelShader(uint32_t i);
    // The first creation error, 0 when every resource was made.
    int GetCreateResult() const { return createResult_; }

private:
    VertexDeclaration* declarations_[kShaderSetCount] = {};
    Shader* vertexShaders_[kShaderSetCount] = {};
    Shader* pixelShaders_[kShaderSetCount] = {};
    int createResult_ = 0;
};

void SetShaderLibrary(ShaderLibrary* library);
ShaderLibrary* GetShaderLibrary();
void DestroyShaderLibrary();

void SetDrawCommandBuffer(CommandBuffer* buffer);
void SetDebugCommandBuffer(CommandBuffer* buffer);

void BindShaderSet(uint32_t i);
void SetScreenSize(int32_t width, int32_t height);
const float* GetScreenMatrix();
void SetVSMatrix(const float* m);
void SetVSScreenMatrix();
void SetVSWorldMatrix(const float* m);
void SetVSLightDirection(const float* v);
void SetVSCubeFace(int32_t face);
void SetPSGamma(const float* v);
void SetPSMaterialDiffuse(const float* v);
void SetPSMaterialAmbient(const float* v);
void SetPSLightDiffuse(const float* v);
void SetPSLightAmbient(const float* v);
void SetPSMaskColor(const float* v);

struct Vec3 {
    float x, y, z;
};
struct Vec2 {
    float x, y;
};
struct RectF {
    float x0, y0, x1, y1;
};

void DebugDrawLine(const Vec3& p0, const Vec3& p1, uint32_t color0, uint32_t color1);
void DebugDrawLineColor(const Vec3& p0, const Vec3& p1, uint32_t color);
void DebugDrawLineXY(const Vec2& p0, const Vec2& p1, uint32_t color);
void DebugDrawLine2D(const Vec2& p0, const Vec2& p1, uint32_t color0, uint32_t color1, float z);
void DebugDrawTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, uint32_t color);
void DebugDrawBox(const Vec3& centre, float sx, float sy, float sz, uint32_t color);
void DebugDrawCube(const Vec3& centre, float edge, uint32_t color);
void DebugFillCube(const Vec3& centre, float edge);
void DebugDrawGrid(int32_t count, float spacing, uint32_t color, uint32_t centreColor);
void DebugDrawAxes(float length);
void DebugDrawCircle(const Vec3& centre, const Vec3& a, const Vec3& b, uint32_t color);
void DebugDrawSphere(const Vec3& centre, float radius, uint32_t color);
void DebugDrawMarker(const Vec3& position, const Vec3& direction, float size, uint32_t color);
void DebugDrawArrow(const Vec3& from, const Vec3& vector, float radius, float head, uint32_t color);
void DebugDrawRect(const RectF& rect, uint32_t color, float z);
void DebugFillRect(const RectF& rect, uint32_t color, float z);
void DebugFillRectColors(const RectF& rect, const uint32_t colors[4], float z);
void DrawTexturedRect(const RectF& rect, const RectF& uv, uint32_t color, float z);
void DrawTexturedRectColors(const RectF& rect, const RectF& uv, const uint32_t colors[4], float z);
void DebugDrawPointSphere(float radius, int32_t count);

// 4 x 4 matrices, row vectors, rows as the shaders' constant rows.
void MatrixMultiply(float* m, const float* other);
void MatrixPerspective(float* m, float y0, float y1, float x0, float x1, float nearZ, float farZ);
void MatrixPerspectiveFov(float* m, float fovY, float aspect, float nearZ, float farZ);
void MatrixLookAt(float* m, const Vec3& eye, const Vec3& at, const Vec3& up);
void MatrixRotationYZ(float* m, float aDegrees, float bDegrees);

}  // namespace Prelk::Afx
