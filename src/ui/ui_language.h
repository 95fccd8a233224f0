// The selected language as the UI layer reads it. The application installs its source at start;
// without one the UI reads English (index 1, "ENG").
#pragma once

#include <cstdint>

namespace Prelk::Game {

using UiLanguageIndexSource = int32_t (*)();
using UiLanguageCodeSource = const char* (*)();

void SetUiLanguageSource(UiLanguageIndexSource index, UiLanguageCodeSource code);
int32_t GetUiLanguageIndex();
const char* GetUiLanguageCode();

}  // namespace Prelk::Game
