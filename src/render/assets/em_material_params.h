// A material's parameter block: one constant binder per constant its program reads, the global
// binders (matrices, view-wide values) in one list and the material binders (vertex and pixel
// material constants, which hold the named parameters) in another.
#pragma once

#include <cstdint>
#include <string>

#include "render/assets/em_material_binder.h"

namespace Prelk::Eva {

class EmRenderView;

// Upload flags.
inline constexpr uint32_t kEmUploadGlobals = 1u << 0;
inline constexpr uint32_t kEmUploadMaterial = 1u << 1;

class EmMaterialParams {
public:
    EmMaterialParams() = default;
    ~EmMaterialParams() { Release(); }
    EmMaterialParams(const EmMaterialParams&) = delete;
    EmMaterialParams& operator=(const EmMaterialParams&) = delete;

    // Appends, in bit order, a binder per set bit of the six mask words (em_shader_table.h);
    // constants whose binder cannot be had (full pool) are left out.
    void BindToProgram(const uint32_t* masks);
    // Bit 0: every global binder, bit 1: every material binder, in list order.
    void Upload(EmRenderView* view, uint32_t flags) const;
    // Offers the value(s) to every material binder; 1 when any took them. `count` values of the
    // value type (kEmValueInteger: whole table units; kEmValueFloat: shader floats) go to a
    // vector number (82-96), one to a single number (0-80); see EmConstantBinder::SetParameter.
    int32_t SetParameter(int32_t number, const void* values, int32_t count, int32_t valueType);
    // One value.
    int32_t SetParameter(int32_t number, const void* value, int32_t valueType) {
        return SetParameter(number, value, 1, valueType);
    }
    // The first material binder that answers 1 ends the search; otherwise the last answer (0
    // for an empty block), and `values` is left as it was.
    int32_t GetParameter(int32_t number, void* values, int32_t count, int32_t valueType) const;
    int32_t GetParameter(int32_t number, void* value, int32_t valueType) const {
        return GetParameter(number, value, 1, valueType);
    }
    // Appends each material binder's 40-byte parameter records; returns how many.
    int32_t WriteParameters(std::string* out) const;
    // Every binder back to the pool; both lists empty.
    void Release();
    // The parameter records a program with these masks writes: the table counts of the set
    // constants, globals and material constants apart.
    static void CountParameterRecords(const uint32_t* masks, int32_t* globalCount,
                                      int32_t* materialCount);

    const EmConstantBinder* GetGlobalBinders() const { return globals_; }
    const EmConstantBinder* GetMaterialBinders() const { return materials_; }
    int32_t CountBinders() const;

private:
    EmConstantBinder* globals_ = nullptr;
    EmConstantBinder* materials_ = nullptr;
};

}  // namespace Prelk::Eva
