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

// Takes the strings by mutable reference because the parser wants char* and the result keeps
// pointers into them. The caller's vector must outlive the returned options and stay unchanged
// while they are used.
StandInOptions Parse(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The array has no null pointer after its last argument, unlike the one main receives, so
    // these tests also rely on the parser going by the count alone. The array itself may go away
    // on return, since only its elements are copied.
    return ParseStandInOptions(static_cast<int>(argv.size()), argv.data());
}

// Shows the closing null pointer as "<end>", so the expected lists can check that it is there and
// that it comes last.
std::vector<std::string> GameArgs(const StandInOptions& options) {
    std::vector<std::string> out;
    for (char* argument : options.gameArgs) out.push_back(argument != nullptr ? argument : "<end>");
    return out;
}

// Each row is a line that must be accepted, with the two settings and the exact arguments left for
// the game. Display, audio and harness expectations are not in the table but worked out from the
// line itself in the loop.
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
        {{"xkvviird", "-runsuite", "options", "--dev-harness"},
         0,
         false,
         {"xkvviird", "-runsuite", "options", "<end>"}},
    };
    // Not const, because Parse needs writable strings.
    for (Case& c : cases) {
        const StandInOptions options = Parse(c.line);
        EXPECT_EQ(options.action, CommandLineAction::Run) << c.line.back();
        EXPECT_EQ(options.frames, c.frames) << c.line.back();
        EXPECT_EQ(options.unthrottled, c.unthrottled) << c.line.back();
        EXPECT_THAT(GameArgs(options), ElementsAreArray(c.game)) << c.line.back();
        // Only the row that starts with "--headless" also gives an audio file, so this one flag
        // stands for both expectations; the other rows must keep Auto and an empty name.
        const bool sound = c.line.size() > 1 && c.line[1] == "--headless";
        EXPECT_EQ(options.display == DisplayChoice::Headless, sound) << c.line.back();
        EXPECT_EQ(options.audioOut, sound ? "run.wav" : "") << c.line.back();
        // The harness switch is looked for as the last argument, so a new row that gives it must
        // put it at the end.
        EXPECT_EQ(options.devHarness, c.line.back() == "--dev-harness") << c.line.back();
    }
}

// The rows cover the order of decisions as well as the texts: help wins over a later unknown
// option, and an unknown option wins over a later help.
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
        // An empty substring matches any text, so the help rows check the action alone.
        EXPECT_THAT(options.refusal, HasSubstr(c.refusal)) << c.line[1];
    }
}

// The table runs the accepted forms first, then values that fail for want of a colon, a path, a
// usable scene name or a count above zero.
TEST(CommandLineTest, ScreenshotsNameAFrameOfTheFirstBattleOrAfterAScene) {
    struct Case {
        std::string value;
        bool taken;
        uint64_t frame;
        std::string scene, path;
    } cases[] = {
        {"200:battle.png", true, 200, "", "battle.png"},
        {"MainMenu+30:menu.png", true, 30, "MainMenu", "menu.png"},
        {"CharaSelect+200:out/cs.png", true, 200, "CharaSelect", "out/cs.png"},
        // The first colon ends the frame: the file's own name may hold more.
        {"Title+5:a:b.png", true, 5, "Title", "a:b.png"},
        {"Logo_2+1:x.png", true, 1, "Logo_2", "x.png"},
        {"", false, 0, "", ""},
        {"200", false, 0, "", ""},
        {"200:", false, 0, "", ""},
        {"0:x.png", false, 0, "", ""},
        {"Title:x.png", false, 0, "", ""},
        {"Title+0:x.png", false, 0, "", ""},
        {"Title+:x.png", false, 0, "", ""},
        {"+5:x.png", false, 0, "", ""},
        {"Title++5:x.png", false, 0, "", ""},
        {"Main Menu+5:x.png", false, 0, "", ""},
        {"Title+5x:x.png", false, 0, "", ""},
        {"Title+-5:x.png", false, 0, "", ""},
    };
    for (Case& c : cases) {
        // The option after the screenshot shows that exactly one value was consumed: with a wrong
        // step the frame limit of 9 would not be read.
        std::vector<std::string> line = {"xkvviird", "--screenshot", c.value, "--frames", "9"};
        const StandInOptions options = Parse(line);
        if (!c.taken) {
            EXPECT_EQ(options.action, CommandLineAction::Refuse) << c.value;
            // Looks for the part of the message that names the accepted form, then for the value
            // in quotes. For the empty value that is a pair of quotes with nothing between them.
            EXPECT_THAT(options.refusal, HasSubstr("SCENE+N:FILE.png")) << c.value;
            EXPECT_THAT(options.refusal, HasSubstr("\"" + c.value + "\"")) << c.value;
            // A refused row ends here, since the parser adds no screenshot for it and the checks
            // below would index an empty list.
            continue;
        }
        ASSERT_EQ(options.action, CommandLineAction::Run) << c.value;
        // An assertion and not an expectation, because the lines below read element 0. A failure
        // ends the whole test, so later rows do not run.
        ASSERT_EQ(options.screenshots.size(), 1u) << c.value;
        EXPECT_EQ(options.screenshots[0].frame, c.frame) << c.value;
        EXPECT_EQ(options.screenshots[0].scene, c.scene) << c.value;
        EXPECT_EQ(options.screenshots[0].path, c.path) << c.value;
        // A screenshot is drawn: it asks for the window; the rest goes on being read.
        EXPECT_EQ(options.display, DisplayChoice::Window) << c.value;
        EXPECT_EQ(options.frames, 9u) << c.value;
    }
    // Repeatable, both forms together, in their order; --headless draws nothing to write.
    std::vector<std::string> both = {"xkvviird", "--screenshot", "Title+3:t.png",
                                     "--screenshot", "40:b.png"};
    const StandInOptions options = Parse(both);
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[0].scene, "Title");
    // The scene of the first request must not carry over to the second, which names none.
    EXPECT_EQ(options.screenshots[1].scene, "");
    EXPECT_EQ(options.screenshots[1].frame, 40u);
    std::vector<std::string> headless = {"xkvviird", "--headless", "--screenshot",
                                         "Title+3:t.png"};
    // Here "--headless" comes first. The conflict is found after all arguments are read, so the
    // refusal does not hang on that order.
    EXPECT_EQ(Parse(headless).action, CommandLineAction::Refuse);
}

// Searches for fixed pieces of text, so a new option or exit code needs its own entry here to be
// covered. The exit codes are matched with the line break and indent before them, which keeps a
// digit elsewhere in the text from passing.
TEST(CommandLineTest, UsageNamesEveryOptionAndExitCode) {
    const std::string usage = GetUsageText();
    for (const char* word : {"--frames N", "--unthrottled", "--help", "-runsuite NAME",
                             "-runtest NAME", "-testinstructionlimit N", "+connect_lobby ID",
                             "--screenshot N:FILE.png", "--screenshot SCENE+N:FILE.png", "--dev-harness",
                             "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "os.exit(N)"})
        EXPECT_THAT(usage, HasSubstr(word));
}

// The rows sit on both sides of the limit: 4294967295 and its hexadecimal form are taken, while
// one more is refused in either base. The 23-digit row would overflow even 64 bits if the range
// were tested only at the end.
TEST(CommandLineTest, RandomSeedSettingTakesA32BitNumberOrSaysWhy) {
    struct Case {
        const char* text;
        bool taken;
        uint32_t seed;
        // True where a reason is expected. Null and empty text are refused without one, as they
        // count as not set.
        bool explained;
    };
    const Case cases[] = {
        {nullptr, false, 0, false},      {"", false, 0, false},
        {"0", true, 0, false},           {"12345", true, 12345, false},
        {"4294967295", true, 0xFFFFFFFFu, false},
        {"4294967296", false, 0, true},  {"0x1F", true, 31, false},
        {"0XfFfFfFfF", true, 0xFFFFFFFFu, false},
        {"0x100000000", false, 0, true}, {"0x", false, 0, true},
        {"-1", false, 0, true},          {"12a", false, 0, true},
        {" 7", false, 0, true},          {"99999999999999999999999", false, 0, true},
    };
    for (const Case& c : cases) {
        // Names the row in the failure output. The null row needs a text of its own, since it has
        // none to print.
        SCOPED_TRACE(c.text != nullptr ? c.text : "<unset>");
        // A value that no row expects, so a write to the seed on failure would show up as
        // something other than 77.
        uint32_t seed = 77;
        // Starts non-empty to prove that the parser clears an old reason, both on success and when
        // the setting is unset.
        std::string why = "left over";
        EXPECT_EQ(ParseRandomSeedSetting(c.text, &seed, &why), c.taken);
        EXPECT_EQ(seed, c.taken ? c.seed : 77u);
        EXPECT_EQ(!why.empty(), c.explained) << why;
    }
}

}  // namespace
}  // namespace Prelk
