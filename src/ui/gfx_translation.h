// Translated texts of Flash movies: the translation table scenes fill (text id to wide text, and
// texts with their tags replaced), the per-movie translator the UI kit asks for text-field keys,
// the tag pairs, and the UI log that watches the kit's messages for a missing font.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/dtl_pointers.h"
#include "shim/gfx/gfx_kit.h"
#include "ui/dtl_function.h"

namespace Prelk::Game {

// A tag and its replacement; a list of pairs ends with a pair whose tag is null.
struct TextTag {
    const char16_t* tag = nullptr;
    const char16_t* replacement = nullptr;
};

}  // namespace Prelk::Game

namespace Prelk::GFx {

class TranslationDesc;
using TranslationHandle = dtl::shared_ptr<TranslationDesc>;

// Most tag pairs one replacement takes; further pairs are ignored.
inline constexpr int kMaxTextTags = 4;

class TranslationDesc {
public:
    struct Text {
        const char16_t* text = nullptr;  // not owned: the caller's text tables stay loaded
        uint8_t html = 0;
    };

    static void Create(TranslationHandle* out);
    // Stores the pointer and flag under the id (overwriting); ignored for a null id or text.
    static void SetText(const TranslationHandle& table, const char* id, const char16_t* text,
                        uint8_t html);
    // Replaces the first occurrence of each tag (at most four pairs) in the id's stored text
    // and keeps the result as the id's replaced text. An id without a stored text is ignored.
    // Replacements going into an HTML text have "&", "<" and ">" escaped: they are data (player
    // names of remote players among them), never markup.
    static void SetTextWithTags(const TranslationHandle& table, const char* id,
                                const Game::TextTag* pairs);
    static const char16_t* FindText(const TranslationHandle& table, const char* id);

    const std::map<std::string, Text>& GetTexts() const { return texts_; }
    const std::map<std::string, std::string>& GetReplaced() const { return replaced_; }

private:
    std::map<std::string, Text> texts_;
    std::map<std::string, std::string> replaced_;  // UTF-8
};

// The translator of one movie: a copy of a translation table made when it is installed.
class MovieTranslator : public GFxKit::Translator {
public:
    static constexpr uint32_t kCaps = 2;
    uint32_t GetCaps() const override { return kCaps; }
    void Clear() { texts_.clear(); }
    void Fill(const TranslationDesc& table);
    bool Translate(const std::u16string& key, std::u16string* out, bool* html) override;

private:
    struct Entry {
        std::string text;  // UTF-8
        bool html = false;
    };
    std::unordered_map<std::string, Entry> texts_;
};

// The kit's log: messages are formatted and looked at for the missing-font message only.
class UiLog : public GFxKit::Log {
public:
    static constexpr size_t kLineBytes = 2047;
    void LogMessageVarg(int32_t type, const char* format, va_list args) override;
    void SetFontMissingCallback(const dtl::function<void()>& f) { fontMissing_.Assign(f); }

private:
    dtl::function<void()> fontMissing_;
};

}  // namespace Prelk::GFx
