/*
 * Carries localised texts from a scene's table to the movie that shows them. SetText records
 * borrowed pointers, SetTextWithTags derives an owned UTF-8 text from one of them, and Fill merges
 * both into a movie's own map, from which Translate answers the kit's keys. Since Fill copies, a
 * later change to the table reaches a movie only through another Fill. The log class stands apart
 * and turns one particular kit message into a callback.
 */
#include "ui/gfx_translation.h"

#include <cstdio>
#include <cstring>

namespace Prelk::GFx {

namespace {

// Works character by character on the input, so the ampersands of the entities it adds are not
// escaped again.
std::u16string Escaped(const char16_t* text) {
    std::u16string out;
    for (const char16_t* p = text; *p != u'\0'; ++p) {
        switch (*p) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            default:
                out.push_back(*p);
        }
    }
    return out;
}

constexpr char kMissingFont[] = "Missing \"$Font_0";
// Ties the literal to the length of 16 that the log's comparison uses.
static_assert(sizeof(kMissingFont) - 1 == 16);

}  // namespace

void TranslationDesc::Create(TranslationHandle* out) {
    if (out != nullptr) out->reset(new TranslationDesc);
}

void TranslationDesc::SetText(const TranslationHandle& table, const char* id, const char16_t* text,
                              uint8_t html) {
    if (!table || id == nullptr || text == nullptr) return;
    table->texts_[id] = Text{text, html};
}

// Gives the stored text, never the one with replaced tags.
const char16_t* TranslationDesc::FindText(const TranslationHandle& table, const char* id) {
    if (!table || id == nullptr) return nullptr;
    auto it = table->texts_.find(id);
    return it == table->texts_.end() ? nullptr : it->second.text;
}

void TranslationDesc::SetTextWithTags(const TranslationHandle& table, const char* id,
                                      const Game::TextTag* pairs) {
    if (!table || id == nullptr) return;
    auto stored = table->texts_.find(id);
    if (stored == table->texts_.end()) return;
    // Starts from the stored text on each call, so a second call replaces the earlier result and
    // does not build on it.
    std::u16string text = stored->second.text;
    const bool html = stored->second.html != 0;
    struct Found {
        bool found = false;
        size_t at = 0;
        size_t length = 0;
        std::u16string replacement;
    } found[kMaxTextTags];
    int count = 0;
    for (; pairs != nullptr && count < kMaxTextTags && pairs[count].tag != nullptr; ++count) {
        const std::u16string tag = pairs[count].tag;
        // All tags are looked up before the text changes, so a tag that appears inside a
        // replacement is not replaced in turn. An empty tag would match at position 0 and is
        // treated as not found.
        const size_t at = tag.empty() ? std::u16string::npos : text.find(tag);
        found[count].found = at != std::u16string::npos;
        found[count].at = at;
        found[count].length = tag.size();
        const char16_t* r = pairs[count].replacement != nullptr ? pairs[count].replacement : u"";
        found[count].replacement = html ? Escaped(r) : std::u16string(r);
    }
    // From the last pair back: the earlier positions stay valid when tags come in pair order.
    for (int i = count - 1; i >= 0; --i) {
        const Found& f = found[i];
        if (!f.found || f.at + f.length > text.size()) continue;
        // In "$A hits $B" the tags are at 0 and 8. Replacing "$B" first leaves position 0 valid,
        // however long the text for "$A" is.
        text.replace(f.at, f.length, f.replacement);
    }
    table->replaced_[id] = GFxKit::Utf16ToUtf8(text);
}

void MovieTranslator::Fill(const TranslationDesc& table) {
    // Walking the stored texts reaches the replaced ones too, because a replacement is made only
    // for an id that has a stored text. Entries from an earlier Fill stay unless their id comes
    // again; Clear removes them.
    for (const auto& [id, t] : table.GetTexts()) {
        auto r = table.GetReplaced().find(id);
        Entry e;
        e.text = r != table.GetReplaced().end() ? r->second : GFxKit::Utf16ToUtf8(t.text);
        e.html = t.html != 0;
        texts_[id] = std::move(e);
    }
}

bool MovieTranslator::Translate(const std::u16string& key, std::u16string* out, bool* html) {
    // The key ends at its first NUL, as a kit string would.
    const std::u16string k = key.substr(0, key.find(u'\0'));
    // The whole key is tried first, so an id that itself contains an at sign is found before any
    // splitting.
    auto it = texts_.find(GFxKit::Utf16ToUtf8(k));
    if (it != texts_.end()) {
        *out = GFxKit::Utf8ToUtf16(it->second.text);
        if (html != nullptr) *html = it->second.html;
        return true;
    }
    if (k.empty() || k.find(u'@') == std::u16string::npos) return false;
    // Ids joined by at signs: each known token gives its text, the others stay as they are; a
    // key ending in an at sign has no empty last token.
    std::u16string joined;
    bool any = false;
    size_t start = 0;
    while (start <= k.size()) {
        size_t end = k.find(u'@', start);
        const bool last = end == std::u16string::npos;
        if (last) end = k.size();
        if (last && start == k.size() && start != 0) break;
        const std::u16string token = k.substr(start, end - start);
        // Puts one space between tokens. The test on the start position also covers an empty first
        // token: "@b" gives a space and then the text of b.
        if (!joined.empty() || start != 0) joined.push_back(u' ');
        auto t = texts_.find(GFxKit::Utf16ToUtf8(token));
        if (t != texts_.end()) {
            joined += GFxKit::Utf8ToUtf16(t->second.text);
            any = true;
        } else {
            // With only "a" known, as "Hi", the key "a@b" becomes "Hi b".
            joined += token;
        }
        if (last) break;
        start = end + 1;
    }
    // When no token is known the key counts as untranslated, and the caller's output is left
    // untouched.
    if (!any) return false;
    *out = joined;
    // A joined text is reported as plain, whatever the flags of its parts.
    if (html != nullptr) *html = false;
    return true;
}

void UiLog::LogMessageVarg(int32_t, const char* format, va_list args) {
    if (format == nullptr) return;
    // Longer messages are cut to the buffer, which does not affect the match, since only the first
    // 16 characters are compared.
    char line[kLineBytes + 1];
    std::vsnprintf(line, sizeof line, format, args);
    if (fontMissing_.IsSet() && std::strncmp(line, kMissingFont, 16) == 0) fontMissing_();
}

}  // namespace Prelk::GFx
