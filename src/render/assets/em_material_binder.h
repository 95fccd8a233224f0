// A constant binder: one shader constant a material's program reads. Global binders (matrices
// and view-wide values) compute their constant from the view's shader globals at upload; material
// binders also hold the values of the named material parameters that feed their constant, in the
// parameter table's whole units, and turn them into shader floats by the table's scale when they
// upload. Binders live in the binder pool's slots and link into a material's two lists.
#pragma once

#include <cstdint>
#include <string>

#include "render/core/em_shader_constants.h"

namespace Prelk::Afx {
class CommandBuffer;
}

namespace Prelk::Eva {

class EmRenderView;
class EmShaderGlobals;

// Value types of the parameter operations.
inline constexpr int32_t kEmValueInteger = 0;
inline constexpr int32_t kEmValueFloat = 1;

class EmConstantBinder {
public:
    // Sets the kind, its family number (light, layer, colour or slot 0-3 of numbered kinds) and
    // its starting values; clears the link.
    void Init(EmConstantCategory category, int32_t kind, uint32_t handle);

    EmConstantCategory GetCategory() const { return category_; }
    int32_t GetKind() const { return kind_; }
    int32_t GetNumber() const { return number_; }
    uint32_t GetHandle() const { return handle_; }
    EmConstantBinder* next = nullptr;

    // Material binders: 1 when the number is one of this binder's and its values were read or
    // written; 0 otherwise (global binders own none, and neither does a count below 1). A single
    // number (0-80) moves one value; a vector number (82-96) moves `count` components from the
    // first (a count above 4 acts as 4). Values are shader floats (whole units times the scale);
    // the vertex flags keep only the integer part of what they are given.
    int32_t GetParameter(int32_t number, float* values, int32_t count) const;
    int32_t SetParameter(int32_t number, const float* values, int32_t count);
    // Appends a 40-byte material-library record (class 0) per parameter this binder carries:
    // whole units as integers, others as shader floats; returns how many.
    int32_t WriteParameters(std::string* out) const;
    // Records the constant's upload through the view's shader globals.
    void Upload(EmRenderView* view) const;
    // The value of component c as the shader sees it.
    float GetShaderValue(int32_t c) const;

private:
    // The parameter of component c, -1 for none (spare components).
    int32_t ParameterOf(int32_t c) const;
    // The components `number` with `count` reaches: 0 when none, else how many from *first.
    int32_t Reach(int32_t number, int32_t count, int32_t* first) const;
    // The parameter block's integer value type: whole units in and out, no scale.
    int32_t GetUnits(int32_t number, int32_t* values, int32_t count) const;
    int32_t SetUnits(int32_t number, const int32_t* values, int32_t count);
    // Holds v (whole units) in component c; the vertex flags keep it as an integer.
    void Hold(int32_t c, float v);
    // `writer` is the shader globals' upload writer, asked once per parameter block; null
    // records nothing (the lazily kept products, inverses and ambient terms are still brought
    // up to date).
    void UploadGlobal(EmShaderGlobals* sg, Afx::CommandBuffer* writer) const;
    void UploadMaterial(EmShaderGlobals* sg, uint32_t channels, Afx::CommandBuffer* writer) const;

    friend class EmMaterialParams;

    EmConstantCategory category_ = EmConstantCategory::kGlobalMatrix;
    int32_t kind_ = -1;
    int32_t number_ = 0;
    uint32_t handle_ = 0xFFFFFFFFu;
    float values_[4] = {};
    // Each component's parameter scale, taken once at Init (bit c of scaledMask_ set when
    // component c has a parameter; the others hold 1, which leaves any value as it is): an
    // upload then multiplies all four at once, with no per-component choice to mispredict.
    float scales_[4] = {};
    uint32_t scaledMask_ = 0;
    // Material binders: the kind counted over both stages and the first register, from Init.
    int32_t vertexKind_ = 0;
    uint32_t register_ = 0;
};

}  // namespace Prelk::Eva
