// Rich presence texts: the English column word for word, one column of its own per language
// index in the index's order, and the game-state mapping.
#include "services/status_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace Prelk::CsSys {
namespace {

// A null from the table becomes the visible text "(null)", because a std::u16string must not be
// built from a null pointer. A missing entry then fails as an ordinary mismatch.
std::u16string Text(int32_t language, int32_t text) {
    const char16_t* t = GetStatusText(language, text);
    return t != nullptr ? t : u"(null)";
}

TEST(StatusTexts, EnglishColumnIsTheSystemsOwnWording) {
    const char16_t* english[kStatusTextCount] = {
        u"Menu Mode",          u"Arcade Mode",      u"Versus Mode",
        u"Multiplayer Battle", u"Ranked Match",     u"Endless Battle",
        u"Team Battle",        u"Tournament",       u"Replay Channel",
        u"Challenge Mode",     u"Training Mode",    u"Online Training",
        u"Demonstration",      u"Local Battle Log", u"Upload To YouTube\u2122"};
    // Language index 1 is the English column, and the array's order is the text index, so
    // u"Demonstration" has to sit at 12.
    for (int32_t i = 0; i < kStatusTextCount; ++i) EXPECT_EQ(Text(1, i), english[i]) << i;
}

TEST(StatusTexts, EveryLanguageIndexHasItsOwnColumnInIndexOrder) {
    // One text per column pins the order (the European Portuguese and Brazilian columns differ).
    const std::pair<int32_t, const char16_t*> arcade[kStatusLanguageCount] = {
        {0, u"アーケードモード"}, {1, u"Arcade Mode"},    {2, u"Mode arcade"},
        {3, u"Modalità arcade"},  {4, u"Arcade-Modus"},   {5, u"Modo arcade"},
        {6, u"아케이드 모드"},    {7, u"Аркадный режим"}, {8, u"Tryb zręcznościowy"},
        {9, u"Arcademodus"},      {10, u"Modo arcada"},   {11, u"Arkademodus"},
        {12, u"Arkadetilstand"},  {13, u"Arcade-tila"},   {14, u"街机模式"},
        {15, u"Arkádový režim"},  {16, u"Arkadläge"},     {17, u"Modo arcade"}};
    for (const auto& [language, text] : arcade) EXPECT_EQ(Text(language, 1), text) << language;

    for (int32_t a = 0; a < kStatusLanguageCount; ++a) {
        int32_t sameAsEnglish = 0;
        for (int32_t i = 0; i < kStatusTextCount; ++i) {
            // The assertion ends the test at the first null entry, while the checks after it are
            // expectations that report and go on.
            ASSERT_NE(GetStatusText(a, i), nullptr);
            EXPECT_FALSE(Text(a, i).empty()) << a << ":" << i;
            // The video site's name stays as it is in every language.
            if (i == 14) {
                EXPECT_NE(Text(a, i).find(u"YouTube\u2122"), std::u16string::npos) << a;
            }
            // Index 1 is left out because English would match itself on all 15 texts.
            if (a != 1 && Text(a, i) == Text(1, i)) ++sameAsEnglish;
        }
        EXPECT_EQ(sameAsEnglish, 0) << "language " << a << " copies English texts";
        // Starting at a + 1 compares each pair once: 18 languages give 153 pairs.
        for (int32_t b = a + 1; b < kStatusLanguageCount; ++b) {
            bool differs = false;
            // One differing text is enough. Languages 5 and 17 both say "Modo arcade" at index 1,
            // so another text has to tell them apart.
            for (int32_t i = 0; i < kStatusTextCount; ++i) differs |= Text(a, i) != Text(b, i);
            EXPECT_TRUE(differs) << "languages " << a << " and " << b << " share a column";
        }
    }
}

TEST(StatusTexts, IndicesOutsideTheTableAndTheGameStateMapping) {
    EXPECT_EQ(GetStatusText(-1, 0), nullptr);
    // The count itself is the first index past the end, which catches a bound checked with <=
    // instead of <.
    EXPECT_EQ(GetStatusText(kStatusLanguageCount, 0), nullptr);
    EXPECT_EQ(GetStatusText(1, -1), nullptr);
    EXPECT_EQ(GetStatusText(1, kStatusTextCount), nullptr);
    // State 0 maps to 12, states 1, 2 and 12 each map to one less, and 13 and 14 keep their
    // number. States outside 0..14 give -1, which GetStatusText in turn answers with null.
    const std::pair<int32_t, int32_t> states[] = {{0, 12},  {1, 0},   {2, 1},   {12, 11},
                                                  {13, 13}, {14, 14}, {15, -1}, {-1, -1}};
    for (const auto& [state, text] : states) EXPECT_EQ(GameStateToTextIndex(state), text) << state;
}

}  // namespace
}  // namespace Prelk::CsSys
