/*
 * Keeps two process-wide function pointers and asks them on every query, so a changed language
 * shows at the next call; a null code also reads as "ENG".
 */
#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {
UiLanguageIndexSource indexSource = nullptr;
UiLanguageCodeSource codeSource = nullptr;
}  // namespace

void SetUiLanguageSource(UiLanguageIndexSource index, UiLanguageCodeSource code) {
    indexSource = index;
    codeSource = code;
}

int32_t GetUiLanguageIndex() {
    return indexSource != nullptr ? indexSource() : 1;
}

const char* GetUiLanguageCode() {
    const char* code = codeSource != nullptr ? codeSource() : nullptr;
    return code != nullptr ? code : "ENG";
}

}  // namespace Prelk::Game
