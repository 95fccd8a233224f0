#version 330 core
// What every vertex program of the sample data shares: the device's constant registers at their
// numbers (float c0-c255, boolean b0-b15), the inputs at the fixed location of their declaration
// usage, the outputs the pixel programs read, and the helpers for transforms and skinning.
// The float registers are one buffer that every program shares (the device writes only what
// changed, once, whichever programs draw after it).
layout(std140) uniform VsRegisters {
    vec4 vc[256];
};
uniform bool vb[16];
#define c vc
#define b vb
// (so no program names a swizzle .b: it would read as .vb)
layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec4 iBlendWeight;
layout(location = 2) in vec4 iBlendIndices;
layout(location = 3) in vec3 iNormal;
layout(location = 4) in vec4 iTexCoord0;
layout(location = 5) in vec4 iTexCoord1;
layout(location = 6) in vec3 iTangent;
layout(location = 7) in vec3 iBinormal;
layout(location = 8) in vec4 iColor0;
layout(location = 9) in vec4 iColor1;
out vec4 vD0;
out vec4 vD1;
out vec4 vT0;
out vec4 vT1;
out vec4 vT2;
out vec4 vT3;
// Where the point lies in the fade range (c50: near, far - near, far / (far - near),
// -1 / (far - near)): 1 at its near end, 0 at its far end, as the scene's second target keeps it.
out float vFadeRange;
// The clip-space position the program computes, in the device's convention (depth 0 to 1).
vec4 oPos;
// Half a pixel of the viewport in clip units (1 / width, 1 / height), set by the device: the
// device's pixel centres lie on whole screen coordinates, GL's half a pixel further on.
uniform vec2 prelk_halfPixel;

// A point through the four rows at r (a transposed matrix: one dot product per output).
vec4 Transform4(vec4 p, int r) {
    return vec4(dot(p, c[r]), dot(p, c[r + 1]), dot(p, c[r + 2]), dot(p, c[r + 3]));
}

// The palette register of a blend index: 24 bones of three rows from c104.
int PaletteRow(float index) {
    return 104 + 3 * clamp(int(index + 0.5), 0, 23);
}

// With b0 set, the point blended over its four bones (the fourth weight is what the three
// given leave of 1).
vec4 SkinPosition(vec4 p) {
    if (!b[0]) return p;
    vec4 w = vec4(iBlendWeight.xyz, 1.0 - iBlendWeight.x - iBlendWeight.y - iBlendWeight.z);
    vec3 r = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        int i = PaletteRow(iBlendIndices[k]);
        r += w[k] * vec3(dot(p, c[i]), dot(p, c[i + 1]), dot(p, c[i + 2]));
    }
    return vec4(r, 1.0);
}

vec3 SkinNormal(vec3 n) {
    if (!b[0]) return n;
    vec4 w = vec4(iBlendWeight.xyz, 1.0 - iBlendWeight.x - iBlendWeight.y - iBlendWeight.z);
    vec3 r = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        int i = PaletteRow(iBlendIndices[k]);
        r += w[k] * vec3(dot(n, c[i].xyz), dot(n, c[i + 1].xyz), dot(n, c[i + 2].xyz));
    }
    return r;
}

// How far a normal n turns away from the eye, from 0 (facing it) to 1 (across the line of
// sight): the rows c0-c3 (world-view-projection) take n into clip space, where the view's own
// axes come back by the rows' lengths (x and y scaled by the projection, w the depth axis).
float EdgeAmount(vec3 n) {
    vec3 v = vec3(dot(n, c[0].xyz) / max(length(c[0].xyz), 1e-6),
                  dot(n, c[1].xyz) / max(length(c[1].xyz), 1e-6),
                  dot(n, c[3].xyz) / max(length(c[3].xyz), 1e-6));
    return 1.0 - abs(v.z) / max(length(v), 1e-6);
}

// @body

void main() {
    vD0 = vec4(1.0);
    vD1 = vec4(0.0);
    vT0 = vec4(0.0);
    vT1 = vec4(0.0);
    vT2 = vec4(0.0);
    vT3 = vec4(0.0);
    oPos = vec4(0.0, 0.0, 0.0, 1.0);
    vs_main();
    // The clip w of a perspective projection is the point's depth in the view.
    vFadeRange = c[50].z + oPos.w * c[50].w;
    // The device's depth runs from 0 to 1 and its rows from the top: frames are kept top row
    // first, so y turns over here and turns back when the frame is shown. The picture moves on
    // by half a pixel, so that a pixel covers what the device's pixel covers: a screen quad
    // drawn from -0.5 maps its texels one to one onto the pixels.
    gl_Position = vec4(oPos.x + oPos.w * prelk_halfPixel.x, -oPos.y + oPos.w * prelk_halfPixel.y,
                       2.0 * oPos.z - oPos.w, oPos.w);
}
