// Fuzzes the UI kit's font faces, text layout and glyph cache with outside font bytes and
// texts. An input is either a font file as it is (the seeds: the sample data's fonts, laid out
// with a sample text in several scripts) or "TXT1", a control block and a UTF-16 text, then the
// font bytes. Checks: whatever FreeType takes, every quad is finite, inside its page and one per
// character at most; what it refuses draws nothing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "shim/gfx/font_face.h"
#include "shim/gfx/glyph_cache.h"
#include "shim/gfx/text_layout.h"

namespace {

using namespace Prelk::GFxKit;

// Hands out the font bytes straight from the input: a copy of a 4.7 MB font held here as well
// would cost each input two more large copies and their page faults, half its time.
class OneFile : public FileOpener {
public:
    OneFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool OpenFile(const std::string& url, std::string* bytes) override {
        if (url != "fuzz.ttf") return false;
        bytes->assign(reinterpret_cast<const char*>(data_), size_);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class QuietLog : public Log {
public:
    void LogMessageVarg(int32_t, const char*, va_list) override {}
};

constexpr char kMagic[4] = {'T', 'X', 'T', '1'};
constexpr size_t kMaxChars = 2048;

// flags: bit 0 wrap, 1 multiline, 2 bold, 3 italic, 4 fit, 5-6 alignment.
struct Control {
    uint8_t flags;
    uint8_t valign;
    uint16_t textUnits;
    float size;
    float pixelScale;
    float boxWidth;
};
static_assert(sizeof(Control) == 16);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Control control{0x01, 0, 0, 24.0f, 1.0f, 300.0f};
    std::u16string text =
        u"Fight! \u00c9t\u00e9 \u0411\u043e\u0439 \u65e5\u672c\u8a9e \ud55c\uad6d\uc5b4 AV "
        u"\U0001F600\xD800";
    size_t fontAt = 0;
    if (size >= sizeof kMagic + sizeof(Control) && std::memcmp(data, kMagic, sizeof kMagic) == 0) {
        std::memcpy(&control, data + sizeof kMagic, sizeof control);
        size_t at = sizeof kMagic + sizeof control;
        const size_t units = std::min<size_t>(control.textUnits, (size - at) / 2);
        text.assign(units, u'\0');
        std::memcpy(text.data(), data + at, units * 2);
        fontAt = at + units * 2;
    }

    auto log = std::make_shared<QuietLog>();
    FontDesc desc;
    desc.name = "Fuzz";
    desc.files[kFontRegular] = "fuzz.ttf";
    auto sheet = std::make_shared<FontSheet>(
        desc, std::make_shared<OneFile>(data + fontAt, size - fontAt), log);
    const std::vector<std::shared_ptr<FontSheet>> chain{sheet};

    TextStyle style;
    style.size = control.size;
    style.wordWrap = (control.flags & 1) != 0;
    style.multiline = (control.flags & 2) != 0;
    style.bold = (control.flags & 4) != 0;
    style.italic = (control.flags & 8) != 0;
    style.shrinkToFit = (control.flags & 16) != 0;
    style.align = static_cast<TextAlign>((control.flags >> 5) & 3);
    style.valign = static_cast<TextVAlign>(control.valign % 3);
    const TextBox box{10, 10, control.boxWidth, 200};
    std::vector<DisplayQuad> quads;
    const TextLayoutResult r =
        LayoutText(chain, text, style, box, control.pixelScale, log.get(), kMaxChars, &quads);

    uint32_t synth = 0;
    const bool loaded = sheet->GetFace(0, &synth) != nullptr;
    if (!loaded) Prelk::Fuzz::Check(quads.empty());
    Prelk::Fuzz::Check(quads.size() <= std::min(text.size(), kMaxChars));
    Prelk::Fuzz::Check(r.lines <= std::min(text.size(), kMaxChars) + 1);
    for (const DisplayQuad& q : quads) {
        Prelk::Fuzz::Check(q.glyphs != nullptr);
        for (float v : {q.x0, q.y0, q.x1, q.y1}) Prelk::Fuzz::Check(std::isfinite(v));
        Prelk::Fuzz::Check(q.x0 <= q.x1 && q.y0 <= q.y1);
        Prelk::Fuzz::Check(q.u0 >= 0 && q.u1 <= 1 && q.v0 >= 0 && q.v1 <= 1);
        Prelk::Fuzz::Check(q.u0 <= q.u1 && q.v0 <= q.v1);
    }
    // Each input starts from an empty cache.
    GlyphCache::Get().Clear();
    return 0;
}
