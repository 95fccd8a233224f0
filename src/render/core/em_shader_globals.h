// The values every shader of a render view may read (matrices, lights, ambient, fog, fade, light
// cameras, switches), each uploaded to its fixed shader-constant registers through the view's
// render state when a setter is asked to commit.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Afx {
class CommandBuffer;
}

namespace Prelk::Eva {

class EmRenderState;

// Shader-constant registers of the globals. Float registers hold four floats, bool registers
// one 32-bit value; VS is the vertex shader, PS the pixel shader.
namespace EmGlobalRegister {
enum : uint32_t {
    kVsWorldViewProjection = 0,  // four registers, transposed
    kVsVertexSwitchVector = 46,
    kVsOnes = 47,  // 47 and 48
    kVsFadeRange = 50,
    kVsProjectedScale = 51,
    kVsRangeParams = 53,  // 53 parameters, 54 reciprocals, 55 colour
    kVsFog = 57,
    kAmbientMiddle = 59,  // VS and PS
    kAmbientExtra = 60,
    kAmbientCoefficients = 61,  // 61 quadratic, 62 linear, 63 constant
    kLightColorA = 65,          // + 3 per light
    kLightColorB = 66,
    kSwitch4Vector = 99,  // VS and PS
    kPsShadowParams = 0,
    kPsFadeColor = 48,
    kPsFogColors = 49,  // 49 and 50
    kPsVectorTriple = 51,
    kPsOnes = 54,
    kPsZeros = 55,
    // Bool registers.
    kVsSkinning = 0,
    kVsSwitch1 = 1,
    kVsFixProjection = 2,
    kVsVertexSwitch = 3,
    kVsSwitch4 = 4,
    kPsFog = 2,
    kPsFade = 3,
    kPsFadeRange = 4,
};
}  // namespace EmGlobalRegister

// matrixDirty bits: 0 world x view, 1 world x view x projection; the others belong to the
// material parameter code's caches.
inline constexpr uint32_t kEmDirtyWorldView = 1u << 0;
inline constexpr uint32_t kEmDirtyWorldViewProjection = 1u << 1;
// light view x light projection of the projection map (light camera 0) and the shadow map (1).
inline constexpr uint32_t kEmDirtyProjectionMap = 1u << 2;
inline constexpr uint32_t kEmDirtyShadowMap = 1u << 3;
// The near and far planes read from the projection (the materials' depth sort and the passes'
// depth filters).
inline constexpr uint32_t kEmDirtyProjectionRange = 1u << 4;
inline constexpr uint32_t kEmDirtyAllMatrices = 0x1Fu;
// ambientDirty bits: quadratic, linear, constant.
inline constexpr uint32_t kEmDirtyAllAmbient = 7u;

// A light camera of the shadow and projection maps.
struct EmLightCamera {
    EmMatrix view;
    EmMatrix projection;
    EmMatrix textureBias;
};

// The fields are the block the shaders and the material parameter code read; setters store and,
// with commit != 0, upload. Pointer arguments may be null, which keeps the stored value.
class EmShaderGlobals {
public:
    // Reset(1280, 720), then the lights, ambient colours and light-camera biases of a view that
    // has not been lit yet: light vectors (1, 1, 1, 0), colours zero, biases identity.
    EmShaderGlobals();

    // Stores the render state; every upload goes through its command writer. Null unbinds.
    void BindRenderState(EmRenderState* renderState);
    EmRenderState* GetRenderState() const { return renderState_; }
    // Every field to its default for that screen size (the binding is kept).
    void Reset(uint32_t width, uint32_t height);
    // Stores the size and rebuilds the screen projection; 0 counts as 1.
    void SetScreenSize(uint32_t width, uint32_t height);
    void GetScreenSize(uint32_t* width, uint32_t* height) const;
    // The switches back to off and their registers uploaded; vsSwitch1 keeps its value.
    void ResetAndUpload();

    // Matrices: storing one marks the world-view products stale; a projection also marks its
    // near and far planes.
    void SetWorld(const EmMatrix& m);
    void SetView(const EmMatrix& m);
    void SetProjection(const EmMatrix& m);
    // The projection's near and far planes (near = -P32 / P22, far = near x P22 / (P22 - 1)),
    // kept in depthRange2 and read again only once the projection changed.
    void GetProjectionRange(float* nearPlane, float* farPlane);
    void UploadWVP();
    void UploadViewProjection();
    void UploadScreenProjection();
    // transpose(world x view x projection), recomputed first when stale.
    void GetWVPTransposed(EmMatrix* out);
    // world x view, recomputed first when stale.
    void GetWorldView(EmMatrix* out);
    // Light camera 0 (projection map) or 1 (shadow map): the matrices given (null keeps one),
    // its light product marked stale. Another index does nothing.
    void SetLightCamera(uint32_t index, const EmMatrix* lightView, const EmMatrix* lightProjection,
                        const EmMatrix* bias);
    // The camera's light view x light projection, recomputed and kept when stale.
    void GetLightViewProjection(uint32_t index, EmMatrix* out);

    // The three ambient colours (rgb, intensity in w); the coefficients become stale.
    void SetAmbientColors(const EmVector4* upper, const EmVector4* middle, const EmVector4* lower);
    void GetAmbientQuadratic(EmVector4* out);
    void GetAmbientLinear(EmVector4* out);
    void GetAmbientConstant(EmVector4* out);
    // Light colours and the ambient terms as stored, to both shaders.
    void UploadLights();

    void SetSkinningEnable(uint32_t value, int32_t commit);
    void SetVsSwitch1(uint32_t value, int32_t commit);
    void SetVertexSwitch(uint32_t value, const EmVector4* vector, int32_t commit);
    void SetVsSwitch4(uint32_t value, const EmVector4* vector, int32_t commit);
    void SetProjectedPoint(uint32_t enable, const EmVector4* point, int32_t commit);
    // VS bool 2; when on and the point lies in front of the camera, its projection scale.
    void CommitProjectedPoint();
    void SetFog(uint32_t enable, const float* fogNear, const float* fogFar,
                const EmVector4* colorA, const EmVector4* colorB, int32_t commit);
    void CommitFog();
    void SetFadeColor(uint32_t enable, const float* intensity, const EmVector4* color,
                      const float* scale, int32_t commit);
    // Uploads with the given switch; the stored one is untouched.
    void CommitFade(uint32_t enable);
    void SetFadeRange(uint32_t enable, const float* fadeNear, const float* fadeFar,
                      int32_t commit);
    void CommitFadeRange(uint32_t enable);
    // The colour's channels are raised to at least 0; its w becomes 1.
    void SetRangeParams(float a, float b, float c, float d, const EmVector4* color,
                        int32_t commit);
    void GetRangeParams(EmVector4* params, EmVector4* color) const;
    void SetShadowParams(float size, float bias, float w, int32_t commit);
    EmVector4 GetShadowParams() const { return shadowParams; }
    void SetPsVectorTriple(const EmVector4* a, const EmVector4* b, const EmVector4* c, float w,
                           int32_t commit);
    // a comes back with w = 1.
    void GetPsVectorTriple(EmVector4* a, EmVector4* b, EmVector4* c) const;
    // One PS float register at once; nothing is stored.
    void SetPsVector82(float x, float y, float z, float w);
    void SetPsVector83(float x, float y, float z, float w);
    void SetPsVector86(float x, float y, float z, float w);
    void SetPsVector87(float x, float y, float z, float w);

    void SetVsConstants(uint32_t start, const float* data, uint32_t count);
    void SetVsBoolConstants(uint32_t start, const int32_t* data, uint32_t count);
    void SetPsConstants(uint32_t start, const float* data, uint32_t count);
    void SetPsBoolConstants(uint32_t start, const int32_t* data, uint32_t count);
    // The writer the setters above record into, null while they would record nothing (no render
    // state, or no open list). A caller that sends many constants in a row asks once.
    Afx::CommandBuffer* GetUploadWriter() const;

    // ---- the drawn object's own pixel registers ----
    // A material's sort key sends each triangle list of a model into a command list of its own,
    // played in depth order among the lists of every other object in the same group: a register
    // set once before a model draws would reach the lists of whatever plays after it, and miss
    // this model's lists that play after another object's. The registers kept here (a fighter's
    // look, rim and outline) go again with each triangle list the model draws, into the list the
    // draw lands in.
    static constexpr uint32_t kObjectRanges = 2;
    static constexpr uint32_t kObjectRangeRegisters = 4;
    // Keeps `count` registers from `start` (at most four): a kept range with the same start is
    // replaced; a further range is dropped while all are taken.
    void SetObjectPsConstants(uint32_t start, const float* data, uint32_t count);
    // Nothing kept: what draws next records none of them.
    void ClearObjectPsConstants() { objectRangeCount_ = 0; }
    uint32_t GetObjectRangeCount() const { return objectRangeCount_; }
    // Records the kept registers; nothing while none are kept.
    void UploadObjectPsConstants();

    // ---- the block ----
    EmMatrix world;
    EmMatrix view;
    EmMatrix projection;
    EmMatrix screenProjection;  // stored transposed, uploaded as it is
    EmMatrix savedProjection;
    EmMatrix savedWorld;
    EmMatrix savedView;
    EmMatrix savedProjection2;
    EmVector4 lightVector[4];
    EmVector4 lightColorA[4];
    EmVector4 lightColorB[4];
    EmVector4 ambientUpper;
    EmVector4 ambientMiddle;
    EmVector4 ambientLower;
    EmVector4 ambientQuadratic;
    EmVector4 ambientLinear;
    EmVector4 ambientConstant;
    EmVector4 ambientExtra;
    float rimLightA = 0.0f;
    float rimLightB = 1.0f;
    uint32_t materialBlendEnable = 0;
    float materialBlendFactor = 0.0f;
    EmVector4 materialBlendTarget;
    uint32_t fogEnable = 0;
    float fogNear = 10.0f;
    float fogFar = 200.0f;
    EmVector4 fogColorA;
    EmVector4 fogColorB;
    EmVector4 elapsedVector;
    uint32_t reservedWord = 0;  // Reset leaves it alone
    uint32_t userFlags[4] = {};
    EmVector4 materialColors[8];
    EmLightCamera lightCamera[2];
    EmVector4 psVectorTriple[3];
    EmVector4 vertexSwitchVector;
    EmVector4 vsSwitch4Vector;
    EmVector4 shadowParams;  // size, 1/size, bias, w
    EmVector4 rangeParams;
    EmVector4 rangeColor;
    EmVector4 projectedPoint;
    float depthRange[2] = {1.0f, 1000.0f};
    uint32_t skinningEnable = 0;
    uint32_t vsSwitch1 = 0;
    uint32_t vertexSwitch = 0;
    uint32_t projectedPointEnable = 0;
    uint32_t vsSwitch4 = 0;
    uint32_t fadeEnable = 0;
    uint32_t fadeRangeEnable = 0;
    EmVector4 fadeColor;  // r, g, b, intensity
    float fadeNear = 0.1f;
    float fadeFar = 10.0f;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t matrixDirty = kEmDirtyAllMatrices;
    uint32_t ambientDirty = kEmDirtyAllAmbient;
    EmMatrix matrixCache[4];  // [0] world x view, [1] world x view x projection
    float depthRange2[2] = {1.0f, 1000.0f};

private:
    bool CanUpload() const;
    void VsFloat(uint32_t reg, const float* data, uint32_t count);
    void PsFloat(uint32_t reg, const float* data, uint32_t count);
    void VsBool(uint32_t reg, uint32_t value);
    void PsBool(uint32_t reg, uint32_t value);
    void UploadVertexSwitch();
    void UploadSwitch4();
    void UploadFadeRange(uint32_t enable);
    void UploadRange();
    void UploadPsVectorTriple();
    void SetPsVector(uint32_t reg, float x, float y, float z, float w);

    EmRenderState* renderState_ = nullptr;
    struct ObjectRange {
        uint32_t start = 0;
        uint32_t count = 0;
        float values[kObjectRangeRegisters][4] = {};
    };
    ObjectRange objectRanges_[kObjectRanges];
    uint32_t objectRangeCount_ = 0;
};

}  // namespace Prelk::Eva
