// How the graphics device's formats and state values read on OpenGL: texture formats with their
// upload layout and channel swizzle, and the blend, compare, stencil, address and filter values.
// Pure tables; no GL call is made here, so tests check them without a context.
#pragma once

#include <cstdint>

namespace Prelk::Gl {

struct TextureFormat {
    bool known = false;
    bool compressed = false;
    bool depth = false;
    uint32_t internalFormat = 0;
    uint32_t format = 0;  // upload format (0 for compressed formats)
    uint32_t type = 0;    // upload type
    uint32_t blockBytes = 0;  // bytes per 4x4 block of compressed formats
    int32_t swizzle[4] = {0, 0, 0, 0};  // GL_RED.. / GL_ZERO / GL_ONE for r, g, b, a
};

// The GL form of a device texture format; known is false for formats not drawn here.
TextureFormat LookUpTextureFormat(uint32_t deviceFormat);
// Bytes a level of that size takes in GL's upload layout (blocks rounded up).
uint64_t UploadBytes(const TextureFormat& format, uint32_t width, uint32_t height,
                     uint32_t deviceBitsPerPixel);

uint32_t BlendFactor(uint32_t deviceBlend);   // D3DBLEND_* → GL_ZERO..
uint32_t BlendEquation(uint32_t deviceOp);    // D3DBLENDOP_* → GL_FUNC_ADD..
uint32_t CompareFunction(uint32_t deviceCmp); // D3DCMP_* → GL_NEVER..
uint32_t StencilOperation(uint32_t deviceOp); // D3DSTENCILOP_* → GL_KEEP..
uint32_t AddressMode(uint32_t deviceAddress); // D3DTADDRESS_* → GL_REPEAT..
// Minifying filter from the min and mip filters; magnifying filter from the mag filter.
uint32_t MinFilter(uint32_t minFilter, uint32_t mipFilter);
uint32_t MagFilter(uint32_t magFilter);
uint32_t PrimitiveMode(uint32_t devicePrimitive);  // 0 for an unknown primitive

// How a vertex element type is fed: component count (or GL_BGRA), GL type, normalised.
struct AttributeType {
    bool known = false;
    int32_t size = 0;
    uint32_t type = 0;
    bool normalized = false;
};
AttributeType LookUpAttributeType(uint8_t declType);
// The fixed attribute location of a declaration usage and usage index; -1 when the programs
// have none.
int32_t AttributeLocation(uint8_t usage, uint8_t usageIndex);

}  // namespace Prelk::Gl
