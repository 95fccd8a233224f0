// The command line before the game: stand-in options taken out, help, and refusals.
#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

StandInOptions Parse(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return ParseStandInOptions(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> GameArgs(const StandInOptions& options) {
    std::vector<std::string> out;
    for (char* argument : options.gameArgs) out.push_back(argument != nullptr ? argument : "<end>");
    return out;
}

TEST(CommandLineTest, StandInOptionsAreTakenOutAndTheRestGoesToTheGame) {
    struct Case {
        std::vector<std::string> line;
        uint64_t frames;
        bool unthrottled;
        std::vector<std::string> game;
    } cases[] = {
        {{"xkvviird"}, 0, false, {"xkvviird", "<end>"}},
        {{"xkvviird", "-runsuite", "demo", "--unthrottled", "--frames", "9000"},
         9000,
         true,
         {"xkvviird", "-runsuite", "demo", "<end>"}},
        // A switch's value is never an option: suites and lobbies may have any name.
        {{"xkvviird", "-runsuite", "--odd", "-runtest", "-h"},
         0,
         false,
         {"xkvviird", "-runsuite", "--odd", "-runtest", "-h", "<end>"}},
        {{"xkvviird", "+connect_lobby", "--frames"},
         0,
         false,
         {"xkvviird", "+connect_lobby", "--frames", "<end>"}},
        // "--" alone is no option: the game gets it.
        {{"xkvviird", "--", "--frames", "3"}, 3, false, {"xkvviird", "--", "<end>"}},
        {{"xkvviird", "-runsuite"}, 0, false, {"xkvviird", "-runsuite", "<end>"}},
        {{"xkvviird", "--headless", "--audio-out", "run.wav", "-runsuite", "demo"},
         0,
         false,
         {"xkvviird", "-runsuite", "demo", "<end>"}},
    };
    for (Case& c : cases) {
        const StandInOptions options = Parse(c.line);
        EXPECT_EQ(options.action, CommandLineAction::Run) << c.line.back();
        EXPECT_EQ(options.frames, c.frames) << c.line.back();
        EXPECT_EQ(options.unthrottled, c.unthrottled) << c.line.back();
        EXPECT_THAT(GameArgs(options), ElementsAreArray(c.game)) << c.line.back();
        const bool sound = c.line.size() > 1 && c.line[1] == "--headless";
        EXPECT_EQ(options.display == DisplayChoice::Headless, sound) << c.line.back();
        EXPECT_EQ(options.audioOut, sound ? "run.wav" : "") << c.line.back();
    }
}

TEST(CommandLineTest, HelpAndRefusals) {
    struct Case {
        std::vector<std::string> line;
        CommandLineAction action;
        std::string refusal;  // a part of the refusal's text
    } cases[] = {
        {{"xkvviird", "--help"}, CommandLineAction::Help, ""},
        {{"xkvviird", "-runsuite", "demo", "-h", "--bogus"}, CommandLineAction::Help, ""},
        {{"xkvviird", "--fraems", "10"}, CommandLineAction::Refuse, "unknown option --fraems"},
        {{"xkvviird", "--bogus", "--help"}, CommandLineAction::Refuse, "unknown option --bogus"},
        {{"xkvviird", "--frames", "0"}, CommandLineAction::Refuse, "not \"0\""},
        {{"xkvviird", "--frames"}, CommandLineAction::Refuse, "not \"\""},
        {{"xkvviird", "--frames", "-runsuite"}, CommandLineAction::Refuse, "not \"-runsuite\""},
        {{"xkvviird", "--audio-out"}, CommandLineAction::Refuse, "--audio-out needs a file name"},
        {{"xkvviird", "--audio-out", "--headless"}, CommandLineAction::Refuse,
         "not \"--headless\""},
        // A mistyped harness switch would play the attract loop and end with 0.
        {{"xkvviird", "-runsuit", "demo", "--unthrottled"}, CommandLineAction::Refuse,
         "unknown option -runsuit (--help lists the options)"},
        {{"xkvviird", "-x"}, CommandLineAction::Refuse, "unknown option -x"},
        {{"xkvviird", "-"}, CommandLineAction::Refuse, "unknown option -"},
        {{"xkvviird", "+connect_lobby", "5", "-window"}, CommandLineAction::Refuse,
         "unknown option -window"},
    };
    for (Case& c : cases) {
        const StandInOptions options = Parse(c.line);
        EXPECT_EQ(options.action, c.action) << c.line[1];
        EXPECT_THAT(options.refusal, HasSubstr(c.refusal)) << c.line[1];
    }
}

TEST(CommandLineTest, UsageNamesEveryOptionAndExitCode) {
    const std::string usage = GetUsageText();
    for (const char* word : {"--frames N", "--unthrottled", "--help", "-runsuite NAME",
                             "-runtest NAME", "-testinstructionlimit N", "+connect_lobby ID",
                             "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "os.exit(N)"})
        EXPECT_THAT(usage, HasSubstr(word));
}

}  // namespace
}  // namespace Prelk
