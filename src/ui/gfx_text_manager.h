// Plain texts drawn over the UI without a movie of their own (version texts and the like): a
// text manager built from a font movie keeps default text parameters, makes texts in rectangles
// and draws all of them through device callback 1 at a render sort key, like a movie. The
// display block carries no pointer: its first word names a snapshot of the texts' glyphs, taken
// at Draw and kept by the UI manager until the render side has drawn it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shim/gfx/gfx_draw_text.h"

namespace Prelk::Afx {
class CommandBuffer;
}

namespace Prelk::GFx {

class UiSystem;

// A text's box: the kit text a handle names.
struct TextBox {
    std::shared_ptr<GFxKit::DrawText> text;
};
using TextHandle = std::shared_ptr<TextBox>;

// Size of the inline block after the text display command.
inline constexpr uint32_t kTextDisplayBlockBytes = 112;
// Viewport flags of a text display (none).
inline constexpr uint32_t kTextViewportFlags = 0;

// Caller-owned text parameters. Setters clamp as the kit numbers them and, when a text is
// bound, apply the value to the whole text at once.
struct TextParams {
    uint32_t color = 0;       // ARGB
    int32_t align = 0;        // 0 left, 1 right, 2 centre, 3 justified; others become 0
    int32_t valign = 0;       // 0 top, 1 centre, 2 bottom; others become 0
    int32_t fontStyle = 0;    // 0 normal, 1 bold, 2 italic, 3 bold italic; above 3 becomes 3
    float fontSize = 0.0f;
    std::string fontName;
    bool underline = false;
    bool multiline = false;
    bool wordWrap = false;
    TextBox* boundText = nullptr;  // set by the caller

    // Only the colour: callers then fill the rest from the manager's defaults.
    TextParams& Clear();
    TextParams& SetColor(uint32_t color);
    TextParams& SetAlignment(int32_t align);
    TextParams& SetVAlignment(int32_t valign);
    TextParams& SetFontStyle(int32_t style);
    TextParams& SetFontSize(float size);
    TextParams& SetFont(const char* name);

    static int32_t ClampAlignment(int32_t align);
    static int32_t ClampVAlignment(int32_t valign);
    static int32_t ClampFontStyle(int32_t style);
};

struct TextManagerRecord {
    UiSystem* ui = nullptr;
    GFxKit::ViewportDesc viewport;  // as the last display laid it out
    uint32_t viewportFlags = kTextViewportFlags;
    std::shared_ptr<GFxKit::MovieDef> fontMovie;
    std::unique_ptr<GFxKit::DrawTextManager> kit;
    std::vector<TextHandle> texts;  // in creation order; drawn until the manager goes
    Afx::CommandBuffer* writer = nullptr;
    std::string name;
};

class TextManager {
public:
    bool IsValid() const { return record_ != nullptr; }
    void Reset() { record_.reset(); }

    void GetDefaultTextParams(TextParams* params) const;
    void SetDefaultTextParams(const TextParams& params) const;
    // A text with the current defaults in the rectangle {left, top, right, bottom}; the manager
    // keeps it and draws it until the manager itself goes. Empty on an empty manager.
    TextHandle* CreateText(TextHandle* out, const char* utf8, const float rect[4]) const;
    void Draw(uint32_t sortKey) const;

    TextManagerRecord* GetRecord() const { return record_.get(); }

private:
    friend class Manager;
    std::shared_ptr<TextManagerRecord> record_;
};

}  // namespace Prelk::GFx
