/*
 * Builds the tag and value pairs that scenes put into translated texts, and serves fighter names
 * as pointers into per-language blocks. The blocks are filled on the first lookup and then stay in
 * place, so a fighter tag may keep its pointer, while the other two tags carry the caller's
 * pointer through.
 */
#include "ui/text_tags.h"

#include <array>
#include <cstring>

#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {

// Per language: one block of NUL-terminated names and offsets into it (in 16-bit units) by id.
struct NameBlock {
    std::u16string block;
    std::array<uint32_t, kFighterNameCount> offsets{};
};

const std::array<NameBlock, kUiLanguageCount>& NameBlocks() {
    static const std::array<NameBlock, kUiLanguageCount> blocks = [] {
        std::array<NameBlock, kUiLanguageCount> b;
        for (NameBlock& lang : b) {
            for (int32_t id = 0; id < kFighterNameCount; ++id) {
                // Taken before the append, so it marks the name's first unit: after a name of 3
                // units, the next starts at 4.
                lang.offsets[id] = static_cast<uint32_t>(lang.block.size());
                lang.block += kFighterNameList[id];
                lang.block.push_back(u'\0');
            }
        }
        return b;
    }();
    return blocks;
}

}  // namespace

const char16_t* GetLocalizedFighterName(int32_t id) {
    if (id < 0 || id >= kFighterNameCount) return u"";
    int32_t language = GetUiLanguageIndex();
    // An index outside 0..17 reads as English.
    if (language < 0 || language >= kUiLanguageCount) language = 1;
    const NameBlock& b = NameBlocks()[language];
    return b.block.c_str() + b.offsets[id];
}

TextTag MakeCharaNameTag(int32_t fighter) {
    return TextTag{u"[CHARANAME]", GetLocalizedFighterName(fighter)};
}

TextTag MakePlayerNameTag(const char16_t* name) {
    return TextTag{u"[PLAYERNAME]", name};
}

TextTag MakeFileSizeTag(const char16_t* text) {
    return TextTag{u"[FILESIZE]", text};
}

}  // namespace Prelk::Game
