// The stage's lens flare: a line of textured quads from a light source through the screen
// centre, drawn straight in clip space by the stage's "LensFlare" pass hook.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Eva {
class EmCamera;
class EmRenderView;
class EmTextureList;
}

namespace Prelk::Game::Battle::Stage {

class LensFlare {
public:
    static constexpr int32_t kMaxElements = 16;

    struct Element {
        int32_t TextureIndex = 0;
        int32_t Hidden = 0;  // drawn only when 0
        float Size = 1.0f;
        float Position = 0.0f;  // 0 at the source, 1 at the screen centre, 2 mirrored
        float Alpha = 1.0f;
    };

    // A flare with one element, then reset.
    static LensFlare* Create();
    void Delete() { delete this; }

    // 16 elements, each at its reset values.
    void ResetElements();
    // Resets the elements, then keeps the texture list (not owned), the element count (at most
    // 16) and the source (x, y, z, w), or (0, 0, 0, 1) without one.
    void Setup(Eva::EmTextureList* textures, int32_t count, const float* position);
    // Textures in the flare's list; 0 without one.
    int32_t GetTextureCount() const;

    void SetEnabled(int32_t enabled) { enabled_ = enabled; }
    int32_t IsEnabled() const { return enabled_; }
    // Clamped to 0..16.
    void SetElementCount(int32_t count);
    int32_t GetElementCount() const { return elementCount_; }
    // Ignored outside 0..15.
    void SetElement(int32_t index, const Element& element);
    const std::vector<Element>& GetElements() const { return elements_; }
    Eva::EmTextureList* GetTextureList() const { return textures_; }
    const float* GetWorldPosition() const { return worldPosition_; }
    void SetWorldPosition(const float position[4]);

    // The elements as screen-aligned quads around the projection of the source: nothing at the
    // low stage quality, without camera, switch or textures, or when the source lies outside
    // the camera's view (behind it included). Sizes are pixels of a 1280-wide screen.
    void Draw(Eva::EmRenderView* view, const Eva::EmCamera* camera) const;

private:
    LensFlare() : elements_(1) {}

    int32_t enabled_ = 0;
    Eva::EmTextureList* textures_ = nullptr;
    int32_t elementCount_ = 0;
    float worldPosition_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<Element> elements_;
};

}  // namespace Prelk::Game::Battle::Stage
