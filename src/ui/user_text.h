// Free texts typeset by the shared movie "user_text.gfx": each new text takes the next of the
// movie's eight text slots (a ring), and the movie reports back the rectangle the text occupies
// on the user-text canvas. The movie is drawn once a frame by render-pass hook 0 into the canvas
// of the "Versatile" pass, from which sprite players cut their texts out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Eva {
class EmRenderView;
}
namespace Prelk::RenderPass {
struct PassWork;
}

namespace Prelk::Game {

class IUserText {
public:
    virtual ~IUserText() = default;
    // The text while it is ready (always), else null.
    virtual const char* GetText() = 0;
    virtual bool IsReady() = 0;
    virtual bool HasFailed() = 0;
};
using UserTextHandle = std::shared_ptr<IUserText>;

class UserText final : public IUserText {
public:
    explicit UserText(std::string text) : text_(std::move(text)) {}
    const char* GetText() override { return IsReady() ? text_.c_str() : nullptr; }
    bool IsReady() override { return true; }
    bool HasFailed() override { return false; }
    // Left, top, right, bottom in pixels of the user-text canvas; zero until the movie tells.
    const int32_t* GetRect() const { return rect_; }
    void SetRect(const int32_t rect[4]) {
        for (int i = 0; i < 4; ++i) rect_[i] = rect[i];
    }

private:
    std::string text_;
    int32_t rect_[4] = {};
};

// Passed unchanged to the movie with each text; their meaning is the movie's.
struct UserTextStyle {
    uint32_t size = 20;
    float spacing = 2.0f;
    float leading = 15.9f;
    uint32_t width = 45;
    float outline = 0.0f;
    uint32_t color = 0xDD000000;  // ARGB
};

inline constexpr const char* kUserTextMoviePath = "ui\\user_text\\user_text.emz";
inline constexpr const char* kUserTextMovieName = "user_text.gfx";
inline constexpr int32_t kUserTextSlots = 8;
// Where the movie draws: layer 0, group 1, sub-group 12 (inside the "Versatile" pass).
inline constexpr uint32_t kUserTextSortKey = 0x1C00000;
inline constexpr int32_t kUserTextPassHook = 0;

class UserTextRenderer : public FileUtil4GFx {
public:
    // Starts loading the movie container at once.
    UserTextRenderer();
    ~UserTextRenderer();

    // A text in the next slot, with its rectangle from the movie; empty when the movie cannot
    // be made (its container has not arrived, or its script fails).
    UserTextHandle CreateText(const char* utf8, bool html, const char* alignment);
    // The movie's answer to "GetTextRect": slot, left, top, right, bottom. A slot that is not a
    // number in 0..7 is ignored; the rectangle values saturate to 32 bits, NaN giving 0.
    GFx::Value OnCallGetTextRect(const GFx::ValueArray& args);
    // Installs the draw hook in render-pass hook 0 and switches the "Versatile" pass on.
    void EnableDrawing();
    // The hook: queues the current user-text movie, keeping its viewport, under the user-text key.
    static void DrawUserTextMovie(Eva::EmRenderView* view, RenderPass::PassWork* work);

    void SetStyle(const UserTextStyle& style) { style_ = style; }
    const UserTextStyle& GetStyle() const { return style_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    uint32_t GetNextSlot() const { return nextSlot_; }
    // The movie the draw hook draws: the first renderer's, while it lives.
    static GFx::MovieHandle* GetCurrentMovie();

private:
    GFx::MovieHandle movie_;
    uint32_t nextSlot_ = 0;
    std::shared_ptr<UserText> slots_[kUserTextSlots];
    UserTextStyle style_;
};

// The saturating conversion of a rectangle value the movie reports.
int32_t UserTextRectValue(double value);

}  // namespace Prelk::Game
