// The selected language: an index into a fixed table of 18 three-letter codes, used as the folder
// name of localised files. Chosen once at start from "language.cfg", else the Steam client's game
// language, else English. Main thread only.
#pragma once

#include <cstdint>

namespace Prelk {

inline constexpr int32_t kLanguageCount = 18;
inline constexpr int32_t kLanguageEnglish = 1;

// The code of a table index; null outside 0..17.
const char* LanguageCodeAt(int32_t index);
// The index of a three-letter code (exactly the first three bytes, case-sensitive); -1 if none.
int32_t LanguageIndexFromCode(const char* text, int32_t length);
// The index of a Steam game language name; English for names not in the table.
int32_t LanguageIndexFromSteamName(const char* name);

// Chooses the language: the first three bytes of "language.cfg" in the current folder, else the
// Steam client's game language, else English; sets the US-English flag from the user's locale.
void SelectLanguage();
int32_t GetLanguageIndex();
const char* GetLanguageCode();
bool IsUsEnglishLocale();

// For tests: back to the start values (index 0, its code, flag clear).
void ResetLanguageForTest();

}  // namespace Prelk
