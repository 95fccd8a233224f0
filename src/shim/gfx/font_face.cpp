// Font faces through FreeType: loading from bytes, the faces shared by path, metrics and glyph
// rendering.
#include "shim/gfx/font_face.h"

#include <ft2build.h>
#include <freetype/freetype.h>
#include <freetype/ftsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "shim/gfx/gfx_kit.h"
#include "shim/win/host_path.h"

namespace Prelk::GFxKit {

namespace {

// One FreeType library for the process: faces of one library may be used by different threads
// as long as each face is used by one thread at a time (each face has its own lock), but making
// and dropping faces goes through the library and so through this lock.
std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

FT_Library Library() {
    // Made once, on first use; a failed start leaves null for good, so each later Load is refused
    // too. Load calls this with LibraryLock held.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

std::string FreeTypeError(FT_Error error) {
    // FreeType gives null here when it is built without its message table, so the text falls back
    // to the bare code: error 2 reads "FreeType error 0x02".
    const char* text = FT_Error_String(error);
    char code[32];
    std::snprintf(code, sizeof code, "FreeType error 0x%02X", static_cast<unsigned>(error));
    return text != nullptr ? std::string(code) + " (" + text + ")" : std::string(code);
}

// Faces by path, while something holds them.
std::mutex& OpenLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::string, std::weak_ptr<FontFace>>& OpenFaces() {
    // Weak pointers, so the map never keeps a face alive; OpenLock guards it.
    static std::map<std::string, std::weak_ptr<FontFace>> faces;
    return faces;
}

bool ReadHostFile(const std::string& path, std::string* bytes) {
    std::ifstream in(Win::ResolveHostPath(path.c_str()), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, so this one test refuses unreadable sizes as well as empty files,
    // before any memory is set aside.
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxFontFileBytes) return false;
    in.seekg(0);
    bytes->resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(bytes->data(), size));
}

std::mutex& ReaderLock() {
    static std::mutex lock;
    return lock;
}
FontFileReader& Reader() {
    static FontFileReader reader;
    return reader;
}

bool ReadFontFile(const std::string& path, std::string* bytes) {
    // The reader is copied under the lock and called outside it, so a slow read holds up nobody
    // and a reader may itself call SetFontFileReader without a deadlock.
    FontFileReader reader;
    {
        std::lock_guard<std::mutex> hold(ReaderLock());
        reader = Reader();
    }
    // An installed reader has the last word: when it fails, or gives nothing or too much, the
    // working folder is not tried.
    if (reader) return reader(path, bytes) && !bytes->empty() && bytes->size() <= kMaxFontFileBytes;
    return ReadHostFile(path, bytes);
}

}  // namespace

void SetFontFileReader(FontFileReader reader) {
    std::lock_guard<std::mutex> hold(ReaderLock());
    Reader() = std::move(reader);
}

FontFace::~FontFace() {
    if (face_ != nullptr) {
        // A face that never got its FT_Face skips this lock. That matters in Load, whose early
        // returns drop the object around the time it holds the same non-recursive mutex.
        std::lock_guard<std::mutex> hold(LibraryLock());
        FT_Done_Face(static_cast<FT_Face>(face_));
    }
}

std::shared_ptr<FontFace> FontFace::Load(std::string bytes, const std::string& name,
                                         std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    if (bytes.empty() || bytes.size() > kMaxFontFileBytes) {
        *error = bytes.empty() ? "empty font file" : "font file too large";
        return nullptr;
    }
    std::shared_ptr<FontFace> f(new FontFace);
    f->name_ = name;
    // The bytes move into the object before FreeType sees them, because it keeps the pointer and
    // reads glyphs from it later. Changing or moving bytes_ after this would leave the face
    // reading freed memory.
    f->bytes_ = std::move(bytes);
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> hold(LibraryLock());
        FT_Library library = Library();
        if (library == nullptr) {
            *error = "FreeType did not start";
            return nullptr;
        }
        const FT_Error e = FT_New_Memory_Face(
            library, reinterpret_cast<const FT_Byte*>(f->bytes_.data()),
            static_cast<FT_Long>(f->bytes_.size()), 0, &face);
        if (e != 0) {
            *error = FreeTypeError(e);
            return nullptr;
        }
    }
    // Stored before the checks below, so that a refused face is released by the destructor when f
    // goes out of scope. The library lock is already free by then, as the destructor takes it
    // again.
    f->face_ = face;
    // A zero em would make every division by unitsPerEm_ meaningless, and Render accepts outlines
    // only.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        *error = "no scalable outlines";
        return nullptr;
    }
    // GlyphIndex passes character codes straight to FreeType, which looks them up in the map
    // selected here.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        *error = "no Unicode character map";
        return nullptr;
    }
    f->bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->kerning_ = FT_HAS_KERNING(face);
    f->unitsPerEm_ = static_cast<float>(face->units_per_EM);
    // With 2048 units to the em, an ascender of 1536 becomes 0.75; a zero one falls outside the
    // range below and becomes 0.8.
    const float ascender = static_cast<float>(face->ascender) / f->unitsPerEm_;
    const float height = static_cast<float>(face->height) / f->unitsPerEm_;
    // Metrics a damaged file gives are kept to what a line can use.
    f->ascender_ = std::isfinite(ascender) && ascender > 0.1f && ascender < 3 ? ascender : 0.8f;
    f->lineHeight_ = std::isfinite(height) && height > 0.5f && height < 4 ? height : 1.2f;
    return f;
}

std::shared_ptr<FontFace> FontFace::Open(const std::string& path, FileOpener* opener,
                                         std::string* error) {
    // Held through the whole read and load, so two threads asking for one path get one face. An
    // opener or reader that called Open from within would deadlock.
    std::lock_guard<std::mutex> hold(OpenLock());
    auto& faces = OpenFaces();
    auto it = faces.find(path);
    if (it != faces.end()) {
        // The path alone is the key: while the face is held, another opener asking for the same
        // path gets this face and its own file is not read.
        if (std::shared_ptr<FontFace> known = it->second.lock()) return known;
    }
    std::string bytes;
    if ((opener == nullptr || !opener->OpenFile(path, &bytes) || bytes.empty()) &&
        !ReadFontFile(path, &bytes)) {
        if (error != nullptr) *error = "file not found";
        return nullptr;
    }
    std::shared_ptr<FontFace> face = Load(std::move(bytes), path, error);
    if (!face) return nullptr;
    // Entries of faces nobody holds any more go when a new one comes.
    for (auto i = faces.begin(); i != faces.end();)
        i = i->second.expired() ? faces.erase(i) : std::next(i);
    // Only successes are recorded; a path that failed is read again at the next call.
    faces[path] = face;
    return face;
}

uint32_t FontFace::GlyphIndex(char32_t c) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    const uint32_t g = FT_Get_Char_Index(static_cast<FT_Face>(face_), c);
    // Missing characters are kept too, as 0. Once the table is full, further characters are still
    // answered but looked up each time.
    if (glyphs_.size() < 65536) glyphs_[c] = g;
    return g;
}

float FontFace::Advance(uint32_t glyph) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = advances_.find(glyph);
    if (it != advances_.end()) return it->second;
    FT_Face face = static_cast<FT_Face>(face_);
    float advance = 0.5f;
    // Unscaled loading gives font units whatever pixel size Render set last: 1024 of 2048 units is
    // an advance of 0.5. A glyph that fails to load gets the same half em, and that is remembered.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        const float a = static_cast<float>(face->glyph->advance.x) / unitsPerEm_;
        advance = std::isfinite(a) ? std::clamp(a, 0.0f, 4.0f) : 0.5f;
    }
    if (advances_.size() < 65536) advances_[glyph] = advance;
    return advance;
}

float FontFace::Kerning(uint32_t left, uint32_t right) {
    // Read without the lock, as kerning_ is set only in Load, before the face is shared.
    if (!kerning_ || left == 0 || right == 0) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(static_cast<FT_Face>(face_), left, right, FT_KERNING_UNSCALED, &k) != 0)
        return 0;
    const float v = static_cast<float>(k.x) / unitsPerEm_;
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

bool FontFace::Render(uint32_t glyph, uint32_t pixels, bool embolden, bool slant,
                      GlyphBitmap* out) {
    // The glyph slot belongs to the face and the next load overwrites it, so the lock stays until
    // the coverage is copied out.
    std::lock_guard<std::mutex> hold(lock_);
    FT_Face face = static_cast<FT_Face>(face_);
    pixels = std::clamp<uint32_t>(pixels, 1, kMaxGlyphPixels);
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return false;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // Both effects reshape the outline, so they must come before it is turned into pixels.
    if (slant) FT_GlyphSlot_Oblique(slot);
    if (embolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& b = slot->bitmap;
    // A glyph larger than a few ems is a damaged outline: it is not drawn.
    if (b.width > 4 * kMaxGlyphPixels || b.rows > 4 * kMaxGlyphPixels) return false;
    // Nothing is written to *out before this point, so a failed call leaves it as it was. A blank
    // glyph such as a space succeeds with empty coverage.
    out->width = b.width;
    out->height = b.rows;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->coverage.assign(static_cast<size_t>(b.width) * b.rows, 0);
    for (uint32_t y = 0; y < b.rows; ++y) {
        // The pitch is signed and can exceed the width; without the cast the product would be
        // unsigned and a negative pitch would go wrong.
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        // Mono rows hold eight pixels a byte, highest bit first: x = 10 reads bit 5 of byte 1 and
        // becomes 0 or 255.
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY)
            std::copy(row, row + b.width, out->coverage.begin() + y * b.width);
        else if (b.pixel_mode == FT_PIXEL_MODE_MONO)
            for (uint32_t x = 0; x < b.width; ++x)
                out->coverage[y * b.width + x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    }
    return true;
}

}  // namespace Prelk::GFxKit
