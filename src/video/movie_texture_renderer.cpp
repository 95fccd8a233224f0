#include "video/movie_texture_renderer.h"

#include <cstdlib>
#include <cstring>

#include "platform/afx_device.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"

namespace Prelk::Movie {

namespace {

D3D9::Device* textureDevice = nullptr;
TextureRules textureRules;

D3D9::Device* Device() {
    return textureDevice != nullptr ? textureDevice : Afx::Device::GetInstance().GetD3DDevice();
}

int32_t PowerOfTwoFrom2(int32_t size) {
    int32_t p = 2;
    while (p < size && p < (1 << 24)) p <<= 1;
    return p;
}

// Copies `rows` rows of `width` bytes from a packed plane into a texture level.
bool CopyPlane(D3D9::Texture* texture, const uint8_t* source, int32_t width, int32_t rows) {
    D3D9::LockedRect locked;
    if (texture == nullptr || texture->LockRect(0, 0, &locked) != D3D9::kOk) return false;
    auto* destination = static_cast<uint8_t*>(locked.bits);
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(destination + static_cast<size_t>(row) * locked.pitch,
                    source + static_cast<size_t>(row) * width, static_cast<size_t>(width));
    texture->UnlockRect(0, 0);
    return true;
}

}  // namespace

void MovieTextureRenderer::SetTextureDevice(D3D9::Device* device, TextureRules rules) {
    textureDevice = device;
    textureRules = rules;
}

MovieTextureRenderer::MovieTextureRenderer(void* outer, Media::Result* result)
    : BaseVideoRenderer(kMovieTextureRendererClassId, nullptr, outer, result) {
    newest_ = -1;
    writeSlot_ = 0;
    if (result != nullptr) *result = 0;
    for (MovieFrame& frame : frames_)
        for (D3D9::Texture*& plane : frame.planes) plane = nullptr;
}

MovieTextureRenderer::~MovieTextureRenderer() {
    ReleaseTextures();
}

void MovieTextureRenderer::ReleaseTextures() {
    for (MovieFrame& frame : frames_) {
        for (D3D9::Texture*& plane : frame.planes) {
            if (plane != nullptr) plane->Release();
            plane = nullptr;
        }
    }
}

Media::Result MovieTextureRenderer::CheckMediaType(const Media::MediaType& type) {
    const bool yv12 = std::memcmp(type.major, "vids", 4) == 0 &&
                      std::memcmp(type.subtype, "YV12", 4) == 0 && type.bitsPerPixel == 12;
    return yv12 ? Media::kOk : Media::kTypeNotAccepted;
}

Media::Result MovieTextureRenderer::SetMediaType(const Media::MediaType& type) {
    if (CheckMediaType(type) != Media::kOk || type.width <= 0 || type.height == 0)
        return Media::kTypeNotAccepted;
    MovieVideoDescription d;
    d.width = type.width;
    d.height = std::abs(type.height);
    d.widthAndHalf = static_cast<int32_t>(d.width * 1.5);
    d.textureWidth = d.width;
    d.textureHeight = d.height;
    if (textureRules.powerOfTwo) {
        d.textureWidth = PowerOfTwoFrom2(d.textureWidth);
        d.textureHeight = PowerOfTwoFrom2(d.textureHeight);
    }
    if (textureRules.square) {
        const int32_t edge = d.textureWidth > d.textureHeight ? d.textureWidth : d.textureHeight;
        d.textureWidth = d.textureHeight = edge;
    }
    d.right = static_cast<float>(d.width) / static_cast<float>(d.textureWidth);
    d.bottom = static_cast<float>(d.height) / static_cast<float>(d.textureHeight);
    description_ = d;
    ReleaseTextures();
    D3D9::Device* device = Device();
    if (device == nullptr) return Media::kFail;
    // The planes' textures are of the picture's own size (the rounded size above is only
    // reported): every texel is a pixel of the picture, drawn from 0 to 1.
    for (MovieFrame& frame : frames_) {
        for (int32_t plane = 0; plane < 3; ++plane) {
            const uint32_t w = static_cast<uint32_t>(plane == 0 ? d.width : d.width / 2);
            const uint32_t h = static_cast<uint32_t>(plane == 0 ? d.height : d.height / 2);
            if (device->CreateTexture(w > 0 ? w : 1, h > 0 ? h : 1, 1, D3D9::kUsageDynamic,
                                      D3D9::kFmtL8, D3D9::kPoolDefault,
                                      &frame.planes[plane]) != D3D9::kOk) {
                frame.planes[plane] = nullptr;
                ReleaseTextures();
                return Media::kFail;
            }
        }
    }
    return Media::kOk;
}

Media::Result MovieTextureRenderer::DoRenderSample(const Media::Sample& sample) {
    const MovieVideoDescription& d = description_;
    const size_t lumaBytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    const int32_t chromaWidth = d.width / 2;
    const int32_t chromaHeight = d.height / 2;
    const size_t chromaBytes = static_cast<size_t>(chromaWidth) * static_cast<size_t>(chromaHeight);
    // A sample shorter than a whole picture is dropped rather than read past its end.
    if (sample.data == nullptr || lumaBytes == 0 ||
        sample.bytes < lumaBytes + 2 * chromaBytes || sample.bytes < lumaBytes * 3 / 2)
        return Media::kFalse;
    MovieFrame& frame = frames_[writeSlot_];
    if (frame.planes[0] == nullptr) return Media::kFalse;
    CopyPlane(frame.planes[0], sample.data, d.width, d.height);
    // The sample's planes are Y, V, U; the slot keeps Y, U, V.
    CopyPlane(frame.planes[2], sample.data + lumaBytes, chromaWidth, chromaHeight);
    CopyPlane(frame.planes[1], sample.data + lumaBytes + chromaBytes, chromaWidth, chromaHeight);
    newest_ = writeSlot_;
    writeSlot_ = (writeSlot_ + 1) % 3;
    return Media::kOk;
}

const MovieFrame* MovieTextureRenderer::GetFrame(int32_t index) const {
    if (index == -1) return newest_ >= 0 ? &frames_[newest_] : nullptr;
    if (index < 0 || index > 2 || newest_ < 0) return nullptr;
    return &frames_[index];
}

}  // namespace Prelk::Movie
