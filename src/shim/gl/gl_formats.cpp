// The device-to-GL value tables.
#include "shim/gl/gl_formats.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "shim/d3d9/d3d9_types.h"

namespace Prelk::Gl {

namespace {

// Device formats the stand-in's header does not name; values as the platform numbers them.
constexpr uint32_t kFmtA1R5G5B5 = 25;
constexpr uint32_t kFmtA4R4G4B4 = 26;
constexpr uint32_t kFmtA8 = 28;
constexpr uint32_t kFmtG16R16 = 34;
constexpr uint32_t kFmtA16B16G16R16 = 36;
constexpr uint32_t kFmtA8L8 = 51;
constexpr uint32_t kFmtD24X8 = 77;
constexpr uint32_t kFmtR16F = 111;
constexpr uint32_t kFmtG16R16F = 112;
constexpr uint32_t kFmtA16B16G16R16F = 113;
constexpr uint32_t kFmtR32F = 114;
constexpr uint32_t kFmtG32R32F = 115;
constexpr uint32_t kFmtA32B32G32R32F = 116;

// Fills in an uncompressed format. The default swizzle passes the four channels through unchanged.
// The list is copied into a fixed array of four, so it must never hold more than four entries; a
// shorter one would leave the remaining channels at 0, which is GL_ZERO.
TextureFormat Plain(uint32_t internal, uint32_t format, uint32_t type,
                    std::initializer_list<int32_t> swizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}) {
    TextureFormat f;
    f.known = true;
    f.internalFormat = internal;
    f.format = format;
    f.type = type;
    std::copy(swizzle.begin(), swizzle.end(), f.swizzle);
    return f;
}

// Upload format and type stay 0 because GL's compressed uploads take only the internal format and
// a byte count. That count comes from UploadBytes, which relies on the blockBytes set here.
TextureFormat Compressed(uint32_t internal, uint32_t blockBytes) {
    TextureFormat f = Plain(internal, 0, 0);
    f.compressed = true;
    f.blockBytes = blockBytes;
    return f;
}

TextureFormat Depth(uint32_t internal, uint32_t format, uint32_t type) {
    TextureFormat f = Plain(internal, format, type);
    f.depth = true;
    return f;
}

}  // namespace

TextureFormat LookUpTextureFormat(uint32_t deviceFormat) {
    using namespace D3D9;
    switch (deviceFormat) {
        case kFmtA8R8G8B8:
            // The device's 32-bit colour words lie in memory as blue, green, red, alpha.
            return Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        case kFmtX8R8G8B8:
            // The fourth byte of an X8 texel carries no meaning, so alpha is forced to one instead
            // of being read from it.
            return Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE});
        case kFmtR5G6B5:
            return Plain(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        case kFmtA1R5G5B5:
            // With the REV types the first component, blue, sits in the lowest bits and alpha in
            // the highest. The word 0xFC00 therefore reads as alpha 1, red 31, green 0, blue 0:
            // opaque red.
            return Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        case kFmtA4R4G4B4:
            return Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        case kFmtA8:
            // The single channel is stored as red; the swizzle moves it to alpha and makes the
            // colour read as black.
            return Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED});
        case kFmtL8:
            return Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE});
        case kFmtA8L8:
            // Luminance is the low byte and comes first in memory, so it lands in red and is
            // spread over r, g and b; alpha is the second byte and lands in green.
            return Plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN});
        case kFmtG16R16:
            // Channels the format lacks read as one. Without the swizzle GL would return 0 for the
            // missing blue.
            return Plain(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE});
        case kFmtA16B16G16R16:
            return Plain(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
        case kFmtR16F:
            return Plain(GL_R16F, GL_RED, GL_HALF_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE});
        case kFmtG16R16F:
            return Plain(GL_RG16F, GL_RG, GL_HALF_FLOAT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE});
        case kFmtA16B16G16R16F:
            return Plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
        case kFmtR32F:
            return Plain(GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE});
        case kFmtG32R32F:
            return Plain(GL_RG32F, GL_RG, GL_FLOAT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE});
        case kFmtA32B32G32R32F:
            return Plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
        case kFmtDxt1:
            return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8);
        // DXT2 shares DXT3's block layout, as DXT4 does DXT5's. The pairs differ only in whether
        // colour is premultiplied by alpha, which the GL format does not record.
        case kFmtDxt2:
        case kFmtDxt3:
            return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16);
        case kFmtDxt4:
        case kFmtDxt5:
            return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
        case kFmtD16:
            return Depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        case kFmtD24S8:
        case kFmtD24X8:
        case kFmtD24FS8:
            return Depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        default:
            // Every field is at its default here, so callers must test known before using the
            // rest.
            return TextureFormat{};
    }
}

// Compressed sizes ignore deviceBitsPerPixel; uncompressed ones depend on it and not on the
// format's own fields.
uint64_t UploadBytes(const TextureFormat& format, uint32_t width, uint32_t height,
                     uint32_t deviceBitsPerPixel) {
    if (format.compressed) {
        // Partial blocks count as whole ones: a 5x5 level with 8-byte blocks is 2 * 2 * 8 = 32
        // bytes, and a 1x1 level still takes 8. Widening before the addition keeps a width near
        // the 32-bit limit from wrapping.
        const uint64_t blocksWide = (uint64_t(width) + 3) / 4;
        const uint64_t blocksHigh = (uint64_t(height) + 3) / 4;
        return blocksWide * blocksHigh * format.blockBytes;
    }
    // Multiplies before dividing so that formats under 8 bits per pixel do not drop to zero. No
    // row padding is counted: 3x2 at 16 bits gives 12 bytes.
    return uint64_t(width) * height * deviceBitsPerPixel / 8;
}

uint32_t BlendFactor(uint32_t deviceBlend) {
    switch (deviceBlend) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        // Both-source factors: source alpha for the source, its inverse for the destination.
        case 12: return GL_SRC_ALPHA;
        case 13: return GL_ONE_MINUS_SRC_ALPHA;
        // The constant factors read GL's blend colour, which has to be set separately for them to
        // take effect.
        case 14: return GL_CONSTANT_COLOR;
        case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: return GL_ONE;
    }
}

uint32_t BlendEquation(uint32_t deviceOp) {
    switch (deviceOp) {
        case 2: return GL_FUNC_SUBTRACT;
        case 3: return GL_FUNC_REVERSE_SUBTRACT;
        // GL's minimum and maximum ignore the blend factors and compare the raw source and
        // destination values.
        case 4: return GL_MIN;
        case 5: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

uint32_t CompareFunction(uint32_t deviceCmp) {
    switch (deviceCmp) {
        case 1: return GL_NEVER;
        case 2: return GL_LESS;
        case 3: return GL_EQUAL;
        case 4: return GL_LEQUAL;
        case 5: return GL_GREATER;
        case 6: return GL_NOTEQUAL;
        case 7: return GL_GEQUAL;
        // Covers 8 as well as 0 and unknown values, so an unrecognised comparison rejects nothing.
        default: return GL_ALWAYS;
    }
}

uint32_t StencilOperation(uint32_t deviceOp) {
    switch (deviceOp) {
        case 2: return GL_ZERO;
        case 3: return GL_REPLACE;
        // GL's plain increment and decrement stop at the ends of the stencil range, so they serve
        // the saturating operations 4 and 5; the wrapping ones, 7 and 8, need the WRAP forms.
        case 4: return GL_INCR;
        case 5: return GL_DECR;
        case 6: return GL_INVERT;
        case 7: return GL_INCR_WRAP;
        case 8: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

uint32_t AddressMode(uint32_t deviceAddress) {
    switch (deviceAddress) {
        case 2: return GL_MIRRORED_REPEAT;
        case 3: return GL_CLAMP_TO_EDGE;
        // Samples outside the texture take the border colour, which is separate sampler state.
        case 4: return GL_CLAMP_TO_BORDER;
        // Mirror once: mirrored about 0, then clamped; the nearest core mode is a mirror.
        case 5: return GL_MIRRORED_REPEAT;
        default: return GL_REPEAT;
    }
}

// In GL's names the first word is the filter within a level and the last the choice between
// levels: a linear min filter with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
uint32_t MinFilter(uint32_t minFilter, uint32_t mipFilter) {
    // Relies on the filter values being ordered. Anisotropic counts as linear because GL sets
    // anisotropy through a separate parameter.
    const bool linear = minFilter >= D3D9::kTexfLinear;
    switch (mipFilter) {
        case D3D9::kTexfPoint:
            return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case D3D9::kTexfLinear:
        case D3D9::kTexfAnisotropic:
            return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default:
            // With no mip filter only the base level is sampled, so a texture without a full mip
            // chain can still be used.
            return linear ? GL_LINEAR : GL_NEAREST;
    }
}

uint32_t MagFilter(uint32_t magFilter) {
    return magFilter >= D3D9::kTexfLinear ? GL_LINEAR : GL_NEAREST;
}

uint32_t PrimitiveMode(uint32_t devicePrimitive) {
    switch (devicePrimitive) {
        case D3D9::kPrimPointList: return GL_POINTS;
        case D3D9::kPrimLineList: return GL_LINES;
        case D3D9::kPrimLineStrip: return GL_LINE_STRIP;
        case D3D9::kPrimTriangleList: return GL_TRIANGLES;
        case D3D9::kPrimTriangleStrip: return GL_TRIANGLE_STRIP;
        case D3D9::kPrimTriangleFan: return GL_TRIANGLE_FAN;
        default: return 0;
    }
}

AttributeType LookUpAttributeType(uint8_t declType) {
    switch (declType) {
        case 0: return {true, 1, GL_FLOAT, false};
        case 1: return {true, 2, GL_FLOAT, false};
        case 2: return {true, 3, GL_FLOAT, false};
        case 3: return {true, 4, GL_FLOAT, false};
        // A 32-bit colour word: blue, green, red, alpha bytes in memory.
        case 4: return {true, GL_BGRA, GL_UNSIGNED_BYTE, true};
        // Not normalised, so a byte of 255 reaches the shader as 255.0; type 8 has the same bytes
        // but delivers 1.0.
        case 5: return {true, 4, GL_UNSIGNED_BYTE, false};
        case 6: return {true, 2, GL_SHORT, false};
        case 7: return {true, 4, GL_SHORT, false};
        case 8: return {true, 4, GL_UNSIGNED_BYTE, true};
        case 9: return {true, 2, GL_SHORT, true};
        case 10: return {true, 4, GL_SHORT, true};
        case 11: return {true, 2, GL_UNSIGNED_SHORT, true};
        case 12: return {true, 4, GL_UNSIGNED_SHORT, true};
        case 15: return {true, 2, GL_HALF_FLOAT, false};
        case 16: return {true, 4, GL_HALF_FLOAT, false};
        // Types 13 and 14 and those above 16 end here with known false.
        default: return AttributeType{};
    }
}

// The locations fill 0 to 15 without overlap, within the sixteen attributes GL guarantees. Shader
// inputs must be bound to the same numbers, so a change here has to be matched there.
int32_t AttributeLocation(uint8_t usage, uint8_t usageIndex) {
    switch (usage) {
        case 0: return usageIndex == 0 ? 0 : -1;  // position
        case 1: return usageIndex == 0 ? 1 : -1;  // blend weights
        case 2: return usageIndex == 0 ? 2 : -1;  // blend indices
        case 3: return usageIndex == 0 ? 3 : -1;  // normal
        case 5:                                   // texture coordinates 0-7
            // Texture coordinates are split around the slots of tangent, binormal and the two
            // colours: indices 0 and 1 take 4 and 5, while 2 to 7 take 10 to 15.
            if (usageIndex < 2) return 4 + usageIndex;
            return usageIndex < 8 ? 8 + usageIndex : -1;
        case 6: return usageIndex == 0 ? 6 : -1;  // tangent
        case 7: return usageIndex == 0 ? 7 : -1;  // binormal
        case 10: return usageIndex < 2 ? 8 + usageIndex : -1;  // colours 0 and 1
        default: return -1;
    }
}

}  // namespace Prelk::Gl
