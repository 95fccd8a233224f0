// Text tags scenes fill into translated texts ("[CHARANAME]", "[PLAYERNAME]", "[FILESIZE]"),
// and the fighters' display names in the selected language.
#pragma once

#include <cstdint>

#include "ui/gfx_translation.h"

namespace Prelk::Game {

inline constexpr int32_t kFighterNameCount = 44;
inline constexpr int32_t kUiLanguageCount = 18;
// Placeholder names, one list shared by every language until localised lists are written.
extern const char16_t* const kFighterNameList[kFighterNameCount];

// The wide name of fighter `id` in the selected language; an empty name for an id outside
// 0..43 (ids can come from peers and replays).
const char16_t* GetLocalizedFighterName(int32_t id);

TextTag MakeCharaNameTag(int32_t fighter);
// The tag points at the caller's name: it must outlive the tag's use.
TextTag MakePlayerNameTag(const char16_t* name);
TextTag MakeFileSizeTag(const char16_t* text);

}  // namespace Prelk::Game
