// Text pictures, the sample data's way of writing small images: one row per line, one
// hexadecimal digit per pixel (its grey level, 0 black to F white) or '.' for a transparent
// pixel; lines starting with '#' are notes. Shared by the data builders.
// Words are not drawn as pixels but typeset with FreeType from the game's own fonts: a picture
// whose first line (after the notes) is "@canvas W H G" is W x H pixels of grey G (or '.'),
// and each line after it (or after a picture's pixel rows, to caption a drawn frame)
//   @text X Y W H SIZE G ALIGN FONT TEXT...
// writes TEXT (UTF-8) in grey G into the box at X,Y of W x H pixels, SIZE pixels to the em
// (shrunk until it fits the box), centred in the box's height and placed by ALIGN (left,
// center or right); FONT is a font file of Debian's font packages, below /usr/share/fonts/truetype
// (or $PRELK_FONT_DIR), e.g. dejavu/DejaVuSans-Bold.ttf.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shim/gfx/font_face.h"
#include "shim/gfx/text_layout.h"

namespace Prelk::Tools {

// A picture being made: ARGB pixels, rows top first.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

inline std::shared_ptr<GFxKit::FontFace> ToolFont(const std::string& file, std::string* error) {
    static std::map<std::string, std::shared_ptr<GFxKit::FontFace>> fonts;
    auto it = fonts.find(file);
    if (it != fonts.end()) return it->second;
    const char* dir = std::getenv("PRELK_FONT_DIR");
    const std::string path = std::string(dir != nullptr && *dir ? dir : "/usr/share/fonts/truetype") +
                             "/" + file;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::shared_ptr<GFxKit::FontFace> face =
        bytes.empty() ? nullptr : GFxKit::FontFace::Load(std::move(bytes), path, error);
    if (!face && bytes.empty()) *error = "cannot read the font " + path;
    if (face) fonts[file] = face;
    return face;
}

// Writes the text into the box (x, y, w, h) of the picture in grey `grey` (0-15): coverage
// blends over opaque pixels and becomes the alpha of transparent ones. `mirror` turns the
// letters round about the picture's vertical axis (for a picture shown mirrored).
inline bool DrawPictureText(Picture* picture, int x, int y, int w, int h, float size, int grey,
                            const std::string& align, const std::string& fontFile,
                            const std::string& utf8, bool mirror, std::string* error) {
    std::shared_ptr<GFxKit::FontFace> face = ToolFont(fontFile, error);
    if (!face) return false;
    const std::u32string text = GFxKit::DecodeUtf16(GFxKit::Utf8ToUtf16(utf8), 4096);
    auto widthAt = [&](float em) {
        float width = 0;
        uint32_t previous = 0;
        for (char32_t c : text) {
            const uint32_t g = face->GlyphIndex(c);
            width += (face->Advance(g) + face->Kerning(previous, g)) * em;
            previous = g;
        }
        return width;
    };
    // The cap height of the fonts is about 0.73 em: the size shrinks until the line fits.
    while (size > 4 && (widthAt(size) > static_cast<float>(w) || size * 0.95f > static_cast<float>(h)))
        size -= 0.5f;
    const float width = widthAt(size);
    float pen = static_cast<float>(x);
    if (align == "center")
        pen += (static_cast<float>(w) - width) * 0.5f;
    else if (align == "right")
        pen += static_cast<float>(w) - width;
    // Capitals and digits sit centred in the box: the baseline below its middle by half the cap
    // height.
    const float baseline = std::round(static_cast<float>(y) + static_cast<float>(h) * 0.5f + size * 0.365f);
    const uint32_t level = static_cast<uint32_t>(std::clamp(grey, 0, 15)) * 17;
    uint32_t previous = 0;
    for (char32_t c : text) {
        const uint32_t g = face->GlyphIndex(c);
        pen += face->Kerning(previous, g) * size;
        previous = g;
        GFxKit::GlyphBitmap b;
        if (face->Render(g, static_cast<uint32_t>(std::lround(size)), false, false, &b)) {
            const int left = static_cast<int>(std::lround(pen)) + b.left;
            const int top = static_cast<int>(baseline) - b.top;
            for (uint32_t by = 0; by < b.height; ++by)
                for (uint32_t bx = 0; bx < b.width; ++bx) {
                    int px = left + static_cast<int>(bx);
                    const int py = top + static_cast<int>(by);
                    if (mirror) px = static_cast<int>(picture->width) - 1 - px;
                    if (px < 0 || py < 0 || px >= static_cast<int>(picture->width) ||
                        py >= static_cast<int>(picture->height))
                        continue;
                    const uint32_t a = b.coverage[by * b.width + bx];
                    if (a == 0) continue;
                    uint32_t& dst = picture->pixels[static_cast<size_t>(py) * picture->width +
                                                    static_cast<size_t>(px)];
                    const uint32_t da = dst >> 24;
                    if (da == 0) {
                        dst = a << 24 | level << 16 | level << 8 | level;
                    } else {
                        const uint32_t under = dst & 0xFF;
                        const uint32_t v = (level * a + under * (255 - a)) / 255;
                        const uint32_t alpha = std::max(da, a);
                        dst = alpha << 24 | v << 16 | v << 8 | v;
                    }
                }
        }
        pen += face->Advance(g) * size;
    }
    return true;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A grey digit of a picture source as a pixel ('.' transparent); false for anything else.
inline bool PicturePixel(char c, uint32_t* pixel) {
    if (c == '.') {
        *pixel = 0;
        return true;
    }
    const char* digits = "0123456789ABCDEF";
    const char* at = c == '\0' ? nullptr : std::strchr(digits, c >= 'a' && c <= 'f' ? c - 32 : c);
    if (at == nullptr) return false;
    const uint32_t g = static_cast<uint32_t>(at - digits) * 17;
    *pixel = 0xFF000000u | g << 16 | g << 8 | g;
    return true;
}

// Typesets the "@text" lines rows[first..] into the picture.
inline bool DrawPictureTexts(Picture* picture, const std::vector<std::string>& rows, size_t first,
                             std::string* error) {
    for (size_t i = first; i < rows.size(); ++i) {
        std::istringstream line(rows[i]);
        std::string word, align, font, text;
        int x = 0, y = 0, bw = 0, bh = 0;
        float size = 0;
        char grey = 0;
        uint32_t ink = 0;
        if (!(line >> word >> x >> y >> bw >> bh >> size >> grey >> align >> font) ||
            word != "@text" || !PicturePixel(grey, &ink) || grey == '.') {
            *error = "bad text line: " + rows[i];
            return false;
        }
        std::getline(line >> std::ws, text);
        if (!DrawPictureText(picture, x, y, bw, bh, size, static_cast<int>(ink & 0xFF) / 17,
                             align, font, text, false, error))
            return false;
    }
    return true;
}

// The picture a source describes: rows of pixels, or a canvas, each with the texts set on it.
inline bool ReadPicture(const std::string& source, Picture* picture, std::string* error) {
    std::vector<std::string> rows;
    for (const std::string& line : Lines(source))
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    if (rows.empty()) {
        *error = "no picture";
        return false;
    }
    if (rows[0].rfind("@canvas ", 0) == 0) {
        std::istringstream canvas(rows[0].substr(8));
        uint32_t w = 0, h = 0;
        char g = 0;
        uint32_t fill = 0;
        if (!(canvas >> w >> h >> g) || w == 0 || h == 0 || w > 4096 || h > 4096 ||
            !PicturePixel(g, &fill)) {
            *error = "bad canvas line: " + rows[0];
            return false;
        }
        picture->width = w;
        picture->height = h;
        picture->pixels.assign(size_t{w} * h, fill);
        return DrawPictureTexts(picture, rows, 1, error);
    }
    // Pixel rows, then the words typeset over them (a drawn frame with its caption).
    size_t firstText = rows.size();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].rfind("@text ", 0) == 0) {
            firstText = i;
            break;
        }
    if (firstText == 0) {
        *error = "words without a picture under them";
        return false;
    }
    const uint32_t w = static_cast<uint32_t>(rows[0].size());
    picture->width = w;
    picture->height = static_cast<uint32_t>(firstText);
    picture->pixels.clear();
    for (size_t r = 0; r < firstText; ++r) {
        const std::string& row = rows[r];
        if (row.size() != w) {
            *error = "rows differ in length";
            return false;
        }
        for (char c : row) {
            uint32_t pixel = 0;
            if (!PicturePixel(c, &pixel)) {
                *error = std::string("bad pixel '") + c + "'";
                return false;
            }
            picture->pixels.push_back(pixel);
        }
    }
    return DrawPictureTexts(picture, rows, firstText, error);
}

// The picture as a 32-bit A8R8G8B8 DDS image.
inline std::string PictureDds(const Picture& picture) {
    auto put = [](std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); };
    const uint32_t w = picture.width, h = picture.height;
    std::string dds(128, '\0');
    std::memcpy(dds.data(), "DDS ", 4);
    put(dds, 4, 124);
    put(dds, 8, 0x100F);
    put(dds, 12, h);
    put(dds, 16, w);
    put(dds, 20, w * 4);
    put(dds, 76, 32);
    put(dds, 80, 0x41);
    put(dds, 88, 32);
    put(dds, 92, 0x00FF0000u);
    put(dds, 96, 0x0000FF00u);
    put(dds, 100, 0x000000FFu);
    put(dds, 104, 0xFF000000u);
    put(dds, 108, 0x1000);
    dds.append(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size() * 4);
    return dds;
}

inline bool PictureToDds(const std::string& source, std::string* out, std::string* error) {
    Picture picture;
    if (!ReadPicture(source, &picture, error)) return false;
    *out = PictureDds(picture);
    return true;
}

}  // namespace Prelk::Tools
