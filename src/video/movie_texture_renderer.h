// The movie player's own video renderer filter: accepts YV12 video only, keeps three frame slots
// of three plane textures (luma, then the two chroma planes, at the picture's size and half of
// it) and copies every delivered sample into the next slot, row by row with the texture pitch.
// The texture rectangle it reports is the picture's share of the size the device would round
// textures up to (powers of two, squares).
#pragma once

#include <cstdint>

#include "shim/media/media_graph.h"

namespace Prelk::D3D9 {
class Device;
class Texture;
}  // namespace Prelk::D3D9

namespace Prelk::Movie {

inline constexpr const char* kMovieTextureRendererClassId =
    "{529BA372-B451-4DCA-BD97-02230217FB89}";

struct MovieFrame {
    D3D9::Texture* planes[3] = {};  // luma, chroma, chroma
};

// The video description the renderer records from the accepted media type.
struct MovieVideoDescription {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthAndHalf = 0;  // width × 1.5, truncated
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// What the device asks of texture sizes.
struct TextureRules {
    bool powerOfTwo = false;
    bool square = false;
};

class MovieTextureRenderer final : public Media::BaseVideoRenderer {
public:
    // `outer` aggregates (Open passes none); `result` (may be null) receives 0.
    MovieTextureRenderer(void* outer, Media::Result* result);
    ~MovieTextureRenderer() override;

    Media::Result CheckMediaType(const Media::MediaType& type) override;
    Media::Result SetMediaType(const Media::MediaType& type) override;
    Media::Result DoRenderSample(const Media::Sample& sample) override;

    const MovieVideoDescription& GetDescription() const { return description_; }
    // -1 for the newest; null before the first frame or for an index outside 0..2.
    const MovieFrame* GetFrame(int32_t index) const;
    int32_t GetNewestFrame() const { return newest_; }
    int32_t GetNextWriteSlot() const { return writeSlot_; }

    // The device the textures are made on (null: the platform's device) and its size rules.
    static void SetTextureDevice(D3D9::Device* device, TextureRules rules);

private:
    void ReleaseTextures();

    MovieVideoDescription description_;
    int32_t newest_ = -1;
    int32_t writeSlot_ = 0;
    MovieFrame frames_[3];
};

}  // namespace Prelk::Movie
