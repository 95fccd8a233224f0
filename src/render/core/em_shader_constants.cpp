// The shader constant tables.
#include "render/core/em_shader_constants.h"

#include <algorithm>
#include <iterator>

#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {

namespace {

// An entry's position is its public index: the Find functions return it and the masks use it as a
// bit number. Reordering or inserting rows therefore changes the meaning of every index and mask
// already stored. These ten entries take bits 0 to 9 of mask word 0.
constexpr EmShaderConstant kGlobalMatrices[] = {
    {"WVP", 16}, {"VP", 16}, {"WLP_PM", 16}, {"WLPB_PM", 16}, {"WVP_Prev", 16},
    {"WIT", 16}, {"WV", 12}, {"W", 12},      {"WLP_SM", 16},  {"WLPB_SM", 16},
};

// Has mask word 1 to itself, bits 0 to 21. A table of more than 32 entries would run into word 2,
// where the vertex material bits begin.
constexpr EmShaderConstant kGlobalValues[] = {
    {"Elapsed_VS", 4},   {"Elapsed_PS", 4},   {"FadeColor", 3},    {"SkinningEnable", 1},
    {"AmbOclColor", 3},  {"ProjScale", 1},    {"LightVec0_VS", 3}, {"LightVec1_VS", 3},
    {"LightVec2_VS", 3}, {"LightVec3_VS", 3}, {"LightVec0_PS", 3}, {"LightVec1_PS", 3},
    {"LightVec2_PS", 3}, {"LightVec3_PS", 3}, {"EyePos_VS", 4},    {"EyePos_PS", 4},
    {"RimLight_VS", 4},  {"RimLight_PS", 4},  {"UserFlag0_VS", 1}, {"UserFlag1_VS", 1},
    {"UserFlag2_VS", 1}, {"UserFlag3_VS", 1},
};

// Its 32 entries fill mask word 2 exactly; a 33rd would land in word 3, which no other category
// uses.
constexpr EmShaderConstant kVertexMaterials[] = {
    {"MatDif0_VS", 4},    {"MatDif1_VS", 4},   {"MatDif2_VS", 4},    {"MatDif3_VS", 4},
    {"MatSpc0_VS", 3},    {"MatSpc1_VS", 3},   {"MatSpc2_VS", 3},    {"MatSpc3_VS", 3},
    {"MatAmbUni_VS", 4},  {"MatAmb_VS", 4},    {"Spc_VS", 2},        {"Rim_VS", 2},
    {"SSS_VS", 4},        {"TexScrl0_VS", 2},  {"TexScrl1_VS", 2},   {"TexScrl2_VS", 2},
    {"TexScrl3_VS", 2},   {"MatCol0_VS", 4},   {"MatCol1_VS", 4},    {"MatCol2_VS", 4},
    {"MatCol3_VS", 4},    {"MatScale0_VS", 4}, {"MatScale1_VS", 4},  {"MatOffset0_VS", 4},
    {"MatOffset1_VS", 4}, {"VsFlag", 4},       {"Reflection_VS", 3}, {"Fade_VS", 2},
    {"Incd_VS", 2},       {"Grad_VS", 3},      {"GlareCol_VS", 4},   {"Brush_VS", 4},
};

// Runs parallel to the vertex table only up to index 24. VsFlag has no pixel counterpart, so
// Reflection is 26 there and 25 here, and an index from one table must not be used in the other.
constexpr EmShaderConstant kPixelMaterials[] = {
    {"MatDif0_PS", 4},    {"MatDif1_PS", 4},    {"MatDif2_PS", 4},   {"MatDif3_PS", 4},
    {"MatSpc0_PS", 3},    {"MatSpc1_PS", 3},    {"MatSpc2_PS", 3},   {"MatSpc3_PS", 3},
    {"MatAmbUni_PS", 4},  {"MatAmb_PS", 4},     {"Spc_PS", 2},       {"Rim_PS", 2},
    {"SSS_PS", 4},        {"TexScrl0_PS", 2},   {"TexScrl1_PS", 2},  {"TexScrl2_PS", 2},
    {"TexScrl3_PS", 2},   {"MatCol0_PS", 4},    {"MatCol1_PS", 4},   {"MatCol2_PS", 4},
    {"MatCol3_PS", 4},    {"MatScale0_PS", 4},  {"MatScale1_PS", 4}, {"MatOffset0_PS", 4},
    {"MatOffset1_PS", 4}, {"Reflection_PS", 3}, {"Fade_PS", 2},      {"Incd_PS", 2},
    {"Grad_PS", 3},       {"GlareCol_PS", 4},   {"Brush_PS", 4},
};

// The arrays take their size from their rows, so this is what stops a row being lost or added
// unnoticed, which would shift the indices and mask bits after it.
static_assert(std::size(kGlobalMatrices) == 10 && std::size(kGlobalValues) == 22 &&
              std::size(kVertexMaterials) == 32 && std::size(kPixelMaterials) == 31);

// The position is the index that FindParameter returns and GetParameterInfo takes. The array has a
// fixed size: too many rows do not compile, but too few leave zero-filled entries at the end that
// the search still visits.
constexpr EmParameterInfo kParameters[kEmParameterCount] = {
    {"MatDifR", 0, 100, 100, 0.01f, 1},
    {"MatDifG", 0, 100, 100, 0.01f, 1},
    {"MatDifB", 0, 100, 100, 0.01f, 1},
    {"MatDifScale", 0, 1000, 100, 0.01f, 1},
    {"MatSpcR", 0, 100, 100, 0.01f, 1},
    {"MatSpcG", 0, 100, 100, 0.01f, 1},
    {"MatSpcB", 0, 100, 100, 0.01f, 1},
    {"MatAmbR", 0, 100, 100, 0.01f, 1},
    {"MatAmbG", 0, 100, 100, 0.01f, 1},
    {"MatAmbB", 0, 100, 100, 0.01f, 1},
    {"MatAmbScale", 0, 1000, 100, 0.01f, 1},
    {"SpcCoeff", 0, 10000, 100, 0.01f, 1},
    {"SpcPower", 1, 12800, 800, 0.01f, 100},
    {"RimCoeff", -1000, 1000, 0, 0.01f, 1},
    {"RimPower", 1, 12800, 800, 0.01f, 100},
    {"SssR", 0, 100, 100, 0.01f, 1},
    {"SssG", 0, 100, 50, 0.01f, 1},
    {"SssB", 0, 100, 50, 0.01f, 1},
    {"SssA", 0, 100, 50, 0.01f, 1},
    {"TexScrl0U", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl0V", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl1U", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl1V", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl2U", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl2V", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl3U", -1000, 1000, 0, 0.01f, 1},
    {"TexScrl3V", -1000, 1000, 0, 0.01f, 1},
    {"MatCol0R", 0, 100, 100, 0.01f, 1},
    {"MatCol0G", 0, 100, 100, 0.01f, 1},
    {"MatCol0B", 0, 100, 100, 0.01f, 1},
    {"MatCol0A", 0, 100, 100, 0.01f, 1},
    {"MatCol1R", 0, 100, 100, 0.01f, 1},
    {"MatCol1G", 0, 100, 100, 0.01f, 1},
    {"MatCol1B", 0, 100, 100, 0.01f, 1},
    {"MatCol1A", 0, 100, 100, 0.01f, 1},
    {"MatCol2R", 0, 100, 100, 0.01f, 1},
    {"MatCol2G", 0, 100, 100, 0.01f, 1},
    {"MatCol2B", 0, 100, 100, 0.01f, 1},
    {"MatCol2A", 0, 100, 100, 0.01f, 1},
    {"MatCol3R", 0, 100, 100, 0.01f, 1},
    {"MatCol3G", 0, 100, 100, 0.01f, 1},
    {"MatCol3B", 0, 100, 100, 0.01f, 1},
    {"MatCol3A", 0, 100, 100, 0.01f, 1},
    {"MatScale0X", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale0Y", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale0Z", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale0W", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale1X", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale1Y", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale1Z", -100000, 100000, 1000, 0.001f, 1},
    {"MatScale1W", -100000, 100000, 1000, 0.001f, 1},
    {"MatOffset0X", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset0Y", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset0Z", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset0W", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset1X", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset1Y", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset1Z", -100000, 100000, 0, 0.001f, 1},
    {"MatOffset1W", -100000, 100000, 0, 0.001f, 1},
    {"VsFlag0", 0, 1, 0, 1.0f, 1},
    {"VsFlag1", 0, 1, 0, 1.0f, 1},
    {"VsFlag2", 0, 1, 0, 1.0f, 1},
    {"VsFlag3", 0, 1, 0, 1.0f, 1},
    {"ReflectCoeff", 0, 100, 100, 0.01f, 1},
    {"ReflectFresnelBias", 0, 100, 0, 0.01f, 1},
    {"ReflectFresnelCoeff", 1, 12800, 100, 0.01f, 1},
    {"FadeInit", -200, 200, 0, 0.01f, 1},
    {"FadeSpeed", -500, 500, 0, 0.01f, 1},
    {"IncidencePower", 1, 128, 8, 1.0f, 1},
    {"IncidenceAlphaBias", 0, 100, 100, 0.01f, 1},
    {"IncidenceAlphaPower", 1, 128, 8, 1.0f, 1},
    {"GradientInit", -200, 200, 0, 0.01f, 1},
    {"GradientSpeed", -500, 500, 0, 0.01f, 1},
    {"GlareColR", 0, 10000, 100, 0.01f, 1},
    {"GlareColG", 0, 10000, 100, 0.01f, 1},
    {"GlareColB", 0, 10000, 100, 0.01f, 1},
    {"GlareColA", 0, 10000, 100, 0.01f, 1},
    {"BrushA", 0, 10000, 200, 0.01f, 1},
    {"BrushB", 0, 10000, 100, 0.01f, 1},
    {"BrushC", 0, 10000, 260, 0.01f, 1},
    {"BrushD", 0, 10000, 150, 0.01f, 1},
};

// Folds ASCII letters only and ignores the locale: 'W' (87) becomes 'w' (119), while digits,
// underscores and other bytes pass through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Both strings must end in a NUL, as no length limit applies here.
bool EqualIgnoringCase(const char* a, const char* b) {
    // Stops at the end of a or at the first difference. If b is shorter, its NUL differs from a's
    // character, so neither string is read past its end.
    for (; *a != '\0' && Lower(*a) == Lower(*b); ++a, ++b) {
    }
    // Equal only if both ended together: "WV" against "WVP" stops at the third character with NUL
    // against 'p' and gives false.
    return Lower(*a) == Lower(*b);
}

// Names from files may fill their 32-byte field without a NUL.
bool EqualWithin(const char* a, const char* b, uint32_t limit) {
    for (uint32_t i = 0; i < limit; ++i) {
        // Compared before the end test, so a name that is only a prefix of the other fails here,
        // and reaching a NUL below means both have ended.
        if (Lower(a[i]) != Lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    // The whole field matched without a NUL, so names that differ only after the limit count as
    // equal.
    return true;
}

// Lookup for names that may lack a NUL; EmFindShaderConstant is the unbounded counterpart. A null
// or unknown name gives -1.
int32_t FindIn(EmConstantCategory category, const char* name) {
    if (name == nullptr) return -1;
    uint32_t count = 0;
    const EmShaderConstant* table = EmGetConstantTable(category, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (EqualWithin(table[i].name, name, kEmParameterNameLength))
            return static_cast<int32_t>(i);
    return -1;
}

// The first word and the number of entries of a category's mask.
void MaskWords(EmConstantCategory category, uint32_t* first, uint32_t* limit) {
    // The limit is the table's own size, so bits beyond the last entry are refused even where the
    // mask word has room for them.
    uint32_t count = 0;
    EmGetConstantTable(category, &count);
    *limit = count;
    *first = category == EmConstantCategory::kGlobalMatrix  ? 0
             : category == EmConstantCategory::kGlobalValue ? 1
             : category == EmConstantCategory::kVertexMaterial ? 2
                                                                : 4;
}

}  // namespace

// The count may be null. A category outside the four gives a null table with count 0, so loops
// over the result simply do not run.
const EmShaderConstant* EmGetConstantTable(EmConstantCategory category, uint32_t* count) {
    const EmShaderConstant* table = nullptr;
    uint32_t n = 0;
    switch (category) {
        case EmConstantCategory::kGlobalMatrix:
            table = kGlobalMatrices, n = std::size(kGlobalMatrices);
            break;
        case EmConstantCategory::kGlobalValue:
            table = kGlobalValues, n = std::size(kGlobalValues);
            break;
        case EmConstantCategory::kVertexMaterial:
            table = kVertexMaterials, n = std::size(kVertexMaterials);
            break;
        case EmConstantCategory::kPixelMaterial:
            table = kPixelMaterials, n = std::size(kPixelMaterials);
            break;
    }
    if (count != nullptr) *count = n;
    return table;
}

// Takes a NUL-terminated name of any length, ignoring case, and returns the first match or -1.
int32_t EmFindShaderConstant(EmConstantCategory category, const char* name) {
    if (name == nullptr) return -1;
    uint32_t count = 0;
    const EmShaderConstant* table = EmGetConstantTable(category, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (EqualIgnoringCase(table[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

// The caller's array must reach at least words[4], where the pixel material bits are kept.
void EmMaskSet(uint32_t* words, EmConstantCategory category, uint32_t bit) {
    uint32_t first = 0, limit = 0;
    MaskWords(category, &first, &limit);
    // Pixel material bit 30 (Brush_PS) sets 1 << 30 in words[4]. A -1 from a failed lookup, passed
    // as the bit, becomes 4294967295 and is ignored by the range check.
    if (bit < limit) words[first + bit / 32] |= 1u << (bit % 32);
}

bool EmMaskTest(const uint32_t* words, EmConstantCategory category, uint32_t bit) {
    uint32_t first = 0, limit = 0;
    MaskWords(category, &first, &limit);
    // The range check comes first, so an out-of-range bit reads no word and tests as clear.
    return bit < limit && (words[first + bit / 32] >> (bit % 32) & 1u) != 0;
}

bool EmMaskTestAny(const uint32_t* words, EmConstantCategory category) {
    uint32_t first = 0, limit = 0;
    MaskWords(category, &first, &limit);
    // Going bit by bit up to the table's size ignores stray bits above it, such as bits 10 to 31
    // of word 0, which a test of the whole word would count.
    for (uint32_t bit = 0; bit < limit; ++bit)
        if (EmMaskTest(words, category, bit)) return true;
    return false;
}

// Searches the parameter table, whose indices are separate from the four constant categories:
// "matdifg" gives 1.
int32_t EmShaderConstants::FindParameter(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < kEmParameterCount; ++i)
        if (EqualWithin(kParameters[i].name, name, kEmParameterNameLength)) return i;
    return -1;
}

// Whole names are matched, so "wv" gives 6 and not WVP's 0. The index means something only within
// its category: 0 is Elapsed_VS among the global values.
int32_t EmShaderConstants::FindGlobalMatrix(const char* name) {
    return FindIn(EmConstantCategory::kGlobalMatrix, name);
}
int32_t EmShaderConstants::FindGlobalValue(const char* name) {
    return FindIn(EmConstantCategory::kGlobalValue, name);
}
int32_t EmShaderConstants::FindVsConstant(const char* name) {
    return FindIn(EmConstantCategory::kVertexMaterial, name);
}
int32_t EmShaderConstants::FindPsConstant(const char* name) {
    return FindIn(EmConstantCategory::kPixelMaterial, name);
}

// Inverse of FindVsConstant; its -1 for an unknown name gives null here. The name belongs to the
// static table and must not be freed.
const char* EmShaderConstants::GetVsConstantName(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(std::size(kVertexMaterials))
               ? kVertexMaterials[index].name
               : nullptr;
}

const char* EmShaderConstants::GetPsConstantName(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(std::size(kPixelMaterials))
               ? kPixelMaterials[index].name
               : nullptr;
}

// Points into the constant table, so the entry stays valid for the whole run and is shared by all
// callers.
const EmParameterInfo* EmShaderConstants::GetParameterInfo(int32_t index) {
    return index >= 0 && index < kEmParameterCount ? &kParameters[index] : nullptr;
}

// Writes all four floats of out: a colour scaled by the blended rim strength, then a strength
// blended from non-negative ends.
void EmShaderConstants::ComputeRimLight(const EmShaderGlobals& globals, float out[4]) {
    const EmMatrix& v = globals.view;
    const EmVector4& light = globals.lightVector[0];
    // The light vector's z after the view matrix. The translation row is left out because the
    // light is treated as a direction, not a point.
    const float dot = v.m[0][2] * light.x + v.m[1][2] * light.y + v.m[2][2] * light.z;
    // Turns 1 into 0, 0 into 0.5 and -1 into 1. Nothing is clamped, so a light vector longer than
    // one, or a scaled view, can push the blend outside the range from a to b.
    const float t = (1.0f - dot) * 0.5f;
    const float a = globals.rimLightA, b = globals.rimLightB;
    // With a = 0.2, b = 0.8 and t = 0.5 this gives 0.5. A negative end is allowed and can make the
    // colour negative.
    const float rim = a + (b - a) * t;
    const EmVector4& c = globals.ambientExtra;
    out[0] = rim * c.x * c.w;
    out[1] = rim * c.y * c.w;
    out[2] = rim * c.z * c.w;
    // The ends are clamped before blending, not the result after: a = -1, b = 1 and t = 0.25 give
    // 0.25 here, while the unclamped blend is -0.5 and would clamp to 0. The colour and its w do
    // not scale this value.
    const float pa = std::max(a, 0.0f), pb = std::max(b, 0.0f);
    out[3] = pa + (pb - pa) * t;
}

}  // namespace Prelk::Eva
