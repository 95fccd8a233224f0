// The shader constant tables.
#include "render/core/em_shader_constants.h"

#include <iterator>

namespace Prelk::Eva {

namespace {

constexpr EmShaderConstant kGlobalMatrices[] = {
    {"WVP", 16}, {"VP", 16}, {"WLP_PM", 16}, {"WLPB_PM", 16}, {"WVP_Prev", 16},
    {"WIT", 16}, {"WV", 12}, {"W", 12},      {"WLP_SM", 16},  {"WLPB_SM", 16},
};

constexpr EmShaderConstant kGlobalValues[] = {
    {"Elapsed_VS", 4},   {"Elapsed_PS", 4},   {"FadeColor", 3},    {"SkinningEnable", 1},
    {"AmbOclColor", 3},  {"ProjScale", 1},    {"LightVec0_VS", 3}, {"LightVec1_VS", 3},
    {"LightVec2_VS", 3}, {"LightVec3_VS", 3}, {"LightVec0_PS", 3}, {"LightVec1_PS", 3},
    {"LightVec2_PS", 3}, {"LightVec3_PS", 3}, {"EyePos_VS", 4},    {"EyePos_PS", 4},
    {"RimLight_VS", 4},  {"RimLight_PS", 4},  {"UserFlag0_VS", 1}, {"UserFlag1_VS", 1},
    {"UserFlag2_VS", 1}, {"UserFlag3_VS", 1},
};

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

static_assert(std::size(kGlobalMatrices) == 10 && std::size(kGlobalValues) == 22 &&
              std::size(kVertexMaterials) == 32 && std::size(kPixelMaterials) == 31);

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && Lower(*a) == Lower(*b); ++a, ++b) {
    }
    return Lower(*a) == Lower(*b);
}

}  // namespace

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

int32_t EmFindShaderConstant(EmConstantCategory category, const char* name) {
    if (name == nullptr) return -1;
    uint32_t count = 0;
    const EmShaderConstant* table = EmGetConstantTable(category, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (EqualIgnoringCase(table[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace Prelk::Eva
