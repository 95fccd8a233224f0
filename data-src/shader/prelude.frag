#version 330 core
// What every pixel program of the sample data shares: the constant registers at their numbers
// (float c0-c223, boolean b0-b15), samplers s0-s15 on texture units 0-15, the inputs the vertex
// programs write, two colour outputs, and the alpha test and fog that the device applies after
// the program (set through the prelk_ uniforms by the device).
// The float registers are one buffer that every program shares, as the vertex programs' are.
layout(std140) uniform PsRegisters {
    vec4 pc[224];
};
uniform bool pb[16];
#define c pc
#define b pb
// (so no program names a swizzle .b: it would read as .pb; .z names the same component)
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
uniform sampler2D s6;
uniform sampler2D s7;
uniform sampler2D s8;
uniform sampler2D s9;
uniform sampler2D s10;
uniform sampler2D s11;
uniform sampler2D s12;
uniform sampler2D s13;
uniform sampler2D s14;
uniform sampler2D s15;
in vec4 vD0;
in vec4 vD1;
in vec4 vT0;
in vec4 vT1;
in vec4 vT2;
in vec4 vT3;
in float vFadeRange;
layout(location = 0) out vec4 oC0;
layout(location = 1) out vec4 oC1;
uniform int prelk_alphaFunc;
uniform float prelk_alphaRef;
uniform vec4 prelk_fog;
uniform vec4 prelk_fogColor;

float Luminance(vec3 rgb) {
    return dot(rgb, vec3(0.299, 0.587, 0.114));
}

// The texel step of a sampler's first level.
vec2 TexelStep(sampler2D s) {
    return 1.0 / vec2(textureSize(s, 0));
}

// The model lighting: the ambient term (c61) and light 0 (direction c64, colour c65) times the
// share `shade` of it that reaches the point, wrapped so that the side away from the light keeps
// half of it. A frame that set no light yet (zero colours) lights from above in grey, so that
// models never draw black for want of a light.
vec3 ShadedLight(vec3 normal, float shade) {
    vec3 n = normalize(normal + vec3(0.0, 1e-6, 0.0));
    vec3 dir = c[64].xyz;
    if (dot(dir, dir) < 1e-8) dir = vec3(0.3, 0.8, -0.5);
    float wrap = 0.5 + 0.5 * dot(n, normalize(dir));
    vec3 light = c[65].rgb;
    if (max(light.r, max(light.g, light.z)) <= 0.0) light = vec3(0.75);
    vec3 ambient = c[61].rgb;
    if (max(ambient.r, max(ambient.g, ambient.z)) <= 0.0) ambient = vec3(0.35);
    return ambient + light * wrap * shade;
}

vec3 ModelLight(vec3 normal) {
    return ShadedLight(normal, 1.0);
}

// What a shadow leaves of light 0, and the depth by which a receiver must lie behind the caster
// a shadow map holds (the caster's own surface stays lit).
const float kShadowLight = 0.3;
const float kShadowBias = 0.004;

// The share of light 0 that reaches a point past a shadow map s that holds the nearest caster's
// depth in its first channel; t is the point through the map's texture-space matrix (texture
// coordinates and depth). A point behind the map's light or off the map is lit: nothing there
// was drawn into the map.
float ShadowMapLight(sampler2D s, vec4 t) {
    if (t.w <= 1e-5) return 1.0;
    vec3 p = t.xyz / t.w;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) return 1.0;
    return p.z > texture(s, p.xy).r + kShadowBias ? kShadowLight : 1.0;
}

// How far the background projection darkens a point at most.
const float kProjectionShadow = 0.5;

// What the background projection s (colour, and its share in alpha) leaves of a point's colour;
// t is the point through the map's texture-space matrix. Behind the projection's light or off
// its map nothing was cast.
vec3 ProjectionShade(sampler2D s, vec4 t) {
    if (t.w <= 1e-5) return vec3(1.0);
    vec2 p = t.xy / t.w;
    if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, vec2(1.0)))) return vec3(1.0);
    vec4 shadow = texture(s, p);
    return mix(vec3(1.0), shadow.rgb, clamp(shadow.a, 0.0, 1.0) * kProjectionShadow);
}

// How far out of focus the depth of field takes a point whose place in the fade range the second
// target keeps (`range`: 1 at the near end, 0 at the far end): sharp inside the range, blurred
// from its ends on.
float OutOfFocus(float range) {
    return 1.0 - clamp(min(range, 1.0 - range) * 8.0, 0.0, 1.0);
}

// How much of the motion-blurred picture the blur's composite lays over the sharp one, from a
// velocity in texture units a frame: none for a still point (the 8-bit velocity target keeps
// "still" half a step off 0.5, hence the dead step), all from a sixteenth of the picture on.
float MotionShare(vec2 velocity) {
    return clamp((length(velocity) - 1.0 / 255.0) * 16.0, 0.0, 1.0);
}

// The colour fade of models (a fighter's flash, glow or tint), each colour by its own alpha: c51
// tints the colour (multiplies it), c52 adds a glow and c53 a rim where the surface turns away
// from the eye (vT0.z where the vertex program gives it). The neutral fade (c51 white, c52 and
// c53 black) and the zero registers before any fade leave the colour as it is; even a fade at
// full strength keeps the model's own shading under its tint.
vec3 Faded(vec3 rgb) {
    vec3 tinted = mix(rgb, rgb * c[51].rgb, clamp(c[51].w, 0.0, 1.0));
    float edge = clamp(vT0.z, 0.0, 1.0);
    return tinted + c[52].rgb * clamp(c[52].w, 0.0, 1.0) +
           c[53].rgb * clamp(c[53].w, 0.0, 1.0) * edge * edge;
}

// The fighter's own look over its lit colour, by how far the surface turns away from the eye
// (vT0.z, 0 where the vertex program gives none): its special look c56 (a colour laid on, and in
// w a pale sheen at the silhouette), its rim colour c100 by the rim's strength c100.w, and its
// outline at the silhouette: c102 (x, y the outline's scale, z its width, w how sharp its inner
// edge is), in the colour c103 by c103.w. The fighter's drawing puts all of them back to 0
// after it draws, so the stage and whatever else shares these programs shows none of them.
vec3 FighterLook(vec3 rgb) {
    float edge = clamp(vT0.z, 0.0, 1.0);
    rgb += c[56].rgb * (0.35 + 0.65 * edge);
    rgb = mix(rgb, vec3(1.0), clamp(c[56].w, 0.0, 1.0) * edge * edge);
    rgb += c[100].rgb * max(c[100].w, 0.0) * edge * edge;
    if (c[103].w > 0.0) {
        float width = clamp(c[102].z / max(c[102].x * c[102].y, 1e-3), 0.0, 1.0);
        float soft = width / max(c[102].w, 1.0);
        float inner = 1.0 - width;
        float line = clamp((edge - inner) / max(soft, 1e-3), 0.0, 1.0);
        rgb = mix(rgb, c[103].rgb, line * clamp(c[103].w, 0.0, 1.0));
    }
    return rgb;
}

// The sprite colour rule: texel times the diffuse colour, plus the second colour in rgb.
vec4 SpriteColour(vec4 texel) {
    return vec4(texel.rgb * vD0.rgb + vD1.rgb, texel.a * vD0.a);
}

// What the "Mrt" twins write to target 1: the fade colour c48 times the alpha while b3 is on.
vec4 FadeTarget(vec4 colour) {
    return b[3] ? c[48] * colour.a : vec4(0.0);
}

bool AlphaPasses(float a) {
    float ref = prelk_alphaRef;
    switch (prelk_alphaFunc) {
        case 1: return false;
        case 2: return a < ref;
        case 3: return abs(a - ref) < 0.5 / 255.0;
        case 4: return a <= ref;
        case 5: return a > ref;
        case 6: return abs(a - ref) >= 0.5 / 255.0;
        case 7: return a >= ref;
        default: return true;
    }
}

// @body

void main() {
    oC0 = vec4(0.0);
    // The second target keeps, in its alpha, where the point lies in the fade range (the scene's
    // first pass uploads the depth-of-field range there for the whole frame; b4, which materials
    // switch on and off as they draw, does not change where a point lies): the depth of field and
    // the depth of the low-resolution passes read it there.
    oC1 = vec4(0.0, 0.0, 0.0, clamp(vFadeRange, 0.0, 1.0));
    ps_main();
    // The device compiles the alpha-tested form only for draws whose alpha test can fail (a
    // program that may discard is shaded before the depth test, even where a nearer surface
    // hides it), and the fogged form only for draws with the fog on.
#ifdef PRELK_ALPHA_TEST
    if (!AlphaPasses(oC0.a)) discard;
#endif
#ifdef PRELK_FOG
    if (prelk_fog.x > 0.5) {
        float depth = 1.0 / gl_FragCoord.w;
        float f = clamp((prelk_fog.z - depth) / max(prelk_fog.z - prelk_fog.y, 1e-6), 0.0, 1.0);
        oC0.rgb = mix(prelk_fogColor.rgb, oC0.rgb, f);
    }
#endif
}
