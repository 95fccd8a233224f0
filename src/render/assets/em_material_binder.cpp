// Constant binders: which parameters feed which material constant, the starting values, and the
// upload of every kind to its registers.
#include "render/assets/em_material_binder.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/em_math.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {
namespace {

// The inverse of `source` through the last few matrices this thread inverted. One upload
// inverts the world, its rotation and the world-view for several binders (each light's vector
// and eye position, for both shader stages), and the lists and passes of a model upload the same
// ones again; the inverse of the same bytes is the same, so it is computed once.
void CachedInverse(EmMatrix* out, const EmMatrix& source) {
    struct Entry {
        EmMatrix source;
        EmMatrix inverse;
        bool used = false;
    };
    constexpr uint32_t kEntries = 4;
    thread_local Entry entries[kEntries];
    thread_local uint32_t next = 0;
    // The binders of one kind follow each other (a light's vector for every light, both
    // stages' eye), so the entry that answered last is asked first.
    thread_local uint32_t last = 0;
    for (uint32_t i = 0; i < kEntries; ++i) {
        const uint32_t at = (last + i) % kEntries;
        const Entry& e = entries[at];
        if (e.used && std::memcmp(&e.source, &source, sizeof source) == 0) {
            last = at;
            *out = e.inverse;
            return;
        }
    }
    last = next % kEntries;
    Entry& e = entries[next++ % kEntries];
    e.source = source;
    e.inverse.SetInverse(source);
    e.used = true;
    *out = e.inverse;
}

// A material constant kind in the vertex table's numbering: its parameters for family 0 (-1 for
// a spare component), how far the parameters move per family number, its first kind, its
// register (and how far that moves per family number), and the number of the vector that writes
// its components together (-1 for none; and how far that moves per family number).
struct MaterialKind {
    int8_t parameters[4];
    int8_t parameterStride;
    int8_t firstKind;
    uint8_t reg;
    uint8_t regStride;
    int8_t vector;
    int8_t vectorStride;
};

constexpr MaterialKind kMaterialKinds[32] = {
    {{0, 1, 2, 3}, 0, 0, 65, 3, 82, 0},        {{0, 1, 2, 3}, 0, 0, 65, 3, 82, 0},
    {{0, 1, 2, 3}, 0, 0, 65, 3, 82, 0},        {{0, 1, 2, 3}, 0, 0, 65, 3, 82, 0},
    {{4, 5, 6, -1}, 0, 4, 66, 3, 83, 0},       {{4, 5, 6, -1}, 0, 4, 66, 3, 83, 0},
    {{4, 5, 6, -1}, 0, 4, 66, 3, 83, 0},       {{4, 5, 6, -1}, 0, 4, 66, 3, 83, 0},
    {{7, 8, 9, 10}, 0, 8, 59, 0, 84, 0},       {{7, 8, 9, 10}, 0, 9, 61, 0, 84, 0},
    {{11, 12, -1, -1}, 0, 10, 77, 0, -1, 0},   {{13, 14, -1, -1}, 0, 11, 78, 0, -1, 0},
    {{15, 16, 17, 18}, 0, 12, 79, 0, 85, 0},   {{19, 20, -1, -1}, 2, 13, 80, 1, -1, 0},
    {{19, 20, -1, -1}, 2, 13, 80, 1, -1, 0},   {{19, 20, -1, -1}, 2, 13, 80, 1, -1, 0},
    {{19, 20, -1, -1}, 2, 13, 80, 1, -1, 0},   {{27, 28, 29, 30}, 4, 17, 84, 1, 86, 1},
    {{27, 28, 29, 30}, 4, 17, 84, 1, 86, 1},   {{27, 28, 29, 30}, 4, 17, 84, 1, 86, 1},
    {{27, 28, 29, 30}, 4, 17, 84, 1, 86, 1},   {{43, 44, 45, 46}, 4, 21, 88, 1, 90, 1},
    {{43, 44, 45, 46}, 4, 21, 88, 1, 90, 1},   {{51, 52, 53, 54}, 4, 23, 90, 1, 92, 1},
    {{51, 52, 53, 54}, 4, 23, 90, 1, 92, 1},   {{59, 60, 61, 62}, 0, 25, 8, 0, 96, 0},
    {{63, 64, 65, -1}, 0, 26, 97, 0, -1, 0},   {{66, 67, -1, -1}, 0, 27, 92, 0, -1, 0},
    {{68, 69, 70, -1}, 0, 28, 93, 0, -1, 0},   {{71, 72, -1, -1}, 0, 29, 94, 0, -1, 0},
    {{73, 74, 75, 76}, 0, 30, 96, 0, 94, 0},   {{77, 78, 79, 80}, 0, 31, 98, 0, 95, 0},
};
constexpr int32_t kVsFlagKind = 25;
constexpr int32_t kBrushKind = 31;

// The vertex-table kind of a material binder: the pixel table has no "VsFlag".
int32_t VertexKind(EmConstantCategory category, int32_t kind) {
    if (category == EmConstantCategory::kPixelMaterial) return kind < kVsFlagKind ? kind : kind + 1;
    return kind;
}

bool IsMaterial(EmConstantCategory category) {
    return category == EmConstantCategory::kVertexMaterial ||
           category == EmConstantCategory::kPixelMaterial;
}

// Global value kinds.
enum GlobalValue : int32_t {
    kElapsedVs = 0,
    kElapsedPs = 1,
    kFadeColor = 2,
    kSkinningEnable = 3,
    kAmbOclColor = 4,
    kProjScale = 5,
    kLightVecVs = 6,   // 6-9
    kLightVecPs = 10,  // 10-13
    kEyePosVs = 14,
    kEyePosPs = 15,
    kRimLightVs = 16,
    kRimLightPs = 17,
    kUserFlag = 18,  // 18-21
};

// Held values may come from any file: out-of-range ones saturate instead of overflowing.
int32_t ToInteger(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

EmMatrix Transposed(const EmMatrix& m) {
    EmMatrix t = m;
    t.Transpose();
    return t;
}

// Four floats the compiler keeps in one vector register (GCC and Clang both have the type).
// Every lane sums its four products in the order EmMatrixMultiply sums them, so the bits are
// those of the one-float-at-a-time product.
using Lanes = float __attribute__((vector_size(16)));

Lanes LoadRow(const EmMatrix& m, int r) {
    Lanes v;
    std::memcpy(&v, m.m[r], sizeof v);
    return v;
}

// a x b.
void Product(EmMatrix& out, const EmMatrix& a, const EmMatrix& b) {
    const Lanes b0 = LoadRow(b, 0), b1 = LoadRow(b, 1), b2 = LoadRow(b, 2), b3 = LoadRow(b, 3);
    Lanes rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = b0 * a.m[r][0] + b1 * a.m[r][1] + b2 * a.m[r][2] + b3 * a.m[r][3];
    std::memcpy(out.m, rows, sizeof rows);
}

// transpose(a x b), written straight to its transposed places: row c holds column c of the
// product, which the columns of a weighted by column c of b give.
void ProductTransposed(EmMatrix& out, const EmMatrix& a, const EmMatrix& b) {
    Lanes columns[4];
    for (int k = 0; k < 4; ++k) columns[k] = Lanes{a.m[0][k], a.m[1][k], a.m[2][k], a.m[3][k]};
    Lanes rows[4];
    for (int c = 0; c < 4; ++c)
        rows[c] = columns[0] * b.m[0][c] + columns[1] * b.m[1][c] + columns[2] * b.m[2][c] +
                  columns[3] * b.m[3][c];
    std::memcpy(out.m, rows, sizeof rows);
}

}  // namespace

void EmConstantBinder::Init(EmConstantCategory category, int32_t kind, uint32_t handle) {
    category_ = category;
    kind_ = kind;
    handle_ = handle;
    next = nullptr;
    number_ = 0;
    std::memset(values_, 0, sizeof values_);
    for (float& scale : scales_) scale = 1.0f;
    scaledMask_ = 0;
    vertexKind_ = 0;
    register_ = 0;
    if (category == EmConstantCategory::kGlobalValue) {
        if (kind >= kLightVecVs && kind < kEyePosVs) number_ = (kind - kLightVecVs) % 4;
        if (kind >= kUserFlag) number_ = kind - kUserFlag;
        return;
    }
    if (!IsMaterial(category)) return;
    const int32_t k = VertexKind(category, kind);
    number_ = k - kMaterialKinds[k].firstKind;
    vertexKind_ = k;
    register_ = kMaterialKinds[k].reg + kMaterialKinds[k].regStride * static_cast<uint32_t>(number_);
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t p = ParameterOf(c);
        // Spare components: the specular colour's fourth starts at 1 like its others.
        values_[c] = p >= 0 ? static_cast<float>(EmShaderConstants::GetParameterInfo(p)->defaultValue)
                     : (k >= 4 && k <= 7)   ? 1.0f
                                            : 0.0f;
        if (p >= 0) {
            scales_[c] = EmShaderConstants::GetParameterInfo(p)->scale;
            scaledMask_ |= 1u << c;
        }
    }
}

int32_t EmConstantBinder::ParameterOf(int32_t c) const {
    if (!IsMaterial(category_) || c < 0 || c > 3) return -1;
    const MaterialKind& info = kMaterialKinds[VertexKind(category_, kind_)];
    const int32_t base = info.parameters[c];
    return base < 0 ? -1 : base + info.parameterStride * number_;
}

float EmConstantBinder::GetShaderValue(int32_t c) const {
    if (c < 0 || c > 3) return 0.0f;
    return (scaledMask_ >> c & 1u) != 0 ? values_[c] * scales_[c] : values_[c];
}

int32_t EmConstantBinder::Reach(int32_t number, int32_t count, int32_t* first) const {
    if (!IsMaterial(category_) || count < 1) return 0;
    const MaterialKind& info = kMaterialKinds[vertexKind_];
    if (info.vector >= 0 && number == info.vector + info.vectorStride * number_) {
        *first = 0;
        return count < 4 ? count : 4;
    }
    for (int32_t c = 0; c < 4; ++c) {
        if (ParameterOf(c) != number) continue;
        *first = c;
        return 1;
    }
    return 0;
}

void EmConstantBinder::Hold(int32_t c, float v) {
    // The flags are integers in the shader: what is held is what the upload will send.
    values_[c] = vertexKind_ == kVsFlagKind ? static_cast<float>(ToInteger(v)) : v;
}

int32_t EmConstantBinder::GetParameter(int32_t number, float* values, int32_t count) const {
    int32_t first = 0;
    const int32_t n = Reach(number, count, &first);
    for (int32_t i = 0; i < n; ++i) values[i] = GetShaderValue(first + i);
    return n > 0 ? 1 : 0;
}

int32_t EmConstantBinder::SetParameter(int32_t number, const float* values, int32_t count) {
    int32_t first = 0;
    const int32_t n = Reach(number, count, &first);
    // A spare component has the scale 1, so it holds the value itself.
    for (int32_t i = 0; i < n; ++i)
        Hold(first + i, static_cast<float>(static_cast<double>(values[i]) / scales_[first + i]));
    return n > 0 ? 1 : 0;
}

int32_t EmConstantBinder::GetUnits(int32_t number, int32_t* values, int32_t count) const {
    int32_t first = 0;
    const int32_t n = Reach(number, count, &first);
    for (int32_t i = 0; i < n; ++i) values[i] = ToInteger(values_[first + i]);
    return n > 0 ? 1 : 0;
}

int32_t EmConstantBinder::SetUnits(int32_t number, const int32_t* values, int32_t count) {
    int32_t first = 0;
    const int32_t n = Reach(number, count, &first);
    for (int32_t i = 0; i < n; ++i) Hold(first + i, static_cast<float>(values[i]));
    return n > 0 ? 1 : 0;
}

int32_t EmConstantBinder::WriteParameters(std::string* out) const {
    int32_t written = 0;
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t p = ParameterOf(c);
        if (p < 0) continue;
        char record[40] = {};
        std::memcpy(record, EmShaderConstants::GetParameterInfo(p)->name, 32);
        // Whole units go out as integers, so reading the file back gives the same values.
        const bool whole = values_[c] == std::trunc(values_[c]) && std::fabs(values_[c]) < 2e9f;
        const uint16_t type = whole ? kEmValueInteger : kEmValueFloat, cls = 0;
        const int32_t asInteger = whole ? static_cast<int32_t>(values_[c]) : 0;
        const float asFloat = GetShaderValue(c);
        std::memcpy(record + 32, &type, 2);
        std::memcpy(record + 34, &cls, 2);
        if (whole)
            std::memcpy(record + 36, &asInteger, 4);
        else
            std::memcpy(record + 36, &asFloat, 4);
        out->append(record, sizeof record);
        ++written;
    }
    return written;
}

void EmConstantBinder::Upload(EmRenderView* view) const {
    if (view == nullptr) return;
    if (IsMaterial(category_)) {
        EmShaderGlobals* sg = view->GetShaderGlobals();
        UploadMaterial(sg, view->animationChannel, sg->GetUploadWriter());
    } else {
        EmShaderGlobals* sg = view->GetShaderGlobals();
        UploadGlobal(sg, sg->GetUploadWriter());
    }
}

void EmConstantBinder::UploadMaterial(EmShaderGlobals* sg, uint32_t channels,
                                      Afx::CommandBuffer* writer) const {
    const bool pixel = category_ == EmConstantCategory::kPixelMaterial;
    const int32_t k = vertexKind_;
    const uint32_t reg = register_;
    auto send = [&](uint32_t r, const float* v, uint32_t count) {
        if (writer == nullptr) return;
        if (pixel)
            writer->SetPixelShaderConstantF(r, v, count);
        else
            writer->SetVertexShaderConstantF(r, v, count);
    };
    // All four at once, as GetShaderValue gives them (a component without a parameter has the
    // scale 1).
    alignas(16) float v[4];
    for (int32_t c = 0; c < 4; ++c) v[c] = values_[c] * scales_[c];
    if (k < 8) {
        // Diffuse and specular: light n's colour; the material colour enters light 0 only.
        const EmVector4& d = k < 4 ? sg->lightColorA[number_] : sg->lightColorB[number_];
        const float m[3] = {number_ == 0 ? v[0] : 1.0f, number_ == 0 ? v[1] : 1.0f,
                            number_ == 0 ? v[2] : 1.0f};
        const float out[4] = {d.x * m[0] * d.w, d.y * m[1] * d.w, d.z * m[2] * d.w, 1.0f};
        send(reg, out, 1);
    } else if (k == 8) {
        const EmVector4& a = sg->ambientMiddle;
        const float out[4] = {v[0] * a.x * a.w, v[1] * a.y * a.w, v[2] * a.z * a.w, 1.0f};
        send(reg, out, 1);
    } else if (k == 9) {
        EmVector4 h[3];
        sg->GetAmbientQuadratic(&h[0]);
        sg->GetAmbientLinear(&h[1]);
        sg->GetAmbientConstant(&h[2]);
        for (uint32_t i = 0; i < 3; ++i) {
            const float out[4] = {v[0] * h[i].x, v[1] * h[i].y, v[2] * h[i].z, 1.0f};
            send(reg + i, out, 1);
        }
    } else if (k == 12) {
        const EmVector4& d = sg->lightColorA[0];
        const float out[4] = {v[0] * d.x, v[1] * d.y, v[2] * d.z, v[3]};
        send(reg, out, 1);
    } else if (k >= 13 && k <= 16) {
        if ((channels >> (16 + number_) & 1u) != 0) {
            send(reg, &sg->materialColors[4 + number_].x, 1);
        } else {
            const float out[4] = {v[0], v[1], 0.0f, 0.0f};
            send(reg, out, 1);
        }
    } else if (k >= 17 && k <= 20) {
        send(reg, (channels >> number_ & 1u) != 0 ? &sg->materialColors[number_].x : v, 1);
    } else if (k == kVsFlagKind) {
        const int32_t flags[4] = {ToInteger(values_[0]), ToInteger(values_[1]),
                                  ToInteger(values_[2]), ToInteger(values_[3])};
        if (writer != nullptr) writer->SetVertexShaderConstantB(reg, flags, 4);
    } else if (k == kBrushKind && sg->materialBlendEnable != 0) {
        const float f = sg->materialBlendFactor;
        const EmVector4& t = sg->materialBlendTarget;
        const float out[4] = {v[0] + (t.x - v[0]) * f, v[1] + (t.y - v[1]) * f,
                              v[2] + (t.z - v[2]) * f, v[3] + (t.w - v[3]) * f};
        send(reg, out, 1);
    } else {
        send(reg, v, 1);
    }
}

void EmConstantBinder::UploadGlobal(EmShaderGlobals* sg, Afx::CommandBuffer* writer) const {
    auto vs = [&](uint32_t r, const float* v, uint32_t count) {
        if (writer != nullptr) writer->SetVertexShaderConstantF(r, v, count);
    };
    auto ps = [&](uint32_t r, const float* v, uint32_t count) {
        if (writer != nullptr) writer->SetPixelShaderConstantF(r, v, count);
    };
    auto either = [&](bool vertex, uint32_t r, const float* v) {
        if (vertex)
            vs(r, v, 1);
        else
            ps(r, v, 1);
    };
    if (category_ == EmConstantCategory::kGlobalMatrix) {
        EmMatrix m;
        switch (kind_) {
            case 0:  // WVP
                sg->UploadWVP();
                return;
            case 1:  // VP
                ProductTransposed(m, sg->view, sg->projection);
                vs(4, &m.m[0][0], 4);
                return;
            case 2:    // WLP_PM
            case 3:    // WLPB_PM
            case 8:    // WLP_SM
            case 9: {  // WLPB_SM
                const uint32_t camera = kind_ < 8 ? 0u : 1u;
                EmMatrix light;
                sg->GetLightViewProjection(camera, &light);
                if (kind_ == 3 || kind_ == 9) {
                    EmMatrix worldLight;
                    Product(worldLight, sg->world, light);
                    ProductTransposed(m, worldLight, sg->lightCamera[camera].textureBias);
                } else {
                    ProductTransposed(m, sg->world, light);
                }
                static constexpr uint32_t kRegisters[10] = {0, 0, 24, 28, 0, 0, 0, 0, 16, 20};
                vs(kRegisters[kind_], &m.m[0][0], 4);
                if (kind_ == 2) {
                    // The stereo separation of the projection map: zero without stereo output.
                    const float stereo[4] = {Afx::Device::GetInstance().GetStereoValue(), 0.0f,
                                             0.0f, 0.0f};
                    vs(44, stereo, 1);
                }
                return;
            }
            case 4: {  // WVP_Prev
                EmMatrix worldView;
                Product(worldView, sg->savedWorld, sg->savedView);
                ProductTransposed(m, worldView, sg->savedProjection2);
                vs(8, &m.m[0][0], 4);
                return;
            }
            case 5:  // WIT
                CachedInverse(&m, sg->world);
                vs(12, &m.m[0][0], 4);
                return;
            case 6:  // WV
                sg->GetWorldView(&m);
                m = Transposed(m);
                vs(32, &m.m[0][0], 3);
                return;
            case 7:  // W
                m = Transposed(sg->world);
                vs(36, &m.m[0][0], 3);
                return;
            default:
                return;
        }
    }
    if (category_ != EmConstantCategory::kGlobalValue) return;
    if (kind_ == kElapsedVs || kind_ == kElapsedPs) {
        either(kind_ == kElapsedVs, 95, &sg->elapsedVector.x);
    } else if (kind_ == kFadeColor) {
        ps(51, &sg->psVectorTriple[0].x, 3);
    } else if (kind_ == kSkinningEnable) {
        sg->SetSkinningEnable(sg->skinningEnable, 1);
    } else if (kind_ == kAmbOclColor) {
        sg->SetVertexSwitch(sg->vertexSwitch, nullptr, 1);
    } else if (kind_ == kProjScale) {
        sg->CommitProjectedPoint();
    } else if (kind_ >= kLightVecVs && kind_ < kEyePosVs) {
        EmMatrix rotation = sg->world;
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
        EmMatrix inverse;
        CachedInverse(&inverse, rotation);
        const EmVector4& l = sg->lightVector[number_];
        float out[4];
        for (int32_t c = 0; c < 4; ++c)
            out[c] = -(l.x * inverse.m[0][c] + l.y * inverse.m[1][c] + l.z * inverse.m[2][c]);
        const uint32_t reg = 64 + 3 * static_cast<uint32_t>(number_);
        either(kind_ < kLightVecPs, reg, out);
    } else if (kind_ == kEyePosVs || kind_ == kEyePosPs) {
        EmMatrix worldView, inverse;
        sg->GetWorldView(&worldView);
        CachedInverse(&inverse, worldView);
        either(kind_ == kEyePosVs, 76, inverse.m[3]);
    } else if (kind_ == kRimLightVs || kind_ == kRimLightPs) {
        float rim[4];
        EmShaderConstants::ComputeRimLight(*sg, rim);
        either(kind_ == kRimLightVs, 60, rim);
    } else if (kind_ >= kUserFlag && kind_ < kUserFlag + 4) {
        const int32_t flag = static_cast<int32_t>(sg->userFlags[number_]);
        sg->SetVsBoolConstants(12 + static_cast<uint32_t>(number_), &flag, 1);
    }
}

}  // namespace Prelk::Eva
