// Language selection.
#include "app/game_language.h"

#include <cstdlib>
#include <cstring>

#include "platform/host_files.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_interfaces.h"

namespace Prelk {

namespace {

constexpr const char* kLanguageFileName = "language.cfg";

// Indices 10-13 and 16 are reserved and carry English; no selection produces them.
constexpr const char* kCodes[kLanguageCount] = {
    "JPN", "ENG", "FRA", "ITA", "GER", "SPA", "KOR", "RUS", "POL",
    "DUT", "ENG", "ENG", "ENG", "ENG", "CHI", "CZE", "ENG", "BRA",
};

struct SteamLanguage {
    const char* name;
    int32_t index;
};
// Names are compared with their case, and a language without a code of its own is listed with 1,
// English. Both Chinese names share index 14. Every index here must stay within 0..17, since it
// ends up as a subscript of kCodes.
constexpr SteamLanguage kSteamLanguages[] = {
    {"english", 1},   {"german", 4},     {"french", 2},    {"italian", 3},    {"koreana", 6},
    {"spanish", 5},   {"schinese", 14},  {"tchinese", 14}, {"russian", 7},    {"thai", 1},
    {"romanian", 1},  {"brazilian", 17}, {"japanese", 0},  {"portuguese", 1}, {"polish", 8},
    {"danish", 1},    {"dutch", 9},      {"finnish", 1},   {"norwegian", 1},  {"swedish", 1},
    {"hungarian", 1}, {"czech", 15},     {"turkish", 1},   {"Bulgarian", 1},
};

int32_t selectedIndex = 0;
// Three letters and the terminator. It must match selectedIndex at all times, so SelectLanguage
// and the reset write both together.
char selectedCode[4] = {'J', 'P', 'N', '\0'};
bool usEnglish = false;

// Through the platform's file handles, which open regular files only and never wait: a pipe or
// a device named "language.cfg" is passed over like a missing file.
int32_t IndexFromFile() {
    Afx::FileHandle file = Afx::OpenFile(kLanguageFileName, Afx::kFileRead);
    if (file == nullptr) return -1;
    // Holds exactly the code, with no room for a terminator, so it may only be passed on together
    // with its length. A file of one or two bytes counts as no choice.
    char text[3] = {};
    const uint32_t got = Afx::ReadFile(file, text, sizeof text);
    Afx::CloseFile(file);
    if (got != sizeof text) return -1;
    return LanguageIndexFromCode(text, 3);
}

int32_t IndexFromSteam() {
    Steam::ISteamApps* apps = Steam::SteamApps();
    // Without a Steam client there is nobody to ask, and English is the answer; this function
    // never reports "none" as IndexFromFile does with -1.
    if (apps == nullptr) return kLanguageEnglish;
    return LanguageIndexFromSteamName(apps->GetCurrentGameLanguage());
}

// The user's default locale as the environment gives it: English (United States) is "en_US".
bool LocaleIsUsEnglish() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // An unset or empty variable passes the question on to the next name. The first one with a
        // value decides alone: with LC_ALL=de_DE, a LANG of en_US.UTF-8 is not looked at.
        if (value == nullptr || value[0] == '\0') continue;
        return std::strncmp(value, "en_US", 5) == 0;
    }
    return false;
}

}  // namespace

const char* LanguageCodeAt(int32_t index) {
    if (index < 0 || index >= kLanguageCount) return nullptr;
    return kCodes[index];
}

int32_t LanguageIndexFromCode(const char* text, int32_t length) {
    if (text == nullptr || length < 3) return -1;
    // The first match wins, so "ENG" gives 1 and never one of the reserved slots further down.
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (std::memcmp(text, kCodes[i], 3) == 0) return i;
    }
    return -1;
}

int32_t LanguageIndexFromSteamName(const char* name) {
    if (name == nullptr) return kLanguageEnglish;
    for (const SteamLanguage& l : kSteamLanguages) {
        if (std::strcmp(name, l.name) == 0) return l.index;
    }
    return kLanguageEnglish;
}

void SelectLanguage() {
    int32_t index = IndexFromFile();
    if (index < 0) index = IndexFromSteam();
    // Last guard before index is used as a subscript two lines below.
    if (index < 0 || index >= kLanguageCount) index = kLanguageEnglish;
    selectedIndex = index;
    std::memcpy(selectedCode, kCodes[index], 4);
    if (LocaleIsUsEnglish()) usEnglish = true;
}

int32_t GetLanguageIndex() {
    return selectedIndex;
}

// Points at the module's own buffer, which the next SelectLanguage overwrites in place; copy the
// text to keep an older code.
const char* GetLanguageCode() {
    return selectedCode;
}

bool IsUsEnglishLocale() {
    return usEnglish;
}

void ResetLanguageForTest() {
    selectedIndex = 0;
    std::memcpy(selectedCode, kCodes[0], 4);
    usEnglish = false;
}

}  // namespace Prelk
