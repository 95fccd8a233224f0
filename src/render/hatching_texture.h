// The holder of the hatching texture that the ink-style shading samples: one global object,
// loaded from its bundle file once the battle system starts, bound to sampler 4 by the passes
// that draw with it.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk {

namespace Eva {
class EmRenderView;
class EmTextureList;
}  // namespace Eva

class HatchingTexture {
public:
    static constexpr const char* kPath = "\\battle\\chara_ex\\hatching\\tam.emz";
    static constexpr uint32_t kLoadFlags = 0xC000;
    static constexpr uint32_t kSampler = 4;
    // The result when the file cannot be loaded.
    static constexpr int32_t kErrorNoFile = -6;

    // Destroys any existing holder, then makes a new one (no texture list, result -1). The
    // global stays null when the engine heap cannot supply it.
    static HatchingTexture* Create();
    // Releases the texture list, frees the holder and clears the global.
    static void Destroy();
    static HatchingTexture* GetInstance() { return instance_; }

    // Loads the texture bundle (synchronously); returns and stores the result: the texture
    // list's load result, or -6 when the file cannot be loaded.
    int32_t Load();
    // With a loaded texture list: sampler 4 of the view's render state filters linearly (no
    // mip filter, anisotropy 1) and gets the list's first texture. Otherwise nothing.
    void Bind(Eva::EmRenderView* view) const;

    int32_t GetResult() const { return result_; }
    Eva::EmTextureList* GetTextureList() const { return list_; }

private:
    HatchingTexture() = default;
    ~HatchingTexture();
    void ReleaseList();

    static HatchingTexture* instance_;

    int32_t result_ = -1;
    Eva::EmTextureList* list_ = nullptr;
    uint32_t reserved_[2] = {0, 0};
    // The bundle bytes the list's textures were made from: textures are created from their
    // bytes in place (and may be created again later), so the bytes live as long as the list.
    std::vector<uint8_t> bundle_;
};

}  // namespace Prelk
