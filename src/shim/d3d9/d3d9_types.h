// Value types and constants of the graphics-device stand-in: formats, states, results and the
// small records passed to and from the device. Values follow the conventional numbering of the
// platform so that packed words recorded by the game (blend words, filters) mean the same here.
#pragma once

#include <cstdint>

namespace Prelk::D3D9 {

using Result = int32_t;

// Success is zero and every error has its top bit set, so errors are negative once cast to the
// signed Result. The casts are needed because these words do not fit a positive int32_t. Code here
// compares against kOk rather than testing the sign.
constexpr Result kOk = 0;
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kErrDriverInternal = static_cast<Result>(0x88760827u);
constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kErrInvalidArg = static_cast<Result>(0x80070057u);

constexpr uint32_t kSdkVersion = 32;

// The first letter goes into the lowest byte, the order in which a little-endian machine reads
// four letters from a file: 'D','X','T','1' gives 0x31545844. The uint8_t casts keep a negative
// char from spreading its sign into the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Pixel, depth and index formats share one numbering, so a single FormatBits serves textures and
// index buffers alike. A new format needs a case there too, or it is sized as 32 bits.
enum Format : uint32_t {
    kFmtUnknown = 0,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtL8 = 50,
    kFmtD24S8 = 75,
    kFmtD16 = 80,
    kFmtD24FS8 = 83,
    kFmtIndex16 = 101,
    kFmtIndex32 = 102,
    // The compressed formats are the letter codes themselves, so the code in a DDS header can be
    // used as a format without a table.
    kFmtDxt1 = FourCC('D', 'X', 'T', '1'),
    kFmtDxt2 = FourCC('D', 'X', 'T', '2'),
    kFmtDxt3 = FourCC('D', 'X', 'T', '3'),
    kFmtDxt4 = FourCC('D', 'X', 'T', '4'),
    kFmtDxt5 = FourCC('D', 'X', 'T', '5'),
    kFmtAlphaToCoverage = FourCC('A', 'T', 'O', 'C'),
};

enum DeviceType : uint32_t { kDevTypeHal = 1, kDevTypeRef = 2 };

enum ResourceType : uint32_t { kRTypeSurface = 1, kRTypeTexture = 3, kRTypeCubeTexture = 5 };

// Single bits meant to be combined with | and tested with &, as Texture::LockRect does to refuse
// render targets and depth textures.
enum Usage : uint32_t {
    kUsageRenderTarget = 0x1,
    kUsageDepthStencil = 0x2,
    kUsageWriteOnly = 0x8,
    kUsageDynamic = 0x200,
};

// The pool decides more than placement: objects of the default pool still held by the caller make
// a device reset fail.
enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1 };

enum CreateFlags : uint32_t {
    kCreateMultithreaded = 0x4,
    kCreateSoftwareVertexProcessing = 0x20,
    kCreateHardwareVertexProcessing = 0x40,
};

constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
// The upper half marks the shader kind, with major and minor in one byte each: version 3.0 is
// 0xFFFE0300. Versions of one kind can be compared as plain numbers, as long as minor stays below
// 256.
constexpr uint32_t VsVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | major << 8 | minor;
}
// Pixel shaders carry 0xFFFF in the upper half, so 3.0 is 0xFFFF0300 and never equals a vertex
// shader version.
constexpr uint32_t PsVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | major << 8 | minor;
}

// These are bits, not counts: an interval of three is 4 and one of four is 8.
enum PresentInterval : uint32_t {
    kPresentIntervalDefault = 0,
    kPresentIntervalOne = 1,
    kPresentIntervalTwo = 2,
    kPresentIntervalThree = 4,
    kPresentIntervalFour = 8,
    kPresentIntervalImmediate = 0x80000000u,
};

enum SwapEffect : uint32_t { kSwapEffectDiscard = 1 };

// Combined as bits: clearing target and depth together passes 1 | 2 = 3.
enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

enum PrimitiveType : uint32_t {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

// The numbers have gaps and serve as state indices, so they must stay below kRenderStateCount; the
// highest one named here is 209.
enum RenderState : uint32_t {
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsAlphaBlendEnable = 27,
    kRsStencilEnable = 52,
    kRsStencilFail = 53,
    kRsStencilZFail = 54,
    kRsStencilPass = 55,
    kRsStencilFunc = 56,
    kRsStencilRef = 57,
    kRsStencilMask = 58,
    kRsStencilWriteMask = 59,
    kRsClipPlaneEnable = 152,
    kRsColorWriteEnable = 168,
    kRsBlendOp = 171,
    // State values travel as 32-bit words, so by the platform's convention this bias and
    // kRsDepthBias are the bit patterns of floats, not integers.
    kRsSlopeScaleDepthBias = 175,
    kRsAdaptiveTessY = 181,
    kRsColorWriteEnable1 = 190,
    kRsColorWriteEnable2 = 191,
    kRsColorWriteEnable3 = 192,
    kRsDepthBias = 195,
    kRsSeparateAlphaBlendEnable = 206,
    kRsSrcBlendAlpha = 207,
    kRsDestBlendAlpha = 208,
    kRsBlendOpAlpha = 209,
};
// An upper bound for state numbers, not a count of the names above: 0 to 255 fit, and a state such
// as 300 is refused.
constexpr uint32_t kRenderStateCount = 256;

enum SamplerState : uint32_t {
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampAddressW = 3,
    kSampBorderColor = 4,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
    kSampMipMapLodBias = 8,
    kSampMaxMipLevel = 9,
    kSampMaxAnisotropy = 10,
};
// Sampler states start at 1, so a table of this size has an unused entry 0 and room past the last
// name above.
constexpr uint32_t kSamplerStateCount = 14;

enum TextureFilter : uint32_t {
    kTexfNone = 0,
    kTexfPoint = 1,
    kTexfLinear = 2,
    kTexfAnisotropic = 3
};

enum DeclType : uint8_t {
    kDeclFloat1 = 0,
    kDeclFloat2 = 1,
    kDeclFloat3 = 2,
    kDeclFloat4 = 3,
    kDeclColor = 4,
    kDeclUnused = 17
};
enum DeclUsage : uint8_t { kDeclUsagePosition = 0 };
constexpr uint8_t kDeclMethodDefault = 0;

// Limits of the stand-in device (the largest the game's tables index).
constexpr uint32_t kMaxTextureStages = 16;
constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxStreams = 16;
// Target slots run from 0 to 3, and slot 0 may not be set to null.
constexpr uint32_t kMaxRenderTargets = 4;
// Counted in registers of four floats, so 256 registers are 1024 floats.
constexpr uint32_t kMaxVertexConstantsF = 256;
constexpr uint32_t kMaxPixelConstantsF = 224;
constexpr uint32_t kMaxConstantsB = 16;
constexpr uint32_t kMaxClipPlanes = 6;

// The defaults describe a device without shaders or hardware transform, with a single render
// target.
struct Caps {
    uint32_t deviceType = kDevTypeHal;
    uint32_t devCaps = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t numSimultaneousRTs = 1;
    uint32_t maxSimultaneousTextures = 8;
    uint32_t maxStreams = 16;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t format = kFmtX8R8G8B8;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = kFmtUnknown;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    uint32_t swapEffect = 0;
    uintptr_t deviceWindow = 0;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    uint32_t autoDepthStencilFormat = kFmtUnknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRateInHz = 0;
    uint32_t presentationInterval = 0;

    // Compares every member, so a field added later takes part without further work.
    bool operator==(const PresentParameters&) const = default;
};

// The default covers no pixels, as width and height are 0, but already has the full depth range
// from 0 to 1.
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// Right and bottom lie just outside the area: (0,0,4,4) covers a whole 4x4 surface.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Offset counts bytes within one vertex of the given stream. The narrow field types keep an
// element at 8 bytes.
struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = kDeclFloat3;
    uint8_t method = kDeclMethodDefault;
    uint8_t usage = kDeclUsagePosition;
    uint8_t usageIndex = 0;
};
// Closes an element array that is passed without a length; stream 0xFF lies beyond kMaxStreams, so
// it cannot be mistaken for real data.
constexpr VertexElement kDeclEnd{0xFF, 0, kDeclUnused, 0, 0, 0};

// Pitch is the distance in bytes from one row to the next, so row y starts at bits + y * pitch.
struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct SurfaceDesc {
    uint32_t format = kFmtUnknown;
    uint32_t type = kRTypeSurface;
    uint32_t usage = 0;
    uint32_t pool = kPoolDefault;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Bytes per pixel row element of a format (block formats: bits per pixel on average).
uint32_t FormatBits(uint32_t format);

}  // namespace Prelk::D3D9
