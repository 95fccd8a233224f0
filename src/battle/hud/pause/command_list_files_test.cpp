/*
 * Checks the two pure choices behind a fighter's move list, the text file's name and the pair of
 * archives, by running tables of editions through them. No game state is set up: an edition is
 * built in place, and the members a row leaves out keep their defaults of false and 0. The rows
 * pair options that compete, so they fix which one wins as well as what each gives alone.
 */
#include "battle/hud/pause/command_list_files.h"

#include <gtest/gtest.h>

#include <string>

namespace Prelk::Game::Pause {
namespace {

using E = CommandListEdition;

// Fighters 0 and 43 are the two ends of the roster, and 44 and -1 the first indices past them. The
// previous edition alone adds no suffix, so its row expects the plain name.
TEST(CommandListFiles, TheTextFileCarriesTheFightersCodeAndTheEditionsSuffix) {
    struct Case {
        int32_t fighter;
        E edition;
        const char* name;
    } const cases[] = {
        {0, {}, "command_list_zeb.m4s"},
        {43, {.latest = true}, "command_list_hov_vrim.m4s"},
        // A trial of the earlier set beats the latest edition.
        {43, {.latest = true, .trial = true, .trialSet = 0}, "command_list_hov_xkvvii.m4s"},
        {43, {.trial = true, .trialSet = 0}, "command_list_hov_xkvvii.m4s"},
        {43, {.latest = true, .trial = true, .trialSet = 1}, "command_list_hov_vrim.m4s"},
        {43, {.trial = true, .trialSet = 1}, "command_list_hov.m4s"},
        {43, {.previous = true}, "command_list_hov.m4s"},
        {44, {.latest = true}, ""},
        {-1, {}, ""},
        {-2, {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandListFileName(c.fighter, c.edition), c.name) << c.fighter;
}

TEST(CommandListFiles, EachEditionRowChoosesItsArchives) {
    const std::string root = "ui\\command_list\\";
    struct Case {
        E edition;
        std::string movie, images;  // "" images: none
    } const cases[] = {
        {{.latest = true, .trial = true, .trialSet = 0}, "command_list_tu04_pc_old.emz", "command_list_tu04_pc_old.emz"},
        {{.latest = true, .trial = true, .trialSet = 2}, "command_list_tu04_pc_old.emz", "command_list_tu04_pc_old.emz"},
        {{.latest = true, .trial = true, .trialSet = 1}, "command_list_tu04_pc.emz", "command_list_tu04_pc_old.emz"},
        {{.latest = true, .previous = true}, "command_list_tu04_pc.emz", "command_list_tu04_pc_old.emz"},
        {{.previous = true, .trial = true, .trialSet = 0}, "command_list_tu04_pc_old.emz", "command_list_tu04_pc_old.emz"},
        {{.previous = true, .trial = true, .trialSet = 1}, "command_list_tu03_pc.emz", "command_list.emz"},
        {{.previous = true}, "command_list_tu03_pc.emz", "command_list.emz"},
        {{.trial = true, .trialSet = 0}, "command_list.emz", ""},
        {{}, "command_list.emz", ""},
    };
    for (const Case& c : cases) {
        const CommandListArchives a = ChooseCommandListArchives(c.edition);
        EXPECT_EQ(a.movie, root + c.movie);
        // A std::string cannot be made from a null pointer, so null images become "" first; an
        // empty expectation likewise goes without the root, or it would read as the bare folder.
        EXPECT_EQ(a.images != nullptr ? std::string(a.images) : std::string(),
                  c.images.empty() ? std::string() : root + c.images);
    }
}

}  // namespace
}  // namespace Prelk::Game::Pause
