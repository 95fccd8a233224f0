// The holder of the hatching texture that the ink-style shading samples: one global object,
// loaded from its bundle file once the battle system starts, bound to sampler 4 by the passes
// that draw with it.
#pragma once

#include <cstdint>

namespace Prelk {

namespace Eva {
class EmFile;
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
    // list's load result, or -6 when the file cannot be loaded. A bundle the list refuses is
    // freed at once, with any texture made from it; the list stays, empty.
    int32_t Load();
    // With a loaded texture list: sampler 4 of the view's render state filters linearly (no
    // mip filter, anisotropy 1) and gets the list's first texture. Otherwise nothing.
    void Bind(Eva::EmRenderView* view) const;

    int32_t GetResult() const { return result_; }
    Eva::EmTextureList* GetTextureList() const { return list_; }
    // The file object whose bytes the list's textures are made from; null unless loaded.
    Eva::EmFile* GetFile() const { return file_; }

private:
    HatchingTexture() = default;
    ~HatchingTexture();
    void ReleaseList();

    static HatchingTexture* instance_;

    int32_t result_ = -1;
    Eva::EmTextureList* list_ = nullptr;
    uint32_t reserved_[2] = {0, 0};
    // The loaded file, kept open for its data block: textures are created from the bundle's
    // bytes in place (and may be created again later), so the bytes live as long as the list.
    // Holding the file object instead of a copy keeps one copy of the bundle in memory.
    Eva::EmFile* file_ = nullptr;
};

}  // namespace Prelk
