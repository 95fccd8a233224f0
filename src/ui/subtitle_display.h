// Subtitles drawn from pictures: five line slots, each one texture of a texture list chosen by
// its index, fading in, shown and fading out, drawn in screen space where the display's anchor
// and the aspect mode put it. The battle HUD shows its fighters' lines with it, the movie player
// its subtitles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prelk::Eva {
class EmTextureList;
}

namespace Prelk::Game {

// A line to show: the first seven words of a slot. Offsets are pixels of the 1280 x 720
// reference screen; the carried word is the caller's, the display never reads it.
struct SubtitleLine {
    int32_t index = 0;
    int32_t shownFrames = -1;  // -1: until hidden
    int32_t fadeInFrames = 0;
    int32_t fadeOutFrames = 0;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    int32_t carried = 0;
};
static_assert(sizeof(SubtitleLine) == 28);

// Where a line's rectangle lies on the screen: centre and size in pixels.
struct SubtitlePlacement {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// What the placement reads of the screen: the view's size, the platform's viewport, the display
// aspect ratio and the aspect mode (0 automatic, 1 4:3, 2 16:9, 3 16:10).
struct SubtitleScreen {
    int32_t width = 0;
    int32_t height = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    float aspectRatio = 0.0f;
    int32_t aspectMode = 0;
};

class SubtitleDisplay {
public:
    static constexpr int32_t kSlotCount = 5;
    // Slot states.
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kFadingOut = 1;
    static constexpr int32_t kShown = 2;
    static constexpr int32_t kFadingIn = 3;

    struct Slot {
        SubtitleLine line;
        int32_t state = kFree;
        int32_t counter = 0;  // frames left in the state
    };
    static_assert(sizeof(Slot) == 36);

    // No textures, scale 1, anchor (0, 0), five free slots.
    SubtitleDisplay();
    ~SubtitleDisplay();
    SubtitleDisplay(const SubtitleDisplay&) = delete;
    SubtitleDisplay& operator=(const SubtitleDisplay&) = delete;

    // 0 when the slot does not exist or is not free; otherwise the line fades in (1).
    int32_t ShowLine(int32_t slot, const SubtitleLine& line);
    // A slot fading in or shown starts fading out.
    void HideLine(int32_t slot);
    // Every slot free at once.
    void Clear();
    bool IsLineBusy(int32_t slot) const;
    // One frame of every slot.
    void Update();
    // Draws every slot in use over the rest of the frame.
    void Render() const;
    // Releases the list held, then loads a new one from a texture bundle in memory (which must
    // outlive the list); the load's result, 0 when it succeeded.
    int32_t BindTextures(const void* bundle, size_t size);
    // Clears the slots, releases and deletes a held list, drops the slots.
    void Destroy();

    // A list another owner keeps: the display reads it but never releases it, as long as the
    // owner takes it back with DetachTextures before the display goes.
    void SetTextures(Eva::EmTextureList* textures) { textures_ = textures; }
    Eva::EmTextureList* DetachTextures();
    Eva::EmTextureList* GetTextures() const { return textures_; }
    void SetAnchor(float x, float y) {
        x_ = x;
        y_ = y;
    }
    void SetSpare(float spare) { spare_ = spare; }
    void SetScale(float scale) { scale_ = scale; }
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    float GetScale() const { return scale_; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }
    // Null outside the slots.
    const Slot* GetSlot(int32_t slot) const;

    // A slot's alpha, 0..255, from its state and counter.
    static uint32_t SlotAlpha(const Slot& slot);
    // Where a line of that texture size goes; false when the screen gives nothing to divide
    // by (a viewport side of 0 in the modes that divide by it, or an empty screen).
    bool Place(const SubtitleLine& line, float textureWidth, float textureHeight,
               const SubtitleScreen& screen, SubtitlePlacement* out) const;
    // The screen of the running platform and render view.
    static SubtitleScreen CurrentScreen();

private:
    Eva::EmTextureList* textures_ = nullptr;
    float scale_ = 1.0f;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float spare_ = 0.0f;  // kept for the callers that set it; not read
    std::vector<Slot> slots_;
};

}  // namespace Prelk::Game
