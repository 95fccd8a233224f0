// DDS reading for the textures-from-memory stand-in.
#include "shim/d3d9/d3dx_texture.h"

#include <algorithm>
#include <cstring>

#include "shim/d3d9/d3d9_device.h"

namespace Prelk::D3D9 {

// Turns a DDS file held in memory into a filled texture. Both entry points at the end lead to Load
// and differ only in whether they ask for a cube. Load checks the header, maps its pixel
// description to a format, proves that the data for the kept levels is present, and only then
// creates the texture and copies level by level. A failure after creation releases the texture
// again, and the caller's pointer stays null. The minimum size tested here is also what lets Load
// subtract the header size without wrapping.
bool ReadDdsHeader(const void* data, size_t size, DdsHeader* out) {
    if (!data || size < kDdsHeaderBytes) return false;
    uint32_t magic;
    // Copied rather than read through a cast pointer, because the caller's data need not be
    // aligned.
    std::memcpy(&magic, data, 4);
    if (magic != kDdsMagic) return false;
    DdsHeader h;
    std::memcpy(&h, static_cast<const uint8_t*>(data) + 4, sizeof h);
    // Both the header and the pixel description inside it state their own size, which rejects data
    // that merely starts with the right magic.
    if (h.size != sizeof(DdsHeader) || h.pfSize != 32) return false;
    // A null out turns the call into a plain check.
    if (out) *out = h;
    return true;
}

uint32_t DdsFormat(const DdsHeader& h) {
    // The letter code is looked at first; an unknown one ends in kFmtUnknown and does not fall
    // through to the bit counts below.
    if (h.pfFlags & kDdsPixelFourCC) {
        switch (h.pfFourCC) {
            case kFmtDxt1:
            case kFmtDxt2:
            case kFmtDxt3:
            case kFmtDxt4:
            case kFmtDxt5:
                return h.pfFourCC;
            default:
                return kFmtUnknown;
        }
    }
    if ((h.pfFlags & kDdsPixelRgb) && h.pfRgbBitCount == 32) return kFmtA8R8G8B8;
    if ((h.pfFlags & kDdsPixelRgb) && h.pfRgbBitCount == 16) return kFmtR5G6B5;
    if ((h.pfFlags & kDdsPixelLuminance) && h.pfRgbBitCount == 8) return kFmtL8;
    return kFmtUnknown;
}

namespace {

// Creates the texture the header describes and fills every level of every face from the
// pixel data; the data must hold all of it.
Result Load(Device* device, const void* data, uint32_t size, uint32_t mipLevels, uint32_t usage,
            uint32_t pool, bool cube, Texture** out) {
    if (!device || !out) return kErrInvalidCall;
    *out = nullptr;
    DdsHeader h;
    if (!ReadDdsHeader(data, size, &h)) return kErrInvalidData;
    const uint32_t format = DdsFormat(h);
    if (format == kFmtUnknown || h.width == 0 || h.height == 0) return kErrInvalidData;
    // Caps a level at 16384 * 16384 * 4 bytes, which is 1 GiB, so the 64-bit sum below cannot
    // overflow.
    if (h.width > 16384 || h.height > 16384) return kErrInvalidData;
    // A count without its flag, or a count of 0, means the file holds just the main level.
    const uint32_t fileLevels =
        (h.flags & kDdsFlagMipCount) && h.mipMapCount > 0 ? h.mipMapCount : 1;
    // The file sets the upper limit: asking for 3 of 10 levels keeps 3, asking for 10 of 3 also
    // keeps 3. No missing levels are generated.
    uint32_t levels =
        mipLevels == kDefault || mipLevels == 0 ? fileLevels : std::min(mipLevels, fileLevels);
    // 16384 is 2^14, so 15 levels already reach 1x1.
    levels = std::min(levels, 15u);
    const bool fileCube = (h.caps2 & kDdsCaps2CubeMap) != 0;
    // Only a cube request insists on a square cube file. A plain request on a cube file loads its
    // first face.
    if (cube && (!fileCube || h.width != h.height)) return kErrInvalidData;
    // The pixel data of the levels kept must all be there before anything is allocated.
    uint64_t needed = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t w = std::max(1u, h.width >> level);
        const uint64_t hh = std::max(1u, h.height >> level);
        needed += w * hh * FormatBits(format) / 8;
    }
    // The sum covers one face: 8x4 at 32 bits with 4 levels needs 128 + 32 + 8 + 4 = 172 bytes,
    // and a cube six times its own sum.
    if (needed * (cube ? 6 : 1) > size - kDdsHeaderBytes) return kErrInvalidData;
    Texture* tex = nullptr;
    Result r = cube ? device->CreateCubeTexture(h.width, levels, usage, format, pool, &tex)
                    : device->CreateTexture(h.width, h.height, levels, usage, format, pool, &tex);
    if (r != kOk) return r;
    const uint8_t* p = static_cast<const uint8_t*>(data) + kDdsHeaderBytes;
    size_t left = size - kDdsHeaderBytes;
    const uint32_t faces = cube ? 6 : 1;
    // A 32-bit size has at most 32 levels: a header counting more (up to 2^32) would only
    // spin here and shift sizes past their width, so the walk stops there.
    const uint32_t walkedLevels = std::min(fileLevels, 32u);
    // The file stores each face with its whole chain before the next face begins, so the read
    // position must also move over levels that are not kept.
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < walkedLevels; ++level) {
            // Levels past the ones kept are still in the file before the next face.
            size_t bytes = 0;
            if (level < levels) {
                std::vector<uint8_t>& mem = tex->LevelMemory(face, level);
                bytes = mem.size();
                // Still needed after the check above, which leaves out the skipped levels between
                // faces and counts a 1x1 DXT1 level as 0 bytes where the texture holds 1.
                if (left < bytes) {
                    tex->Release();
                    return kErrInvalidData;
                }
                std::memcpy(mem.data(), p, bytes);
            } else {
                const uint32_t w = std::max(1u, h.width >> level);
                const uint32_t hh = std::max(1u, h.height >> level);
                bytes = size_t(w) * hh * FormatBits(format) / 8;
                // Stops at the end of the data, so p never runs past it; a kept level of the next
                // face then fails the check above.
                bytes = std::min(bytes, left);
            }
            p += bytes;
            left -= bytes;
        }
        if (!cube) break;
    }
    // Reported only after all faces are copied, so a backend never hears of a texture that is then
    // thrown away.
    for (uint32_t face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < levels; ++level) tex->LevelWritten(face, level);
    *out = tex;
    return kOk;
}

}  // namespace

// The unnamed arguments are ignored: size and format come from the file alone.
Result CreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t,
                                       uint32_t, uint32_t mipLevels, uint32_t usage, uint32_t,
                                       uint32_t pool, uint32_t, uint32_t, uint32_t, Texture** out) {
    return Load(device, data, size, mipLevels, usage, pool, false, out);
}

Result CreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                           uint32_t, uint32_t mipLevels, uint32_t usage, uint32_t,
                                           uint32_t pool, uint32_t, uint32_t, uint32_t,
                                           Texture** out) {
    return Load(device, data, size, mipLevels, usage, pool, true, out);
}

}  // namespace Prelk::D3D9
