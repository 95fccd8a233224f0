// The four shader constant tables a program's constant set names: the global matrices, the
// global values and the vertex and pixel material constants, each entry a name and its count of
// float values. A constant's index in its table is its bit in the program's constant set.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

enum class EmConstantCategory : uint32_t {
    kGlobalMatrix = 0,
    kGlobalValue = 1,
    kVertexMaterial = 2,
    kPixelMaterial = 3,
};
inline constexpr uint32_t kEmConstantCategories = 4;

struct EmShaderConstant {
    const char* name;
    uint32_t floats;
};

// The table's entries and their number.
const EmShaderConstant* EmGetConstantTable(EmConstantCategory category, uint32_t* count);
// The index of the constant named so (letter case ignored); -1 when the table has none.
int32_t EmFindShaderConstant(EmConstantCategory category, const char* name);

}  // namespace Prelk::Eva
