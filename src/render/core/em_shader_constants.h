// The four shader constant tables a program's constant set names: the global matrices, the
// global values and the vertex and pixel material constants, each entry a name and its count of
// float values. A constant's index in its table is its bit in the program's constant set.
// Beside them the 81 named material parameters ("MatDifR" and the rest) that material libraries
// set: held in whole table units, turned into shader floats by their scale.
#pragma once

#include <cstddef>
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

// The constant set of a program as six words (em_shader_table.h): word 0 global matrices, word 1
// global values, words 2-3 vertex and 4-5 pixel material constants. Bits beyond a table's
// entries are never set or reported.
void EmMaskSet(uint32_t* words, EmConstantCategory category, uint32_t bit);
bool EmMaskTest(const uint32_t* words, EmConstantCategory category, uint32_t bit);
bool EmMaskTestAny(const uint32_t* words, EmConstantCategory category);

inline constexpr int32_t kEmParameterCount = 81;
inline constexpr uint32_t kEmParameterNameLength = 32;

// One row of the parameter table.
struct EmParameterInfo {
    char name[kEmParameterNameLength];
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    float scale;  // table units to shader floats
    int32_t step;
};
static_assert(sizeof(EmParameterInfo) == 52);

class EmShaderGlobals;

// Lookups by name ignore letter case; names are read up to 32 bytes (a full field needs no NUL).
class EmShaderConstants {
public:
    static int32_t FindParameter(const char* name);
    static int32_t FindGlobalMatrix(const char* name);
    static int32_t FindGlobalValue(const char* name);
    static int32_t FindVsConstant(const char* name);
    static int32_t FindPsConstant(const char* name);
    // Null outside the table.
    static const char* GetVsConstantName(int32_t index);
    static const char* GetPsConstantName(int32_t index);
    static const EmParameterInfo* GetParameterInfo(int32_t index);
    // The rim light the RimLight constants upload: from the view's forward axis, light 0, the
    // ambient extra colour and the two rim factors after it.
    static void ComputeRimLight(const EmShaderGlobals& globals, float out[4]);
};

}  // namespace Prelk::Eva
