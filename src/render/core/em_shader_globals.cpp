// Shader globals: defaults, setters and their register uploads.
#include "render/core/em_shader_globals.h"

#include <algorithm>
#include <cstring>

#include "render/core/em_render_state.h"

namespace Prelk::Eva {

namespace R = EmGlobalRegister;

namespace {

// Keeps one block of shader values and copies parts of it into fixed vertex and pixel shader
// registers. Setters store first and, when asked to commit, call an upload helper that reads the
// stored fields back. Every upload passes through CanUpload, so without an open command list the
// register write is dropped and only the stored value remains. Matrix products, the projection's
// depth planes and the ambient coefficients are computed lazily: setters raise bits in matrixDirty
// or ambientDirty, and the matching getter recomputes and clears its bit. Matrices use row
// vectors, with translation in row 3, and are transposed on their way to the registers.
constexpr float kPi = 3.14159265f;
constexpr EmVector4 kOnes{1.0f, 1.0f, 1.0f, 1.0f};
constexpr EmVector4 kZeros{0.0f, 0.0f, 0.0f, 0.0f};

EmMatrix Identity() {
    EmMatrix m;
    m.SetIdentity();
    return m;
}


// A colour multiplied by its own intensity.
EmVector4 Weighted(const EmVector4& c) {
    // The intensity stays in w unchanged: (0.5, 0.5, 0.5, 2) becomes (1, 1, 1, 2).
    return {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
}

EmMatrix Transposed(const EmMatrix& m) {
    EmMatrix t = m;
    t.Transpose();
    return t;
}

// The perspective of a view with a field of view of pi/4; the depth terms are those of its near
// and far planes.
EmMatrix Perspective(float aspectScale, float m22, float m32) {
    EmMatrix p;
    // Half the field of view is pi/8, so the vertical scale is 1 / tan(pi/8), about 2.414; an
    // aspect scale of 0.5625 makes the horizontal one about 1.358.
    p.m[1][1] = 1.0f / EmTan(kPi / 8.0f);
    p.m[0][0] = p.m[1][1] * aspectScale;
    p.m[2][2] = m22;
    // Copies the view-space z into the clip-space w, which gives the divide by depth; m[3][3] must
    // be 0 so that nothing is added to it.
    p.m[2][3] = 1.0f;
    p.m[3][2] = m32;
    p.m[3][3] = 0.0f;
    return p;
}

}  // namespace

EmShaderGlobals::EmShaderGlobals() {
    // Reset has to come first: the lines after it replace some of its defaults, and calling it
    // later would bring back the lit values.
    Reset(1280, 720);
    for (int i = 0; i < 4; ++i) {
        lightVector[i] = {1.0f, 1.0f, 1.0f, 0.0f};
        lightColorA[i] = kZeros;
        lightColorB[i] = kZeros;
    }
    ambientUpper = ambientMiddle = ambientLower = kZeros;
    // Written by hand because Reset has already cleared the ambient dirty bits. The getters
    // therefore return these zeros, w included, until SetAmbientColors or Reset marks the
    // coefficients stale; a recomputation from black colours would give w = 1 instead.
    ambientQuadratic = ambientLinear = ambientConstant = kZeros;
    reservedWord = 0;
    for (EmLightCamera& camera : lightCamera) camera.textureBias.SetIdentity();
}

void EmShaderGlobals::BindRenderState(EmRenderState* renderState) {
    renderState_ = renderState;
}

// Only stores: no register is written here, so the new defaults reach the shaders through later
// upload calls.
void EmShaderGlobals::Reset(uint32_t width, uint32_t height) {
    world.SetIdentity();
    EmMatrixLookAtLH(view, EmVector4{7.0f, 4.0f, 7.0f, 0.0f}, EmVector4{},
                     EmVector4{0.0f, 1.0f, 0.0f, 0.0f});
    // Aspect 16/9, near 0.1, far 1000.
    projection = Perspective(0.5625f, 1.0001f, -0.10001f);
    SetScreenSize(width, height);
    // Copies taken at this moment; SetWorld, SetView and SetProjection do not refresh them.
    savedProjection = projection;
    savedWorld = world;
    savedView = view;
    savedProjection2 = projection;
    for (int i = 0; i < 4; ++i) {
        lightVector[i] = {0.0f, -1.0f, 0.0f, 0.0f};
        // Light 0 starts white, the other three black with w = 1.
        lightColorA[i] = i == 0 ? kOnes : EmVector4{0.0f, 0.0f, 0.0f, 1.0f};
        lightColorB[i] = lightColorA[i];
    }
    ambientUpper = {0.8f, 0.8f, 0.8f, 1.0f};
    ambientMiddle = {0.5f, 0.5f, 0.5f, 1.0f};
    ambientLower = {0.2f, 0.2f, 0.2f, 1.0f};
    // The bits must be raised before the three getters run, or they would return the old
    // coefficients. With 0.8, 0.5 and 0.2 they give quadratic (0.8 + 0.2 - 1) / 4 = 0, linear 0.6
    // / 2 = 0.3 and constant (0.8 + 1 + 0.2) / 4 = 0.5.
    ambientDirty = kEmDirtyAllAmbient;
    GetAmbientQuadratic(&ambientQuadratic);
    GetAmbientLinear(&ambientLinear);
    GetAmbientConstant(&ambientConstant);
    ambientExtra = kOnes;
    rimLightA = 0.0f;
    rimLightB = 1.0f;
    materialBlendEnable = 0;
    materialBlendFactor = 0.0f;
    materialBlendTarget = {6.0f, 3.0f, 6.0f, 3.0f};
    fogEnable = 0;
    fogNear = 10.0f;
    fogFar = 200.0f;
    fogColorA = {0.7f, 0.6f, 0.5f, 1.0f};
    fogColorB = {0.5f, 0.6f, 0.7f, 1.0f};
    elapsedVector = kZeros;
    for (uint32_t& flag : userFlags) flag = 0;
    for (EmVector4& color : materialColors) color = kZeros;
    for (EmLightCamera& camera : lightCamera) {
        // The line of sight runs along y, so the up vector is the z axis; a y up vector would be
        // parallel to it and leave the view undefined.
        EmMatrixLookAtLH(camera.view, EmVector4{}, EmVector4{0.0f, 5.0f, 0.0f, 0.0f},
                         EmVector4{0.0f, 0.0f, 1.0f, 0.0f});
        // Aspect 1, near 1, far 20.
        camera.projection = Perspective(1.0f, 1.0526316f, -1.0526316f);
        // Clip space to texture space, shifted by half a texel of a 1024 map.
        camera.textureBias = EmMatrix{};
        camera.textureBias.m[0][0] = 0.5f;
        // Negative because texture v grows downwards while clip y grows upwards: y = 1 maps to
        // 0.00048828, the half texel, and y = -1 to 1.00048828.
        camera.textureBias.m[1][1] = -0.5f;
        camera.textureBias.m[2][2] = 1.0f;
        camera.textureBias.m[3][0] = 0.50048828f;
        camera.textureBias.m[3][1] = 0.50048828f;
        camera.textureBias.m[3][3] = 1.0f;
    }
    psVectorTriple[0] = {1.0f, 1.0f, 1.0f, 0.0f};
    psVectorTriple[1] = {0.0f, 0.0f, 0.0f, 1.0f};
    psVectorTriple[2] = {0.0f, 0.0f, 0.0f, 1.0f};
    vertexSwitchVector = {0.0f, 0.0f, 0.0f, 1.0f};
    vsSwitch4Vector = kOnes;
    shadowParams = {1024.0f, 1.0f / 1024.0f, 0.001f, 1.0f};
    rangeParams = {5.0f, 10.0f, 20.0f, 1000.0f};
    rangeColor = {0.5f, 0.5f, 0.5f, 1.0f};
    projectedPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    depthRange[0] = 1.0f;
    depthRange[1] = 1000.0f;
    skinningEnable = vsSwitch1 = vertexSwitch = projectedPointEnable = vsSwitch4 = 0;
    fadeEnable = fadeRangeEnable = 0;
    fadeColor = kOnes;
    fadeNear = 0.1f;
    fadeFar = 10.0f;
    screenWidth = width;
    screenHeight = height;
    // With every bit raised, the identities and the depth range stored next are placeholders that
    // the first getter call replaces.
    matrixDirty = kEmDirtyAllMatrices;
    for (EmMatrix& m : matrixCache) m = Identity();
    depthRange2[0] = 1.0f;
    depthRange2[1] = 1000.0f;
    // Forgets the kept object registers as well; their old values stay in the array but are no
    // longer uploaded.
    objectRangeCount_ = 0;
}

void EmShaderGlobals::SetScreenSize(uint32_t width, uint32_t height) {
    // The size is stored as given, even 0; only the divisors below are raised to 1.
    screenWidth = width;
    screenHeight = height;
    const float w = static_cast<float>(width == 0 ? 1 : width);
    const float h = static_cast<float>(height == 0 ? 1 : height);
    screenProjection.SetIdentity();
    // Maps pixels to clip space with y turned over. At 1280 x 720, x runs from 0 -> -1 to 1280 ->
    // 1, and y from 0 -> 1 to 720 -> -1. The offsets sit in column 3 because this matrix is
    // already in register layout.
    screenProjection.m[0][0] = 2.0f / w;
    screenProjection.m[0][3] = -1.0f;
    screenProjection.m[1][1] = -2.0f / h;
    screenProjection.m[1][3] = 1.0f;
}

void EmShaderGlobals::GetScreenSize(uint32_t* width, uint32_t* height) const {
    if (width != nullptr) *width = screenWidth;
    if (height != nullptr) *height = screenHeight;
}

// ---- uploads ----

bool EmShaderGlobals::CanUpload() const {
    // Outside an open list (at start-up, around a device reset) the platform would refuse the
    // commands; the values are stored either way and go up with the next frame's reset.
    return renderState_ != nullptr && renderState_->IsListOpen();
}

Afx::CommandBuffer* EmShaderGlobals::GetUploadWriter() const {
    return CanUpload() ? renderState_->GetWriter() : nullptr;
}

// An open list implies the render state can record: straight to its writer.
void EmShaderGlobals::VsFloat(uint32_t reg, const float* data, uint32_t count) {
    // The count is in registers, so data must hold four floats for each.
    if (CanUpload()) renderState_->GetWriter()->SetVertexShaderConstantF(reg, data, count);
}

void EmShaderGlobals::PsFloat(uint32_t reg, const float* data, uint32_t count) {
    if (CanUpload()) renderState_->GetWriter()->SetPixelShaderConstantF(reg, data, count);
}

void EmShaderGlobals::VsBool(uint32_t reg, uint32_t value) {
    // Bool registers go through the render state's own setters rather than straight to the writer
    // as floats do; those take signed 32-bit values by pointer, hence the local copy.
    const int32_t v = static_cast<int32_t>(value);
    if (CanUpload()) renderState_->SetVsBoolConstants(reg, &v, 1);
}

void EmShaderGlobals::PsBool(uint32_t reg, uint32_t value) {
    const int32_t v = static_cast<int32_t>(value);
    if (CanUpload()) renderState_->SetPsBoolConstants(reg, &v, 1);
}

// The four pass-through setters keep nothing in the block, so a call made while no list is open
// has no later effect.
void EmShaderGlobals::SetVsConstants(uint32_t start, const float* data, uint32_t count) {
    VsFloat(start, data, count);
}
void EmShaderGlobals::SetVsBoolConstants(uint32_t start, const int32_t* data, uint32_t count) {
    if (CanUpload()) renderState_->SetVsBoolConstants(start, data, count);
}
void EmShaderGlobals::SetPsConstants(uint32_t start, const float* data, uint32_t count) {
    PsFloat(start, data, count);
}
void EmShaderGlobals::SetPsBoolConstants(uint32_t start, const int32_t* data, uint32_t count) {
    if (CanUpload()) renderState_->SetPsBoolConstants(start, data, count);
}

void EmShaderGlobals::SetObjectPsConstants(uint32_t start, const float* data, uint32_t count) {
    // Null data or a zero count leaves a range already kept under this start as it was; it does
    // not remove it.
    if (data == nullptr || count == 0) return;
    ObjectRange* range = nullptr;
    // Ranges are matched by their first register only. Two that overlap but start apart take two
    // slots, and the one in the later slot is uploaded last.
    for (uint32_t i = 0; i < objectRangeCount_; ++i)
        if (objectRanges_[i].start == start) range = &objectRanges_[i];
    if (range == nullptr) {
        if (objectRangeCount_ == kObjectRanges) return;
        range = &objectRanges_[objectRangeCount_++];
    }
    range->start = start;
    // Cut to what the slot can hold, which also bounds the copy below: a count of 6 keeps the
    // first 4 registers, 64 bytes. A shorter replacement shrinks the range.
    range->count = std::min(count, kObjectRangeRegisters);
    std::memcpy(range->values, data, sizeof(float) * 4 * range->count);
}

void EmShaderGlobals::UploadObjectPsConstants() {
    for (uint32_t i = 0; i < objectRangeCount_; ++i)
        PsFloat(objectRanges_[i].start, &objectRanges_[i].values[0][0], objectRanges_[i].count);
}

void EmShaderGlobals::ResetAndUpload() {
    // Each switch is cleared before its helper runs, because the helpers upload the stored field.
    // Matrices, lights, shadow parameters and vsSwitch1 are not sent here and need their own
    // upload calls.
    skinningEnable = 0;
    VsBool(R::kVsSkinning, 0);
    vertexSwitch = 0;
    UploadVertexSwitch();
    projectedPointEnable = 0;
    // With the switch at 0 this sends the bool alone; the scale register is not touched.
    CommitProjectedPoint();
    fogEnable = 0;
    CommitFog();
    vsSwitch4 = 0;
    UploadSwitch4();
    fadeEnable = 0;
    PsBool(R::kPsFade, 0);
    fadeRangeEnable = 0;
    PsBool(R::kPsFadeRange, 0);
    UploadRange();
    UploadPsVectorTriple();
    const EmVector4 ones[2] = {kOnes, kOnes};
    VsFloat(R::kVsOnes, &ones[0].x, 2);
    // One call fills two neighbouring registers: kPsOnes with ones and kPsZeros, the next one,
    // with zeros.
    const EmVector4 onesZeros[2] = {kOnes, kZeros};
    PsFloat(R::kPsOnes, &onesZeros[0].x, 2);
}

// ---- matrices ----

void EmShaderGlobals::SetWorld(const EmMatrix& m) {
    world = m;
    // The matrices are public fields: code that writes one directly must raise these bits itself,
    // or the getters keep returning the old products.
    matrixDirty |= kEmDirtyWorldView | kEmDirtyWorldViewProjection;
}

void EmShaderGlobals::SetView(const EmMatrix& m) {
    view = m;
    matrixDirty |= kEmDirtyWorldView | kEmDirtyWorldViewProjection;
}

void EmShaderGlobals::SetProjection(const EmMatrix& m) {
    projection = m;
    matrixDirty |= kEmDirtyWorldView | kEmDirtyWorldViewProjection | kEmDirtyProjectionRange;
}

void EmShaderGlobals::GetProjectionRange(float* nearPlane, float* farPlane) {
    if ((matrixDirty & kEmDirtyProjectionRange) != 0) {
        // A perspective matrix holds P22 = f / (f - n) and P32 = -n x P22, which is solved here
        // for n and f. P22 = 1.25 and P32 = -1.25 give n = 1 and f = 1.25 / 0.25 = 5. The two
        // tests avoid dividing by zero: P22 = 0 yields near 0, and P22 = 1 yields far equal to
        // near.
        const float p22 = projection.m[2][2], p32 = projection.m[3][2];
        const float n = p22 != 0.0f ? -p32 / p22 : 0.0f;
        depthRange2[0] = n;
        depthRange2[1] = p22 != 1.0f ? n * p22 / (p22 - 1.0f) : n;
        matrixDirty &= ~kEmDirtyProjectionRange;
    }
    if (nearPlane != nullptr) *nearPlane = depthRange2[0];
    if (farPlane != nullptr) *farPlane = depthRange2[1];
}

void EmShaderGlobals::GetWorldView(EmMatrix* out) {
    if ((matrixDirty & kEmDirtyWorldView) != 0) {
        EmMatrixMultiply(matrixCache[0], world, view);
        matrixDirty &= ~kEmDirtyWorldView;
    }
    // The cache is brought up to date even when out is null.
    if (out != nullptr) *out = matrixCache[0];
}

void EmShaderGlobals::SetLightCamera(uint32_t index, const EmMatrix* lightView,
                                     const EmMatrix* lightProjection, const EmMatrix* bias) {
    if (index > 1) return;
    EmLightCamera& camera = lightCamera[index];
    if (lightView != nullptr) camera.view = *lightView;
    if (lightProjection != nullptr) camera.projection = *lightProjection;
    if (bias != nullptr) camera.textureBias = *bias;
    // Raised even if all three pointers were null; the cost is one more multiplication. The bias
    // is not part of the cached product, so callers apply it separately.
    matrixDirty |= index == 0 ? kEmDirtyProjectionMap : kEmDirtyShadowMap;
}

void EmShaderGlobals::GetLightViewProjection(uint32_t index, EmMatrix* out) {
    // Another index leaves *out unwritten, so the caller must not read it afterwards.
    if (index > 1) return;
    const uint32_t bit = index == 0 ? kEmDirtyProjectionMap : kEmDirtyShadowMap;
    // Cache slots 2 and 3 belong to light cameras 0 and 1, in step with the dirty bit chosen
    // above.
    EmMatrix& cached = matrixCache[2 + index];
    if ((matrixDirty & bit) != 0) {
        EmMatrixMultiply(cached, lightCamera[index].view, lightCamera[index].projection);
        matrixDirty &= ~bit;
    }
    if (out != nullptr) *out = cached;
}

void EmShaderGlobals::GetWVPTransposed(EmMatrix* out) {
    if ((matrixDirty & kEmDirtyWorldViewProjection) != 0) {
        // Computed into a local rather than through GetWorldView, so slot 0 and its dirty bit stay
        // as they are.
        EmMatrix worldView;
        EmMatrixMultiply(worldView, world, view);
        EmMatrixMultiply(matrixCache[1], worldView, projection);
        matrixDirty &= ~kEmDirtyWorldViewProjection;
    }
    // The cache keeps the product untransposed; each call transposes a copy, which puts one matrix
    // column in each register.
    if (out != nullptr) *out = Transposed(matrixCache[1]);
}

void EmShaderGlobals::UploadWVP() {
    EmMatrix m;
    GetWVPTransposed(&m);
    VsFloat(R::kVsWorldViewProjection, &m.m[0][0], 4);
}

// Leaves out the world matrix, for vertices already in world space. It is computed afresh on each
// call and overwrites the same four registers as UploadWVP, so UploadWVP must run again before
// drawing with a world matrix.
void EmShaderGlobals::UploadViewProjection() {
    EmMatrix viewProjection;
    EmMatrixMultiply(viewProjection, view, projection);
    viewProjection.Transpose();
    VsFloat(R::kVsWorldViewProjection, &viewProjection.m[0][0], 4);
}

void EmShaderGlobals::UploadScreenProjection() {
    // Sent without Transposed because SetScreenSize builds it in register layout; it replaces
    // whatever transform the four registers held.
    VsFloat(R::kVsWorldViewProjection, &screenProjection.m[0][0], 4);
}

// ---- lights and ambient ----

void EmShaderGlobals::SetAmbientColors(const EmVector4* upper, const EmVector4* middle,
                                       const EmVector4* lower) {
    if (upper != nullptr) ambientUpper = *upper;
    if (middle != nullptr) ambientMiddle = *middle;
    if (lower != nullptr) ambientLower = *lower;
    // Marks all three coefficients even if a single colour changed, since upper and lower enter
    // each of them.
    ambientDirty = kEmDirtyAllAmbient;
}

void EmShaderGlobals::GetAmbientQuadratic(EmVector4* out) {
    if ((ambientDirty & 1u) != 0) {
        const EmVector4 u = Weighted(ambientUpper), m = Weighted(ambientMiddle),
                        l = Weighted(ambientLower);
        // The three coefficients form a parabola q t^2 + l t + c over the weighted colours: t = 1
        // gives the upper colour and t = -1 the lower one. This term is 0 when the middle is the
        // average of the two.
        ambientQuadratic = {(u.x + l.x - 2.0f * m.x) / 4.0f, (u.y + l.y - 2.0f * m.y) / 4.0f,
                            (u.z + l.z - 2.0f * m.z) / 4.0f, 1.0f};
        ambientDirty &= ~1u;
    }
    if (out != nullptr) *out = ambientQuadratic;
}

void EmShaderGlobals::GetAmbientLinear(EmVector4* out) {
    if ((ambientDirty & 2u) != 0) {
        const EmVector4 u = Weighted(ambientUpper), l = Weighted(ambientLower);
        // Half the difference between upper and lower: weighted reds of 0.8 and 0.2 give 0.3. The
        // middle colour has no part in it.
        ambientLinear = {(u.x - l.x) / 2.0f, (u.y - l.y) / 2.0f, (u.z - l.z) / 2.0f, 1.0f};
        ambientDirty &= ~2u;
    }
    if (out != nullptr) *out = ambientLinear;
}

void EmShaderGlobals::GetAmbientConstant(EmVector4* out) {
    if ((ambientDirty & 4u) != 0) {
        const EmVector4 u = Weighted(ambientUpper), m = Weighted(ambientMiddle),
                        l = Weighted(ambientLower);
        // The value at t = 0, a mean that counts the middle twice: 0.8, 0.5 and 0.2 give 2 / 4 =
        // 0.5. It equals the middle colour only when that lies halfway between the others.
        ambientConstant = {(u.x + 2.0f * m.x + l.x) / 4.0f, (u.y + 2.0f * m.y + l.y) / 4.0f,
                           (u.z + 2.0f * m.z + l.z) / 4.0f, 1.0f};
        ambientDirty &= ~4u;
    }
    if (out != nullptr) *out = ambientConstant;
}

void EmShaderGlobals::UploadLights() {
    for (uint32_t i = 0; i < 4; ++i) {
        // Each light takes a stride of three registers, of which two are written here: light 0
        // uses 65 and 66, light 3 uses 74 and 75. The light vectors are not sent by this method.
        VsFloat(R::kLightColorA + 3 * i, &lightColorA[i].x, 1);
        PsFloat(R::kLightColorA + 3 * i, &lightColorA[i].x, 1);
        VsFloat(R::kLightColorB + 3 * i, &lightColorB[i].x, 1);
        PsFloat(R::kLightColorB + 3 * i, &lightColorB[i].x, 1);
    }
    VsFloat(R::kAmbientMiddle, &ambientMiddle.x, 1);
    PsFloat(R::kAmbientMiddle, &ambientMiddle.x, 1);
    // Read from the fields without checking ambientDirty. After SetAmbientColors the three
    // coefficient getters must run before this upload, or the previous coefficients are sent.
    const EmVector4 coefficients[3] = {ambientQuadratic, ambientLinear, ambientConstant};
    VsFloat(R::kAmbientCoefficients, &coefficients[0].x, 3);
    PsFloat(R::kAmbientCoefficients, &coefficients[0].x, 3);
    VsFloat(R::kAmbientExtra, &ambientExtra.x, 1);
    PsFloat(R::kAmbientExtra, &ambientExtra.x, 1);
}

// ---- switches ----

void EmShaderGlobals::UploadVertexSwitch() {
    VsBool(R::kVsVertexSwitch, vertexSwitch);
    // The vector goes up even when the switch is off, so register and field agree after each
    // commit.
    VsFloat(R::kVsVertexSwitchVector, &vertexSwitchVector.x, 1);
}

void EmShaderGlobals::UploadSwitch4() {
    VsBool(R::kVsSwitch4, vsSwitch4);
    VsFloat(R::kSwitch4Vector, &vsSwitch4Vector.x, 1);
    PsFloat(R::kSwitch4Vector, &vsSwitch4Vector.x, 1);
}

void EmShaderGlobals::SetSkinningEnable(uint32_t value, int32_t commit) {
    skinningEnable = value;
    // Without commit the register keeps its old value until some later upload sends the field.
    if (commit != 0) VsBool(R::kVsSkinning, value);
}

void EmShaderGlobals::SetVsSwitch1(uint32_t value, int32_t commit) {
    vsSwitch1 = value;
    if (commit != 0) VsBool(R::kVsSwitch1, value);
}

void EmShaderGlobals::SetVertexSwitch(uint32_t value, const EmVector4* vector, int32_t commit) {
    vertexSwitch = value;
    if (vector != nullptr) vertexSwitchVector = *vector;
    if (commit != 0) UploadVertexSwitch();
}

void EmShaderGlobals::SetVsSwitch4(uint32_t value, const EmVector4* vector, int32_t commit) {
    vsSwitch4 = value;
    if (vector != nullptr) vsSwitch4Vector = *vector;
    if (commit != 0) UploadSwitch4();
}

void EmShaderGlobals::SetProjectedPoint(uint32_t enable, const EmVector4* point, int32_t commit) {
    projectedPointEnable = enable;
    if (point != nullptr) projectedPoint = *point;
    if (commit != 0) CommitProjectedPoint();
}

void EmShaderGlobals::CommitProjectedPoint() {
    // The scale below depends on the view stored now; after SetView the point has to be committed
    // again.
    VsBool(R::kVsFixProjection, projectedPointEnable);
    if (projectedPointEnable == 0) return;
    // The stored w is not a coordinate: it is passed through to the register, so the position gets
    // its own w of 1 for the view's translation to apply.
    const EmVector4 position{projectedPoint.x, projectedPoint.y, projectedPoint.z, 1.0f};
    const EmVector4 inView = EmVector4Transform(position, view);
    // A point behind the camera has no scale: the register keeps its last value.
    if (!(inView.z > 0.0f)) return;
    // At a view depth of 4 both scales are 0.25.
    const EmVector4 scale{1.0f / inView.z, 1.0f / inView.z, 0.0f, projectedPoint.w};
    VsFloat(R::kVsProjectedScale, &scale.x, 1);
}

// ---- fog, fade and range ----

void EmShaderGlobals::SetFog(uint32_t enable, const float* fogNearIn, const float* fogFarIn,
                             const EmVector4* colorA, const EmVector4* colorB, int32_t commit) {
    fogEnable = enable;
    if (fogNearIn != nullptr) fogNear = *fogNearIn;
    if (fogFarIn != nullptr) fogFar = *fogFarIn;
    if (colorA != nullptr) fogColorA = *colorA;
    if (colorB != nullptr) fogColorB = *colorB;
    if (commit != 0) CommitFog();
}

void EmShaderGlobals::CommitFog() {
    PsBool(R::kPsFog, fogEnable);
    // Equal near and far give infinities, uploaded as they are.
    const float span = fogFar - fogNear;
    // The last two form a linear ramp z + d x w over a distance d, 1 at near and 0 at far. With 10
    // and 200 they are 1.0526 and -0.00526: at d = 10 the sum is 1, at d = 200 it is 0.
    const EmVector4 range{fogNear, fogFar, fogFar / span, -1.0f / span};
    VsFloat(R::kVsFog, &range.x, 1);
    const EmVector4 colors[2] = {fogColorA, fogColorB};
    PsFloat(R::kPsFogColors, &colors[0].x, 2);
}

void EmShaderGlobals::SetFadeColor(uint32_t enable, const float* intensity,
                                   const EmVector4* color, const float* scale, int32_t commit) {
    fadeEnable = enable;
    // The intensity lives in w and is not multiplied by the scale.
    if (intensity != nullptr) fadeColor.w = *intensity;
    // A scale given without a colour is ignored: the stored rgb is not scaled again, so repeated
    // calls cannot compound it.
    if (color != nullptr && scale != nullptr) {
        fadeColor.x = color->x * *scale;
        fadeColor.y = color->y * *scale;
        fadeColor.z = color->z * *scale;
    } else if (color != nullptr) {
        fadeColor.x = color->x;
        fadeColor.y = color->y;
        fadeColor.z = color->z;
    }
    if (commit != 0) CommitFade(enable);
}

void EmShaderGlobals::CommitFade(uint32_t enable) {
    PsBool(R::kPsFade, enable);
    // While the fade is off the colour stays out of the register, so turning it on must go through
    // here and not through the bool alone.
    if (enable != 0) PsFloat(R::kPsFadeColor, &fadeColor.x, 1);
}

void EmShaderGlobals::UploadFadeRange(uint32_t enable) {
    PsBool(R::kPsFadeRange, enable);
    if (enable == 0) return;
    const float span = fadeFar - fadeNear;
    // Same ramp as the fog's in z and w, but the second value is the span, not the far distance:
    // 0.1 and 10 give (0.1, 9.9, 1.0101, -0.10101).
    const EmVector4 range{fadeNear, span, fadeFar / span, -1.0f / span};
    VsFloat(R::kVsFadeRange, &range.x, 1);
}

void EmShaderGlobals::SetFadeRange(uint32_t enable, const float* fadeNearIn,
                                   const float* fadeFarIn, int32_t commit) {
    fadeRangeEnable = enable;
    if (fadeNearIn != nullptr) fadeNear = *fadeNearIn;
    if (fadeFarIn != nullptr) fadeFar = *fadeFarIn;
    if (commit != 0) UploadFadeRange(enable);
}

void EmShaderGlobals::CommitFadeRange(uint32_t enable) {
    // Uses the stored distances with the caller's switch and leaves fadeRangeEnable alone.
    UploadFadeRange(enable);
}

void EmShaderGlobals::UploadRange() {
    const EmVector4& p = rangeParams;
    // Three consecutive registers. Parameters 5, 10, 20 and 1000 send 0.2, 0.1, 0.05 and 0.001 as
    // reciprocals, so a parameter of 0 would send an infinity. The colour's w slot repeats its x;
    // the stored w is not sent.
    const EmVector4 range[3] = {
        p,
        {1.0f / p.x, 1.0f / p.y, 1.0f / p.z, 1.0f / p.w},
        {rangeColor.x, rangeColor.y, rangeColor.z, rangeColor.x},
    };
    VsFloat(R::kVsRangeParams, &range[0].x, 3);
}

void EmShaderGlobals::SetRangeParams(float a, float b, float c, float d, const EmVector4* color,
                                     int32_t commit) {
    rangeParams = {a, b, c, d};
    if (color != nullptr)
        rangeColor = {color->x < 0.0f ? 0.0f : color->x, color->y < 0.0f ? 0.0f : color->y,
                      color->z < 0.0f ? 0.0f : color->z, 1.0f};
    if (commit != 0) UploadRange();
}

void EmShaderGlobals::GetRangeParams(EmVector4* params, EmVector4* color) const {
    if (params != nullptr) *params = rangeParams;
    if (color != nullptr) *color = rangeColor;
}

void EmShaderGlobals::SetShadowParams(float size, float bias, float w, int32_t commit) {
    // The reciprocal is derived here so that the two cannot drift apart; the size must not be 0. A
    // size of 1024 stores about 0.000977.
    shadowParams = {size, 1.0f / size, bias, w};
    if (commit != 0) PsFloat(R::kPsShadowParams, &shadowParams.x, 1);
}

void EmShaderGlobals::UploadPsVectorTriple() {
    PsFloat(R::kPsVectorTriple, &psVectorTriple[0].x, 3);
}

void EmShaderGlobals::SetPsVectorTriple(const EmVector4* a, const EmVector4* b,
                                        const EmVector4* c, float w, int32_t commit) {
    if (a != nullptr) psVectorTriple[0] = *a;
    // Must follow the copy of a, whose own w it replaces. It applies even when a is null: x, y and
    // z are then kept and only w changes.
    psVectorTriple[0].w = w;
    if (b != nullptr) psVectorTriple[1] = *b;
    if (c != nullptr) psVectorTriple[2] = *c;
    if (commit != 0) UploadPsVectorTriple();
}

void EmShaderGlobals::GetPsVectorTriple(EmVector4* a, EmVector4* b, EmVector4* c) const {
    if (a != nullptr) {
        *a = psVectorTriple[0];
        // The stored w is hidden from the caller, so writing the triple back needs that w from
        // elsewhere, as the setter's separate argument.
        a->w = 1.0f;
    }
    if (b != nullptr) *b = psVectorTriple[1];
    if (c != nullptr) *c = psVectorTriple[2];
}

void EmShaderGlobals::SetPsVector(uint32_t reg, float x, float y, float z, float w) {
    // Register values sent this way have no field in the block, so no later reset or upload here
    // can repeat them; the caller has to send them again.
    const EmVector4 v{x, y, z, w};
    PsFloat(reg, &v.x, 1);
}

void EmShaderGlobals::SetPsVector82(float x, float y, float z, float w) {
    SetPsVector(82, x, y, z, w);
}
void EmShaderGlobals::SetPsVector83(float x, float y, float z, float w) {
    SetPsVector(83, x, y, z, w);
}
void EmShaderGlobals::SetPsVector86(float x, float y, float z, float w) {
    SetPsVector(86, x, y, z, w);
}
void EmShaderGlobals::SetPsVector87(float x, float y, float z, float w) {
    SetPsVector(87, x, y, z, w);
}

}  // namespace Prelk::Eva
