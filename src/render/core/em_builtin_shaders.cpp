// The built-in shaders as readable texts, and the built-in program definitions.
#include "render/core/em_builtin_shaders.h"

#include <cstring>

namespace Prelk::Eva {

namespace {

// The registers every vertex shader but the screen-space one reads, and the skinning extras of
// the "_W" shaders.
constexpr const char* kProjection = "c0-c3 g_mWVP, c51 g_ProjScale, b2 g_bFixProjection";
constexpr const char* kSkinning = ", b0 g_bSkinning, c104-c175 g_mMatrixPalette";
constexpr const char* kClip =
    "oPos = p x g_mWVP; with g_bFixProjection, x *= g_ProjScale.w * (w * g_ProjScale.x - 1) + 1";
constexpr const char* kSkin =
    "with g_bSkinning, p (and n) = sum over the four indices i*3 of w_k * palette rows, "
    "w3 = 1 - (w0 + w1 + w2)";

struct VertexRow {
    const char* name;
    const char* extra;  // registers beyond the projection (and skinning)
    const char* computes;
};

constexpr VertexRow kVertexRows[kEmBuiltInVertexShaders] = {
    {"SimpleDif_VS", ", c64 g_vLightVec0_VS",
     "d = saturate(dot(n, g_vLightVec0_VS)) + 0.5; oD0 = (d, d, d, d); oT0 = uv"},
    {"SimpleDif_W_VS", ", c64 g_vLightVec0_VS",
     "d = saturate(dot(n, g_vLightVec0_VS)) + 0.5; oD0 = (d, d, d, d); oT0 = uv"},
    {"SimpleDifColor_W_VS", ", c64 g_vLightVec0_VS",
     "d = saturate(dot(n, g_vLightVec0_VS)) + 0.5; oD0 = (d, d, d, d) * colour; oT0 = uv"},
    {"VdotN_VS", ", c76 g_vEyePos_VS", "e = normalize(g_vEyePos_VS - p); oD0 = (n.e, n.e, n.e, 1)"},
    {"VdotN_W_VS", ", c76 g_vEyePos_VS",
     "e = normalize(g_vEyePos_VS - p); oD0 = (n.e, n.e, n.e, 1)"},
    {"Position_VS", "", "position only"},
    {"Depth_VS", "", "oD0 = clip z / clip w in all four"},
    {"Color_VS", "", "oD0 = colour"},
    {"Color_W_VS", "", "oD0 = colour"},
    {"VertexColor_VS", "", "oD0 = (colour.rgb, 1)"},
    {"VertexColor_W_VS", "", "oD0 = (colour.rgb, 1)"},
    {"VertexAlpha_VS", "", "oD0 = (colour.a, colour.a, colour.a, 1)"},
    {"Normal_VS", "", "oD0 = (n, 1)"},
    {"Normal_W_VS", "", "oD0 = (n, 1)"},
    {"Tangent_VS", "", "oD0 = (tangent, 1)"},
    {"Binormal_VS", "", "oD0 = (normalize(n x tangent), 1)"},
    {"EnvelopIndex_W_VS", "", "v = blend indices; oD0.k = 0.5 + 0.5 sin(v_k + v_w), alpha 1"},
    {"EnvelopWeight_W_VS", "",
     "v = blend weights, v_w = 1 - (w0 + w1 + w2); oD0.k = 0.5 + 0.5 sin(v_k + v_w), alpha 1"},
    {"Decal_VS", "", "oT0 = uv"},
    {"Decal_W_VS", "", "oT0 = uv"},
    {"DecalColor_VS", "", "oT0 = uv; oD0 = colour"},
    {"DecalColor_W_VS", "", "oT0 = uv; oD0 = colour"},
    {"ScreenDecalColor_VS", nullptr, "oPos = (x, y, z, 1); oT0 = uv; oD0 = colour"},
};

struct PixelRow {
    const char* name;
    int32_t sampler;  // -1: none
    const char* computes;
};

constexpr PixelRow kPixelRows[kEmBuiltInPixelShaders] = {
    {"SimpleDif_PS", 0, "oC0 = (texel.rgb * colour.rgb, texel.a)"},
    {"White_PS", -1, "oC0 = (1, 1, 1, 1)"},
    {"Black_PS", -1, "oC0 = (0, 0, 0, 1)"},
    {"Red_PS", -1, "oC0 = (1, 0, 0, 1)"},
    {"Green_PS", -1, "oC0 = (0, 1, 0, 1)"},
    {"Blue_PS", -1, "oC0 = (0, 0, 1, 1)"},
    {"Color_PS", -1, "oC0 = colour"},
    {"Sampler0_PS", 0, "oC0 = (texel.rgb, 1)"},
    {"Sampler1_PS", 1, "oC0 = (texel.rgb, 1)"},
    {"Sampler2_PS", 2, "oC0 = (texel.rgb, 1)"},
    {"Sampler3_PS", 3, "oC0 = (texel.rgb, 1)"},
    {"SamplerAlpha0_PS", 0, "oC0 = (texel.a, texel.a, texel.a, 1)"},
    {"SamplerAlpha1_PS", 1, "oC0 = (texel.a, texel.a, texel.a, 1)"},
    {"SamplerAlpha2_PS", 2, "oC0 = (texel.a, texel.a, texel.a, 1)"},
    {"SamplerAlpha3_PS", 3, "oC0 = (texel.a, texel.a, texel.a, 1)"},
    {"SamplerRed0_PS", 0, "oC0 = (texel.r, texel.r, texel.r, 1)"},
    {"SamplerRed1_PS", 1, "oC0 = (texel.r, texel.r, texel.r, 1)"},
    {"SamplerRed2_PS", 2, "oC0 = (texel.r, texel.r, texel.r, 1)"},
    {"SamplerRed3_PS", 3, "oC0 = (texel.r, texel.r, texel.r, 1)"},
    {"SamplerGreen0_PS", 0, "oC0 = (texel.g, texel.g, texel.g, 1)"},
    {"SamplerGreen1_PS", 1, "oC0 = (texel.g, texel.g, texel.g, 1)"},
    {"SamplerGreen2_PS", 2, "oC0 = (texel.g, texel.g, texel.g, 1)"},
    {"SamplerGreen3_PS", 3, "oC0 = (texel.g, texel.g, texel.g, 1)"},
    {"SamplerBlue0_PS", 0, "oC0 = (texel.b, texel.b, texel.b, 1)"},
    {"SamplerBlue1_PS", 1, "oC0 = (texel.b, texel.b, texel.b, 1)"},
    {"SamplerBlue2_PS", 2, "oC0 = (texel.b, texel.b, texel.b, 1)"},
    {"SamplerBlue3_PS", 3, "oC0 = (texel.b, texel.b, texel.b, 1)"},
    {"Decal_PS", 0, "oC0 = texel"},
    {"DecalColor_PS", 0, "oC0 = texel * colour"},
    {"ScreenDecalColor_PS", 0, "oC0 = texel * colour"},
    {"SamplerDepth_PS", 0, "oC0 = (texel at (u, v, 1, 1).rgb, 1)"},
};

bool EndsWith(const char* name, const char* suffix) {
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

struct ProgramRow {
    const char* name;
    const char* vertex;
    const char* pixel;
};

// Programs 0-19 and 48-56; 20-47 are the sampler families built in EmGetBuiltInProgramLine.
constexpr ProgramRow kFirstPrograms[20] = {
    {"SimpleDif", "SimpleDif_VS", "SimpleDif_PS"},
    {"SimpleDif_W", "SimpleDif_W_VS", "SimpleDif_PS"},
    {"SimpleDifColor_W", "SimpleDifColor_W_VS", "SimpleDif_PS"},
    {"VdotN", "VdotN_VS", "Color_PS"},
    {"VdotN_W", "VdotN_W_VS", "Color_PS"},
    {"White", "Position_VS", "White_PS"},
    {"Black", "Position_VS", "Black_PS"},
    {"Red", "Position_VS", "Red_PS"},
    {"Green", "Position_VS", "Green_PS"},
    {"Blue", "Position_VS", "Blue_PS"},
    {"Depth", "Depth_VS", "Color_PS"},
    {"VertexColor", "VertexColor_VS", "Color_PS"},
    {"VertexColor_W", "VertexColor_W_VS", "Color_PS"},
    {"VertexAlpha", "VertexAlpha_VS", "Color_PS"},
    {"Normal", "Normal_VS", "Color_PS"},
    {"Normal_W", "Normal_W_VS", "Color_PS"},
    {"Tangent", "Tangent_VS", "Color_PS"},
    {"Binormal", "Binormal_VS", "Color_PS"},
    {"EnvelopIndex_W", "EnvelopIndex_W_VS", "Color_PS"},
    {"EnvelopWeight_W", "EnvelopWeight_W_VS", "Color_PS"},
};
constexpr ProgramRow kLastPrograms[9] = {
    {"Color", "Color_VS", "Color_PS"},
    {"Color_W", "Color_W_VS", "Color_PS"},
    {"Decal", "Decal_VS", "Decal_PS"},
    {"Decal_W", "Decal_W_VS", "Decal_PS"},
    {"DecalColor", "DecalColor_VS", "DecalColor_PS"},
    {"DecalColor_W", "DecalColor_W_VS", "DecalColor_PS"},
    {"ScreenDecalColor", "ScreenDecalColor_VS", "ScreenDecalColor_PS"},
    {"DecalColorFix", "DecalColor_VS", "DecalColor_PS"},
    {"SamplerDepth", "Decal_VS", "SamplerDepth_PS"},
};

}  // namespace

EmBuiltInShader EmGetBuiltInVertexShader(int32_t i) {
    if (i < 0 || i >= kEmBuiltInVertexShaders) return {"", {}};
    const VertexRow& row = kVertexRows[i];
    std::string code = std::string("vs_2_0 ") + row.name + "\nreads: ";
    if (row.extra == nullptr) {
        code += "position, uv, colour (screen space)\n";
    } else {
        code += kProjection;
        if (EndsWith(row.name, "_W_VS")) code += kSkinning;
        code += row.extra;
        code += std::string("\n") + kClip + "\n";
        if (EndsWith(row.name, "_W_VS")) code += std::string(kSkin) + "\n";
    }
    code += std::string(row.computes) + "\n";
    return {row.name, code};
}

EmBuiltInShader EmGetBuiltInPixelShader(int32_t i) {
    if (i < 0 || i >= kEmBuiltInPixelShaders) return {"", {}};
    const PixelRow& row = kPixelRows[i];
    std::string code = std::string("ps_2_0 ") + row.name + "\nreads: ";
    if (row.sampler >= 0) {
        code += "s" + std::to_string(row.sampler) + " ImageSampler" + std::to_string(row.sampler) +
                " (texel)";
    } else {
        code += "the interpolated colour";
    }
    code += std::string("\n") + row.computes + "; oC1 = (0, 0, 0, 1)\n";
    return {row.name, code};
}

std::string EmGetBuiltInProgramLine(int32_t i) {
    ProgramRow row{};
    std::string name, pixel;
    if (i >= 0 && i < 20) {
        row = kFirstPrograms[i];
    } else if (i >= 20 && i < 36) {
        // Per sampler: SamplerN, SamplerN_W, SamplerAlphaN, SamplerAlphaN_W.
        const int32_t sampler = (i - 20) / 4, kind = (i - 20) % 4;
        const std::string base =
            std::string(kind < 2 ? "Sampler" : "SamplerAlpha") + std::to_string(sampler);
        name = base + (kind % 2 == 1 ? "_W" : "");
        pixel = base + "_PS";
        row = {name.c_str(), kind % 2 == 1 ? "Decal_W_VS" : "Decal_VS", pixel.c_str()};
    } else if (i >= 36 && i < 48) {
        constexpr const char* kChannels[3] = {"SamplerRed", "SamplerGreen", "SamplerBlue"};
        name = kChannels[(i - 36) / 4] + std::to_string((i - 36) % 4);
        pixel = name + "_PS";
        row = {name.c_str(), "Decal_VS", pixel.c_str()};
    } else if (i >= 48 && i < 57) {
        row = kLastPrograms[i - 48];
    } else {
        return {};
    }
    std::string line = std::string(row.name) + " " + row.vertex + " " + row.pixel;
    if (std::strcmp(row.name, "ScreenDecalColor") == 0) return line;
    line += " /MtxP WVP /GblP ProjScale";
    if (EndsWith(row.name, "_W")) line += " SkinningEnable";
    if (std::strncmp(row.name, "SimpleDif", 9) == 0) line += " LightVec0_VS";
    if (std::strncmp(row.name, "VdotN", 5) == 0) line += " EyePos_VS";
    return line;
}

}  // namespace Prelk::Eva
