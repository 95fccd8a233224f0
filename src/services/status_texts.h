// Rich presence texts: 15 per language index (18 language slots).
#pragma once

#include <cstdint>

namespace Prelk::CsSys {

constexpr int32_t kStatusTextCount = 15;
constexpr int32_t kStatusLanguageCount = 18;

// Null for an index outside the table.
const char16_t* GetStatusText(int32_t languageIndex, int32_t textIndex);
// Presence game state 0..14 -> text index; sub state 0..3 unchanged.
int32_t GameStateToTextIndex(int32_t gameState);

}  // namespace Prelk::CsSys
