// The built-in shaders as readable texts, and the built-in program definitions.
#include "render/core/em_builtin_shaders.h"

#include <cstring>

#include "platform/shader_preludes.h"

namespace Prelk::Eva {

namespace {

// The texts of the shared preludes (generated from data-src/shader).

// Every vertex shader but the screen-space one: the point (skinned in the "_W" shaders, with
// b0 on) through g_mWVP (c0-c3); with g_bFixProjection (b2), clip x scaled by
// g_ProjScale.w * (w * g_ProjScale.x - 1) + 1 (c51).
constexpr const char* kProject =
    "    oPos = Transform4(p, 0);\n"
    "    if (b[2]) oPos.x *= c[51].w * (oPos.w * c[51].x - 1.0) + 1.0;\n";

// One vertex shader as the piece that differs from the others. EmGetBuiltInVertexShader wraps the
// body in vs_main, where it can use p and oPos, and also n unless the row is a screen one. The
// name is more than a label: its ending decides whether the point is skinned.
struct VertexRow {
    const char* name;
    bool screen;       // passes the position through unchanged
    const char* body;  // after p (and n) are set and projected
};

// The position in the table is the index callers pass. A missing row would leave a null name,
// which EndsWith cannot take, so the row count must equal kEmBuiltInVertexShaders. The SimpleDif
// light term runs from 0.5 facing away to 1.5 facing the light. The Envelop rows derive the fourth
// weight as 1 minus the other three. Position_VS is empty because the projection has already
// written all it needs.
constexpr VertexRow kVertexRows[kEmBuiltInVertexShaders] = {
    {"SimpleDif_VS", false,
     "    float d = clamp(dot(n, c[64].xyz), 0.0, 1.0) + 0.5;\n"
     "    vD0 = vec4(d);\n    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n"},
    {"SimpleDif_W_VS", false,
     "    float d = clamp(dot(n, c[64].xyz), 0.0, 1.0) + 0.5;\n"
     "    vD0 = vec4(d);\n    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n"},
    {"SimpleDifColor_W_VS", false,
     "    float d = clamp(dot(n, c[64].xyz), 0.0, 1.0) + 0.5;\n"
     "    vD0 = vec4(d) * iColor0;\n    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n"},
    {"VdotN_VS", false,
     "    float e = dot(n, normalize(c[76].xyz - p.xyz));\n    vD0 = vec4(e, e, e, 1.0);\n"},
    {"VdotN_W_VS", false,
     "    float e = dot(n, normalize(c[76].xyz - p.xyz));\n    vD0 = vec4(e, e, e, 1.0);\n"},
    {"Position_VS", false, ""},
    {"Depth_VS", false, "    vD0 = vec4(oPos.z / oPos.w);\n"},
    {"Color_VS", false, "    vD0 = iColor0;\n"},
    {"Color_W_VS", false, "    vD0 = iColor0;\n"},
    {"VertexColor_VS", false, "    vD0 = vec4(iColor0.xyz, 1.0);\n"},
    {"VertexColor_W_VS", false, "    vD0 = vec4(iColor0.xyz, 1.0);\n"},
    {"VertexAlpha_VS", false, "    vD0 = vec4(iColor0.www, 1.0);\n"},
    {"Normal_VS", false, "    vD0 = vec4(n, 1.0);\n"},
    {"Normal_W_VS", false, "    vD0 = vec4(n, 1.0);\n"},
    {"Tangent_VS", false, "    vD0 = vec4(iTangent, 1.0);\n"},
    {"Binormal_VS", false, "    vD0 = vec4(normalize(cross(n, iTangent)), 1.0);\n"},
    {"EnvelopIndex_W_VS", false,
     "    float vw = 1.0 - (iBlendWeight.x + iBlendWeight.y + iBlendWeight.z);\n"
     "    vD0 = vec4(0.5 + 0.5 * sin(iBlendIndices.xyz + vw), 1.0);\n"},
    {"EnvelopWeight_W_VS", false,
     "    float vw = 1.0 - (iBlendWeight.x + iBlendWeight.y + iBlendWeight.z);\n"
     "    vD0 = vec4(0.5 + 0.5 * sin(iBlendWeight.xyz + vw), 1.0);\n"},
    {"Decal_VS", false, "    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n"},
    {"Decal_W_VS", false, "    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n"},
    {"DecalColor_VS", false, "    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n    vD0 = iColor0;\n"},
    {"DecalColor_W_VS", false, "    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n    vD0 = iColor0;\n"},
    {"ScreenDecalColor_VS", true,
     "    vT0 = vec4(iTexCoord0.xy, 0.0, 1.0);\n    vD0 = iColor0;\n"},
};

struct PixelRow {
    const char* name;
    const char* body;  // sets oC0; oC1 is (0, 0, 0, 1) for all
};

// Also indexed by position, with exactly kEmBuiltInPixelShaders rows needed. SimpleDif_PS takes
// its alpha from the texture alone, so the vertex alpha that SimpleDifColor_W_VS multiplies into
// vD0 has no effect there, while the DecalColor shaders multiply all four channels.
constexpr PixelRow kPixelRows[kEmBuiltInPixelShaders] = {
    {"SimpleDif_PS", "vec4 t = texture(s0, vT0.xy); oC0 = vec4(t.xyz * vD0.xyz, t.w);"},
    {"White_PS", "oC0 = vec4(1.0);"},
    {"Black_PS", "oC0 = vec4(0.0, 0.0, 0.0, 1.0);"},
    {"Red_PS", "oC0 = vec4(1.0, 0.0, 0.0, 1.0);"},
    {"Green_PS", "oC0 = vec4(0.0, 1.0, 0.0, 1.0);"},
    {"Blue_PS", "oC0 = vec4(0.0, 0.0, 1.0, 1.0);"},
    {"Color_PS", "oC0 = vD0;"},
    {"Sampler0_PS", "oC0 = vec4(texture(s0, vT0.xy).xyz, 1.0);"},
    {"Sampler1_PS", "oC0 = vec4(texture(s1, vT0.xy).xyz, 1.0);"},
    {"Sampler2_PS", "oC0 = vec4(texture(s2, vT0.xy).xyz, 1.0);"},
    {"Sampler3_PS", "oC0 = vec4(texture(s3, vT0.xy).xyz, 1.0);"},
    {"SamplerAlpha0_PS", "oC0 = vec4(texture(s0, vT0.xy).www, 1.0);"},
    {"SamplerAlpha1_PS", "oC0 = vec4(texture(s1, vT0.xy).www, 1.0);"},
    {"SamplerAlpha2_PS", "oC0 = vec4(texture(s2, vT0.xy).www, 1.0);"},
    {"SamplerAlpha3_PS", "oC0 = vec4(texture(s3, vT0.xy).www, 1.0);"},
    {"SamplerRed0_PS", "oC0 = vec4(texture(s0, vT0.xy).xxx, 1.0);"},
    {"SamplerRed1_PS", "oC0 = vec4(texture(s1, vT0.xy).xxx, 1.0);"},
    {"SamplerRed2_PS", "oC0 = vec4(texture(s2, vT0.xy).xxx, 1.0);"},
    {"SamplerRed3_PS", "oC0 = vec4(texture(s3, vT0.xy).xxx, 1.0);"},
    {"SamplerGreen0_PS", "oC0 = vec4(texture(s0, vT0.xy).yyy, 1.0);"},
    {"SamplerGreen1_PS", "oC0 = vec4(texture(s1, vT0.xy).yyy, 1.0);"},
    {"SamplerGreen2_PS", "oC0 = vec4(texture(s2, vT0.xy).yyy, 1.0);"},
    {"SamplerGreen3_PS", "oC0 = vec4(texture(s3, vT0.xy).yyy, 1.0);"},
    {"SamplerBlue0_PS", "oC0 = vec4(texture(s0, vT0.xy).zzz, 1.0);"},
    {"SamplerBlue1_PS", "oC0 = vec4(texture(s1, vT0.xy).zzz, 1.0);"},
    {"SamplerBlue2_PS", "oC0 = vec4(texture(s2, vT0.xy).zzz, 1.0);"},
    {"SamplerBlue3_PS", "oC0 = vec4(texture(s3, vT0.xy).zzz, 1.0);"},
    {"Decal_PS", "oC0 = texture(s0, vT0.xy);"},
    {"DecalColor_PS", "oC0 = texture(s0, vT0.xy) * vD0;"},
    {"ScreenDecalColor_PS", "oC0 = texture(s0, vT0.xy) * vD0;"},
    {"SamplerDepth_PS", "oC0 = vec4(texture(s0, vT0.xy).xyz, 1.0);"},
};

bool EndsWith(const char* name, const char* suffix) {
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    // The length test comes first so that name + n - s cannot point before the string. "Color_W"
    // with "_W" compares from position 5, while "Red" with "_W_VS" stops at 3 < 5.
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// The row only borrows its strings. Table rows point to literals, but EmGetBuiltInProgramLine also
// fills one with pointers into its local strings. The vertex and pixel names must match names in
// the tables above, since a program line refers to shaders by name.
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
// Indexed by program number minus 48. DecalColorFix uses the same shaders as DecalColor and gets
// the same parameters, so the two lines differ only in the program name.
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
    // An index outside the table gives an empty name and text instead of an error.
    if (i < 0 || i >= kEmBuiltInVertexShaders) return {"", {}};
    const VertexRow& row = kVertexRows[i];
    std::string body = "void vs_main() {\n";
    if (row.screen) {
        // The input is taken as clip space already, with w set to 1. No normal is declared, so the
        // body of a screen row must not use n.
        body += "    vec4 p = vec4(iPosition.xyz, 1.0);\n    oPos = p;\n";
    } else {
        // The test is on the shader name, which ends in "_VS", hence the longer suffix:
        // "Color_W_VS" is skinned and "Color_VS" is not. A new skinned row has to keep this
        // ending.
        const bool skinned = EndsWith(row.name, "_W_VS");
        body += skinned ? "    vec4 p = SkinPosition(iPosition);\n    vec3 n = SkinNormal(iNormal);\n"
                        : "    vec4 p = iPosition;\n    vec3 n = iNormal;\n";
        // The projection goes before the row's body because Depth_VS reads oPos. With b2 on, c51.x
        // = 0.25, c51.w = 1 and a clip w of 2, x is scaled by 1 * (2 * 0.25 - 1) + 1 = 0.5; with
        // c51.w = 0 the factor is 1.
        body += kProject;
    }
    body += row.body;
    body += "}\n";
    return {row.name, Afx::WithShaderPrelude(row.name, Afx::kShaderVertexPrelude, body)};
}

EmBuiltInShader EmGetBuiltInPixelShader(int32_t i) {
    if (i < 0 || i >= kEmBuiltInPixelShaders) return {"", {}};
    const PixelRow& row = kPixelRows[i];
    // The row's statements end up inside ps_main, so they must form complete statements and assign
    // oC0 themselves.
    const std::string body = std::string("void ps_main() {\n    ") + row.body +
                             "\n    oC1 = vec4(0.0, 0.0, 0.0, 1.0);\n}\n";
    return {row.name, Afx::WithShaderPrelude(row.name, Afx::kShaderPixelPrelude, body)};
}

// Builds the text definition of program i: its name, vertex shader, pixel shader, then the
// parameters. The ranges 0-19, 20-35, 36-47 and 48-56 cover 57 programs, and any other index
// returns an empty string.
std::string EmGetBuiltInProgramLine(int32_t i) {
    ProgramRow row{};
    // These are declared outside the branches because row keeps pointers into them until the line
    // is put together. Inside a branch they would be destroyed too early.
    std::string name, pixel;
    if (i >= 0 && i < 20) {
        row = kFirstPrograms[i];
    } else if (i >= 20 && i < 36) {
        // Per sampler: SamplerN, SamplerN_W, SamplerAlphaN, SamplerAlphaN_W.
        const int32_t sampler = (i - 20) / 4, kind = (i - 20) % 4;
        // For i = 27 the offset is 7, giving sampler 1 and kind 3, so the program is
        // SamplerAlpha1_W with Decal_W_VS and SamplerAlpha1_PS. The base name leaves out "_W"
        // because the skinned and plain programs share one pixel shader.
        const std::string base =
            std::string(kind < 2 ? "Sampler" : "SamplerAlpha") + std::to_string(sampler);
        name = base + (kind % 2 == 1 ? "_W" : "");
        pixel = base + "_PS";
        // Neither string may change after this, as that could invalidate the pointers just stored.
        row = {name.c_str(), kind % 2 == 1 ? "Decal_W_VS" : "Decal_VS", pixel.c_str()};
    } else if (i >= 36 && i < 48) {
        constexpr const char* kChannels[3] = {"SamplerRed", "SamplerGreen", "SamplerBlue"};
        // Here the channel is the outer step and the sampler the inner one, the reverse of the
        // range above: i = 41 gives 5 / 4 = 1 and 5 % 4 = 1, so SamplerGreen1. This family has no
        // skinned programs.
        name = kChannels[(i - 36) / 4] + std::to_string((i - 36) % 4);
        pixel = name + "_PS";
        row = {name.c_str(), "Decal_VS", pixel.c_str()};
    } else if (i >= 48 && i < 57) {
        row = kLastPrograms[i - 48];
    } else {
        return {};
    }
    std::string line = std::string(row.name) + " " + row.vertex + " " + row.pixel;
    // Its vertex shader passes the position through and reads no constants, so the line ends after
    // the shader names.
    if (std::strcmp(row.name, "ScreenDecalColor") == 0) return line;
    line += " /MtxP WVP /GblP ProjScale";
    // This looks at the program name, while skinning in the shader text depends on the shader
    // name. A "_W" program therefore has to be paired with a "_W_VS" shader.
    if (EndsWith(row.name, "_W")) line += " SkinningEnable";
    // The prefix test covers SimpleDif, SimpleDif_W and SimpleDifColor_W, whose shaders read the
    // light direction in c64. Program 2 thus ends in "/MtxP WVP /GblP ProjScale SkinningEnable
    // LightVec0_VS".
    if (std::strncmp(row.name, "SimpleDif", 9) == 0) line += " LightVec0_VS";
    // Both VdotN programs need the eye position, because their shaders take the view direction
    // from c76 minus the point.
    if (std::strncmp(row.name, "VdotN", 5) == 0) line += " EyePos_VS";
    return line;
}

}  // namespace Prelk::Eva
