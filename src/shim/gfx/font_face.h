// One font file opened with FreeType: its characters, the advances and kerning of its glyphs
// (in fractions of the em, so layout does not depend on the size drawn at) and glyphs rendered
// as 8-bit coverage at a pixel size, with bold and italic synthesized when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Prelk::GFxKit {

class FileOpener;

// Largest pixel size a glyph is rendered at: a bigger text is drawn from glyphs of this size
// scaled up, so one glyph always fits a cache page.
inline constexpr uint32_t kMaxGlyphPixels = 256;
// Largest font file the kit reads.
inline constexpr size_t kMaxFontFileBytes = 64u << 20;

// Reads a font file by engine path when a font movie's own opener does not have it. The game
// installs its file system's reader; until then files are read below the working folder.
using FontFileReader = std::function<bool(const std::string& path, std::string* bytes)>;
void SetFontFileReader(FontFileReader reader);

struct GlyphBitmap {
    uint32_t width = 0, height = 0;
    int32_t left = 0, top = 0;  // from the pen position to the top-left pixel (y up)
    std::vector<uint8_t> coverage;  // width x height, rows top first
};

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The face of the font bytes; null with FreeType's message in *error when it refuses them
    // (or they hold no scalable outlines).
    static std::shared_ptr<FontFace> Load(std::string bytes, const std::string& name,
                                          std::string* error);
    // The face of a font file by engine path, read through the opener when it has the file,
    // else from the working folder. A file opened before and still in use is the same face.
    static std::shared_ptr<FontFace> Open(const std::string& path, FileOpener* opener,
                                          std::string* error);

    const std::string& GetName() const { return name_; }
    bool IsBold() const { return bold_; }
    bool IsItalic() const { return italic_; }
    // The glyph of a character; 0 (the missing-glyph shape) when the font has none.
    uint32_t GlyphIndex(char32_t c);
    float Advance(uint32_t glyph);
    float Kerning(uint32_t left, uint32_t right);
    float Ascender() const { return ascender_; }
    float LineHeight() const { return lineHeight_; }
    // Renders the glyph at the pixel size (clamped to 1..kMaxGlyphPixels); false when FreeType
    // cannot.
    bool Render(uint32_t glyph, uint32_t pixels, bool embolden, bool slant, GlyphBitmap* out);

private:
    FontFace() = default;

    std::mutex lock_;  // a face is not to be used by two threads at once
    std::string name_;
    std::string bytes_;  // FreeType reads the face from these bytes for its whole life
    void* face_ = nullptr;  // FT_Face
    bool bold_ = false, italic_ = false, kerning_ = false;
    float unitsPerEm_ = 1;
    float ascender_ = 0.8f, lineHeight_ = 1.2f;
    std::unordered_map<char32_t, uint32_t> glyphs_;
    std::unordered_map<uint32_t, float> advances_;
};

}  // namespace Prelk::GFxKit
