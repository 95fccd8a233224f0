// The recogniser driven by input scripts (testdata/*.script) over the test fighter's command
// file (history words, sequences and charges, matching and the dash) and over the
// mini-fighters' command files.
#include <gtest/gtest.h>

#include "battle/command/command_test_support.h"

namespace Prelk::Game::Battle::Command {
namespace {

using Testing::Rig;

struct ScriptCase {
    const char* source;  // command source, from the top of the source tree
    const char* script;  // under testdata/

    friend void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.script; }
};

class CommandScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(CommandScriptTest, EveryLineHolds) {
    const std::filesystem::path source = Testing::SourcePath(GetParam().source);
    ASSERT_FALSE(source.empty()) << "cannot find " << GetParam().source
                                 << " (set PRELK_SOURCE_DIR)";
    Rig rig;
    rig.Bind(Testing::ReadFile(source));
    for (const std::string& failure : Testing::RunScriptFile(rig, GetParam().script))
        ADD_FAILURE() << failure;
}

constexpr const char* kTestFighter = "src/battle/command/testdata/fighter.bcm.txt";

INSTANTIATE_TEST_SUITE_P(
    Scripts, CommandScriptTest,
    ::testing::Values(ScriptCase{kTestFighter, "history.script"},
                      ScriptCase{kTestFighter, "sequences.script"},
                      ScriptCase{kTestFighter, "matching.script"},
                      ScriptCase{"data-src/fighters/ZEB.bcm.txt", "zeb.script"},
                      ScriptCase{"data-src/fighters/VAQ.bcm.txt", "vaq.script"}),
    [](const auto& info) {
        const std::string name = info.param.script;
        return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace Prelk::Game::Battle::Command
