/*
 * Short trial texts are compiled to bytes in memory, adopted by a TrialFile and read back through
 * its getters, so no file from disk is needed. One test damages the bytes at fixed offsets and
 * checks how much stays readable. Others check step texts, text id resolution, the step records
 * built for battle, and paths. The last test covers the compiler alone and compares its refusals
 * by line number. The layout constants depend on the exact shape of the shared sample text, so the
 * two have to change together.
 */
#include "scenes/offline/trial_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scenes/offline/trial_file_compiler.h"

namespace Prelk::Game {
namespace {

// Two trials: the first a jab then a straight with a note, the second one hit that accepts two
// attack ids; a third trial without lists.
constexpr const char* kTwoTrials = R"(
trial jab_straight
  setting 5
  list 3
    step action 200 text "ID_CMD_@CODE@_000" "ID_CMD_@CODE@_051" string "x" "" "" "last"
    step action 202 text "ID_CMD_@CODE@_001" "ID_CMD_@CODE@_052" "" "ID_CMD_ZIK_051"
  end
end
trial land_a_hit
  list 0
    step hit 4 8 text "ID_CMD_@CODE@_040"
  end
end
trial nothing
end
)";

// A text that does not compile is reported with the compiler's own message, but EXPECT does not
// stop the test: the caller goes on with whatever bytes there are.
std::vector<uint8_t> Compile(const std::string& text, const std::string& code = "ZEB") {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileTrialFile(text, code, &bytes, &error)) << error;
    return bytes;
}

// T decides how many bytes are overwritten, so callers name it: 2 for a uint16_t marker, 4 for an
// int32_t count. The copy works at unaligned offsets too. Nothing checks that the value fits in
// the vector.
template <class T>
void Poke(std::vector<uint8_t>* bytes, size_t at, T value) {
    std::memcpy(bytes->data() + at, &value, sizeof(T));
}

// Where the compiler puts things in kTwoTrials: header, three entries, trial 0's list header, its
// two step records and their values, then trial 1's.
constexpr size_t kEntry0 = sizeof(Clg::Header);
constexpr size_t kEntry1 = kEntry0 + sizeof(Clg::Entry);
// The factor 3 is the number of trials in kTwoTrials, counting the one without lists. A further
// trial in the text moves all that follows the entry table.
constexpr size_t kList0 = kEntry0 + 3 * sizeof(Clg::Entry);
// Inside a step the cases below use these places: text ids from +0 in 32-byte cells, further
// strings from +128 in cells of the same size, the value count at +258 and the value offset at
// +260. The fourth further string therefore starts at 128 + 96 = 224.
constexpr size_t kStep0 = kList0 + sizeof(Clg::ListHeader);

// Two outcomes are told apart. A list, step or value count of zero or less reads as empty and the
// rest of the file stays usable. A count or offset that leads outside the file, an offset of 0
// where something is counted, or a string that fills its 32 bytes without a NUL makes the whole
// file unreadable, even when the damage is in one trial.
TEST(TrialFileTest, AGoodFileAndItsMalformedVariants) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>*)> spoil;
        int32_t trials;  // GetTrialCount
        int32_t steps0;  // GetStepCount(0)
        bool entry1;     // GetEntry(1) exists
    } const cases[] = {
        {"good", [](auto*) {}, 3, 2, true},
        {"magic", [](auto* b) { (*b)[1] = 'X'; }, 0, 0, false},
        {"marker", [](auto* b) { Poke<uint16_t>(b, 4, 0xFFFF); }, 0, 0, false},
        {"trial count 0", [](auto* b) { Poke<int32_t>(b, 48, 0); }, 0, 0, false},
        {"trial count negative", [](auto* b) { Poke<int32_t>(b, 48, -3); }, 0, 0, false},
        {"trial count past the end", [](auto* b) { Poke<int32_t>(b, 48, 100000); }, 0, 0, false},
        {"table offset 0", [](auto* b) { Poke<int32_t>(b, 52, 0); }, 0, 0, false},
        {"table offset past the end", [](auto* b) { Poke<int32_t>(b, 52, 0x7FFFFFF0); }, 0, 0,
         false},
        {"list count 0: that trial has no steps",
         [](auto* b) { Poke<int32_t>(b, kEntry0 + 104, 0); }, 3, 0, true},
        {"list count negative", [](auto* b) { Poke<int32_t>(b, kEntry0 + 104, -1); }, 3, 0, true},
        {"list count past the end", [](auto* b) { Poke<int32_t>(b, kEntry1 + 104, 1 << 28); }, 0, 0,
         false},
        {"list offset 0", [](auto* b) { Poke<int32_t>(b, kEntry0 + 108, 0); }, 0, 0, false},
        {"list offset negative", [](auto* b) { Poke<int32_t>(b, kEntry1 + 108, -200); }, 0, 0,
         false},
        {"step count negative", [](auto* b) { Poke<int32_t>(b, kList0 + 8, -2); }, 3, 0, true},
        {"step count past the end", [](auto* b) { Poke<int32_t>(b, kList0 + 8, 5000); }, 0, 0,
         false},
        {"step offset 0", [](auto* b) { Poke<int32_t>(b, kList0 + 12, 0); }, 0, 0, false},
        {"value count past the end", [](auto* b) { Poke<int16_t>(b, kStep0 + 258, 30000); }, 0, 0,
         false},
        {"value offset 0", [](auto* b) { Poke<int32_t>(b, kStep0 + 260, 0); }, 0, 0, false},
        {"value count negative: nothing accepted",
         [](auto* b) { Poke<int16_t>(b, kStep0 + 258, -1); }, 3, 2, true},
        {"a text id without its NUL", [](auto* b) { std::memset(b->data() + kStep0, 'A', 32); }, 0,
         0, false},
        {"a further string without its NUL",
         [](auto* b) { std::memset(b->data() + kStep0 + 128 + 96, 'A', 32); }, 0, 0, false},
        {"cut short", [](auto* b) { b->resize(b->size() - 1); }, 0, 0, false},
        {"only a header", [](auto* b) { b->resize(sizeof(Clg::Header)); }, 0, 0, false},
        {"shorter than a header", [](auto* b) { b->resize(40); }, 0, 0, false},
    };
    // The sample is compiled anew for each case, so one case's damage does not reach the next.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Compile(kTwoTrials);
        c.spoil(&bytes);
        TrialFile file;
        file.AdoptBytes(bytes, 0);
        EXPECT_EQ(file.GetTrialCount(), c.trials) << c.name;
        EXPECT_EQ(file.GetStepCount(0), c.steps0) << c.name;
        EXPECT_EQ(file.GetEntry(1) != nullptr, c.entry1) << c.name;
        EXPECT_EQ(file.GetTrialEntry(1) != nullptr, c.entry1) << c.name;
        // Whatever the file, no level or step outside it reads.
        for (int32_t level : {-1, 3, 24})
            EXPECT_EQ(file.GetEntry(level), nullptr) << c.name << " level " << level;
        // The step count is used as a step index, which is one past the last step: 2 in the good
        // file, 0 where nothing could be read.
        EXPECT_EQ(file.GetStepText(0, 0, 0, c.steps0), nullptr) << c.name;
    }
}

// With resolve 0 the text id is turned into the id of the table that holds it; with 1 the further
// string comes back unchanged. An empty string in the file is a text and gives "", while an index,
// level or step out of range gives null.
TEST(TrialFileTest, StepTextsAreTheTextIdsResolvedOrTheFurtherStringsAsTheyStand) {
    TrialFile file;
    file.AdoptBytes(Compile(kTwoTrials, "LUF"), 12);
    struct Case {
        int32_t resolve, index, level, step;
        const char* text;  // null: none
    } const cases[] = {
        {0, 0, 0, 0, "ID_TU3_CMD_LUF_000"},
        {0, 1, 0, 1, "ID_TU3_CMD_LUF_052"},
        {0, 3, 0, 1, "ID_CMD_ZIK_NAME01"},  // another fighter's id resolves by its own code
        {0, 2, 0, 1, ""},
        {1, 0, 0, 0, "x"},
        {1, 3, 0, 0, "last"},
        {0, 0, 1, 0, "ID_TU3_CMD_LUF_040"},
        {0, 4, 0, 0, nullptr},
        {0, -1, 0, 0, nullptr},
        {0, 0, 0, 2, nullptr},
        {0, 0, 0, -1, nullptr},
        {0, 0, 2, 0, nullptr},  // a trial without lists
        {0, 0, 3, 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* text = file.GetStepText(c.resolve, c.index, c.level, c.step);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << c.resolve << c.index << c.level << c.step;
        } else {
            ASSERT_NE(text, nullptr) << c.resolve << c.index << c.level << c.step;
            EXPECT_STREQ(text, c.text);
        }
    }
    // The pause task list reads the same resolved texts, past the file's 32 bytes.
    EXPECT_EQ(Pause::TrialTaskText(file.GetTaskField(0, 0, 0)), "ID_TU3_CMD_LUF_000");
    EXPECT_EQ(file.GetTaskCount(0), 2);
    EXPECT_EQ(file.GetFighter(), 12);
    EXPECT_EQ(file.GetPlayerSetting(0), 5);
    // Level 9 is past the sample's three trials and reads as setting 0.
    EXPECT_EQ(file.GetPlayerSetting(9), 0);
}

// Two rewrites are covered. For some codes a number from 51 to 149 becomes NAME and two digits
// after 50 is taken off: 051 gives 01, 149 gives 99, and 0057 gives 07. For others the prefix
// becomes ID_TU3_CMD_ and whatever follows the code is kept, digits or not. Ids that fit neither
// rule come back unchanged.
TEST(TrialFileTest, TextIdsOfTheNewerFightersResolveToTheirTables) {
    // 11 characters of prefix and 20 digits make 31, the most a 32-byte cell holds with its NUL.
    // Resolved, it grows to 35 characters.
    const std::string longest = "ID_CMD_LUF_" + std::string(20, '9');  // 31 characters
    struct Case {
        std::string id, resolved;
    } const cases[] = {
        {"ID_CMD_ZIK_051", "ID_CMD_ZIK_NAME01"},
        {"ID_CMD_ZIK_050", "ID_CMD_ZIK_050"},
        {"ID_CMD_TOZ_149", "ID_CMD_TOZ_NAME99"},
        {"ID_CMD_HOV_150", "ID_CMD_HOV_150"},  // 100 has no two digits
        {"ID_CMD_KEZ_0057", "ID_CMD_KEZ_NAME07"},
        {"ID_CMD_JOV_", "ID_CMD_JOV_"},    // no number
        {"ID_CMD_ZIK_5", "ID_CMD_ZIK_5"},  // ends inside the number's places
        {"ID_CMD_NOZ_003", "ID_TU3_CMD_NOZ_003"},
        {"ID_CMD_LUB_1", "ID_TU3_CMD_LUB_1"},
        {"ID_CMD_ZEK_012X", "ID_TU3_CMD_ZEK_012X"},
        {longest, "ID_TU3_CMD_LUF_" + std::string(20, '9')},
        {"ID_CMD_ZEB_012", "ID_CMD_ZEB_012"},
        {"ID_CMD_ZIK", "ID_CMD_ZIK"},  // 10 characters
        {"ID_CMD_LUF", "ID_CMD_LUF"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveStepTextId(c.id), c.resolved) << c.id;
}

// A list becomes one battle step whose conditions are the list's own steps, so trial 0 has a
// stepCount of 1 with a length of 2. An action step has event kind 0 and a hit step has kind 1.
TEST(TrialFileTest, AnEntryCarriesItsListsAsStepsWhoseConditionsReadTheFilesValues) {
    TrialFile file;
    file.AdoptBytes(Compile(kTwoTrials), 0);
    const TrialEntry* first = file.GetTrialEntry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSelectionValue(), 5);
    const Battle::TrialRecord* record = first->GetTrialRecord();
    ASSERT_EQ(record->stepCount, 1);
    const Battle::TrialStep& list = record->steps[0];
    EXPECT_EQ(list.kind, 3);
    EXPECT_EQ(list.length, 2);
    ASSERT_NE(list.conditions, nullptr);
    int32_t value = 0;
    // Values are copied out rather than read through a cast pointer, as they lie among the file's
    // bytes.
    std::memcpy(&value, list.conditions[1].values, sizeof(value));
    EXPECT_EQ(value, 202);
    EXPECT_EQ(list.conditions[1].eventKind, 0);

    const Battle::TrialStep& hit = file.GetTrialEntry(1)->GetTrialRecord()->steps[0];
    ASSERT_EQ(hit.conditions[0].valueCount, 2);
    EXPECT_EQ(hit.conditions[0].eventKind, 1);
    // The values are four bytes wide, so the second accepted attack id, 8, starts 4 bytes in.
    std::memcpy(&value, hit.conditions[0].values + 4, sizeof(value));
    EXPECT_EQ(value, 8);
    EXPECT_EQ(file.GetTrialEntry(2)->GetTrialRecord()->stepCount, 0);
    EXPECT_EQ(file.GetTrialEntry(3), nullptr);
    // Release drops the entries together with the request, so the same call that gave the first
    // trial above now gives null.
    file.Release();
    EXPECT_EQ(file.GetTrialEntry(0), nullptr);
    EXPECT_FALSE(file.IsRequested());
}

// Fighter numbers 0 to 43 have a path; 44 and -1 give an empty one. Loading such a fighter returns
// false and leaves the file neither requested, loaded nor failed, so IsRequested has to be asked
// as well as HasFailed.
TEST(TrialFileTest, PathsNameTheFighterAndTheSetAndOnlyTheRosterHasThem) {
    EXPECT_EQ(TrialFile::PathFor(0, false), "battle/chara/ZEB/ZEB.clg");
    EXPECT_EQ(TrialFile::PathFor(0, true), "battle/chara/ZEB/ZEB_vrim.clg");
    EXPECT_EQ(TrialFile::PathFor(26, false), "battle/chara/FIP/FIP.clg");
    EXPECT_EQ(TrialFile::PathFor(44, false), "");
    EXPECT_EQ(TrialFile::PathFor(-1, false), "");
    TrialFile file;
    EXPECT_FALSE(file.Load(44, false));
    EXPECT_FALSE(file.IsRequested());
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_FALSE(file.HasFailed());
}

TEST(TrialFileCompilerTest, TextsTheGameWouldNotReadAreRefusedByLine) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"trial a\n  list 0\n  end\nend\n", "line 3: a list without steps"},
        {"trial a\n  list 0\n    step kick 1\n  end\nend\n", "line 3: \"step\" takes"},
        {"trial a\n  list 0\n    step action 1 text \""
         "ID_CMD_ZEB_0123456789012345678901"
         "\"\n",
         "line 3: \"ID_CMD_ZEB_0123456789012345678901\" is longer than 31 characters"},
        {"trial a\n  list 0\n    step action 1 text \"a\" \"b\" \"c\" \"d\" \"e\"\n",
         "line 3: a step holds four texts"},
        {"trial a\n", "line 1: the last trial has no \"end\""},
        {"end\n", "line 1: \"end\" without a trial"},
        {"step action 1\n", "line 1: \"step\" belongs to a list"},
        {"trial a\n  setting x\n", "line 2: \"setting\" takes"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CompileTrialFile(c.text, "ZEB", &bytes, &error)) << c.text;
        // rfind with position 0 can match at the very start alone, which makes this a prefix test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace Prelk::Game
