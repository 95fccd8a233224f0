// Test system: loading, command line, run life cycle, log names and lines, exit codes.
#include "autotest/test_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "autotest/harness_test_support.h"

namespace Prelk::Yorn::Test {
namespace {

using ::testing::ElementsAre;

// The order matters: scripts register from top to bottom, and the log expectations below quote the
// running totals. The suite "smoke test" names one test twice, which counts as two entries, so a
// full pass reads 2/2; "mixed" holds one pass and one failure and so fails as a whole.
constexpr const char* kTwoTests =
    "registerTest('pass', 'check(true)')\n"
    "registerTest('fail', 'check(false, \"nope\")')\n"
    "registerSuite('smoke test', {'pass', 'pass'})\n"
    "registerSuite('mixed', {'pass', 'fail'})\n";

TEST_F(HarnessTest, WithoutSwitchScriptsLoadAndNothingRuns) {
    Script("a.lua", kTwoTests);
    Start();
    // None of these words is a switch the test system acts on, so parsing leaves it idle.
    CommandLine({"-window", "--frames", "10"});
    EXPECT_EQ(system->GetState(), Idle);
    // With no run there is no end of a run, so 20 frames go by without a call of the exit
    // function, which RunToExit reports as -1.
    EXPECT_EQ(RunToExit(20), -1);
    EXPECT_THAT(
        Messages("system.log"),
        ElementsAre("Loading test definitions and configurations from directory test\\config\\",
                    "Loaded file - test\\config\\a.lua",
                    "Registered test \"pass\" (1 test in total)",
                    "Registered test \"fail\" (2 test in total)",
                    "Registered suite \"smoke test\" containing 2 tests/suites (1 suites in total)",
                    "Registered suite \"mixed\" containing 2 tests/suites (2 suites in total)",
                    "Loaded test definitions"));
}

TEST_F(HarnessTest, LogLinesCarryDateTimeAndCrLf) {
    Start();
    // Log formats its text like printf: "%%" comes out as one percent sign and "%s" takes the
    // argument.
    system->Log("100%% %s", "done");
    std::string text = dir.Read("test/system.log");
    // The time has a colon between hours and minutes but a dot before the seconds, and the line
    // ends with CR and LF on every platform.
    std::string last = "[AutoTest] - 2013-03-12 09:05.07 - 100% done\r\n";
    // This has to be an ASSERT: with a text shorter than the expected line, the unsigned
    // subtraction below would wrap round and substr would throw instead of the test failing
    // cleanly.
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // Every line appends: the loading lines are still there.
    EXPECT_EQ(text.find("[AutoTest] - 2013-03-12 09:05.07 - Loading test definitions"), 0u);
}

TEST_F(HarnessTest, ScriptFilesThatFailAreLoggedAndSkipped) {
    // The prefixes a, b and c fix the order in which the files load, and the expected log below
    // follows that order. This file does not even compile, so it gets an error line and no "Loaded
    // file" line.
    Script("a_broken.lua", "this is not lua");
    // This file compiles, registers "early" and then raises. "Loaded file" is logged before the
    // code is executed, so the file shows up both as loaded and as failed, with its registration
    // between the two lines.
    Script("b_raises.lua", "registerTest('early', 'check(true)')\nerror('late')\n");
    Script("c_fine.lua", "registerTest('fine', 'check(true)')\n");
    // Only the .lua files are taken, so this one leaves no trace in the log and its test stays
    // unknown.
    Script("notes.txt", "registerTest('ignored')\n");
    Start();
    EXPECT_THAT(
        Messages("system.log"),
        ElementsAre("Loading test definitions and configurations from directory test\\config\\",
                    "Error while loading file - test\\config\\a_broken.lua",
                    "Loaded file - test\\config\\b_raises.lua",
                    "Registered test \"early\" (1 test in total)",
                    "Error while executing file - test\\config\\b_raises.lua",
                    "Loaded file - test\\config\\c_fine.lua",
                    "Registered test \"fine\" (2 test in total)", "Loaded test definitions"));
    // Lua's own message, with the file and the line, reaches the console.
    const std::string config = dir.Path().string() + "/test/config/";
    EXPECT_THAT(console, ElementsAre("error: test: cannot load a harness script: " + config +
                                         "a_broken.lua:1: '=' expected near 'is'",
                                     "error: test: a harness script failed while it loaded: " +
                                         config + "b_raises.lua:2: late"));
    // A registration made before the script raised is kept; the failure does not roll it back.
    EXPECT_NE(system->FindTest("early"), nullptr);
    EXPECT_EQ(system->FindTest("ignored"), nullptr);
}

TEST_F(HarnessTest, NoScriptFiles) {
    Start();
    EXPECT_THAT(
        Messages("system.log"),
        ElementsAre("Loading test definitions and configurations from directory test\\config\\",
                    "No test definitions files"));
    // A suite name that nothing registered leaves the system idle here too, as there is nothing to
    // start.
    CommandLine({"-runsuite", "smoke"});
    EXPECT_EQ(system->GetState(), Idle);
}

TEST_F(HarnessTest, LastSwitchWinsAndTrailingSwitchIsIgnored) {
    Script("a.lua", kTwoTests);
    Start();
    // Switches act in order while the line is parsed: the suite starts, then "-runtest pass"
    // replaces it, and the last "-runtest" has no name after it and changes nothing.
    CommandLine({"-runsuite", "smoke test", "-runtest", "pass", "-runtest"});
    ASSERT_EQ(system->GetState(), Running);
    // The log name is the suite's name with its space turned into an underscore, then date, hour
    // and minute; a single test runs in the suite "default", hence this prefix.
    EXPECT_EQ(system->GetLogName(), "default_20130312_0905.log");
    // A run of one test is a run of the default suite with that test as its sole entry, which is
    // why the suite lines in the log below count 1/1.
    EXPECT_EQ(system->GetDefaultSuite().entries, std::vector<std::string>{"pass"});
    EXPECT_EQ(RunToExit(), 0);
    // The replaced suite's end went to its own log; the test ran in the default suite's.
    EXPECT_TRUE(Logged("smoke_test_20130312_0905.log",
                       "Suite ended: \"smoke test\" (0/2 tests/suites passed) - Result: FAILED"));
    EXPECT_THAT(Messages("default_20130312_0905.log"),
                ElementsAre("Suite started: \"default\" (1 tests/suites)", "Test started: \"pass\"",
                            "Test ended: \"pass\" - Result: OK",
                            "Suite ended: \"default\" (1/1 tests/suites passed) - Result: OK"));
    // The end of the run puts the system back to where it was before: idle, and logging to
    // system.log again.
    EXPECT_EQ(system->GetState(), Idle);
    EXPECT_EQ(system->GetLogName(), "system.log");
}

TEST_F(HarnessTest, SwitchesAreExactAndCaseSensitive) {
    Script("a.lua", kTwoTests);
    Start();
    // "-RunTest" and "--runtest" are not the switch "-runtest". "-runsuite" is recognised, but its
    // name has to match in case as well, so "SMOKE TEST" finds no suite and no run is left going.
    CommandLine({"-RunTest", "pass", "-runsuite", "SMOKE TEST", "--runtest", "pass"});
    EXPECT_EQ(system->GetState(), Idle);
}

TEST_F(HarnessTest, ExitCodeTellsWhetherTheRunPassed) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"-runsuite", "smoke test"}, 0},
        {{"-runsuite", "mixed"}, 1},
        {{"-runtest", "pass"}, 0},
        {{"-runtest", "fail"}, 1},
    };
    Script("a.lua", kTwoTests);
    for (const Case& c : cases) {
        // Empties the recorded exit codes so that the size check below counts the calls of one
        // case alone.
        exits.clear();
        Start();
        CommandLine(c.arguments);
        EXPECT_EQ(RunToExit(), c.exitCode) << c.arguments[1];
        // The end of a run calls the exit function once; a second call would show up here even
        // with the right code.
        EXPECT_EQ(exits.size(), 1u);
    }
}

TEST_F(HarnessTest, ConsoleLineTellsWhatRanHowItEndedAndWhereItLogged) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;  // the one console line; "<log>" stands for the test folder
        const char* log;   // the log the line names, which the run wrote; null for none
    };
    // Every case expects a single console line. In the case with "nothing" before "pass", the name
    // that was not found stays out of the console, because the later switch replaced it; the error
    // lines appear where the last switch itself names nothing.
    const Case cases[] = {
        {{"-runsuite", "smoke test"},
         "test: suite \"smoke test\" passed, exit code 0, log <log>smoke_test_20130312_0905.log",
         "smoke_test_20130312_0905.log"},
        {{"-runsuite", "mixed"},
         "test: suite \"mixed\" failed, exit code 1, log <log>mixed_20130312_0905.log",
         "mixed_20130312_0905.log"},
        {{"-runtest", "fail"},
         "test: test \"fail\" failed, exit code 1, log <log>default_20130312_0905.log",
         "default_20130312_0905.log"},
        {{"-runtest", "exits"},
         "test: test \"exits\" ended the game with os.exit(7), exit code 7, log "
         "<log>default_20130312_0905.log",
         "default_20130312_0905.log"},
        {{"-runsuite", "nothing", "-runtest", "pass"},
         "test: test \"pass\" passed, exit code 0, log <log>default_20130312_0905.log",
         "default_20130312_0905.log"},
        // Names that nothing registered: said on the console, with what is registered.
        {{"-runsuite", "nothing"},
         "error: test: no suite named \"nothing\" is registered (suites: smoke test, mixed), "
         "exit code 1",
         nullptr},
        {{"-runtest", "pass", "-runtest", "smoke test"},
         "error: test: no test named \"smoke test\" is registered (tests: pass, fail, exits), "
         "exit code 1",
         nullptr},
    };
    const std::string logFolder = dir.Path().string() + "/test/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        // Three of the cases write the same default log, so a file left by an earlier case would
        // satisfy the exists check below. Removing the folder makes each case prove that its own
        // run wrote the log.
        std::filesystem::remove_all(logFolder);
        // The scripts lie inside the folder that was just removed, so they must be written again
        // before Start loads them. The extra test "exits" is added for the case that leaves
        // through os.exit.
        dir.Write("test/config/a.lua",
                  std::string(kTwoTests) + "registerTest('exits', 'os.exit(7)')\n");
        exits.clear();
        console.clear();
        Start();
        CommandLine(c.arguments);
        // The code returned here is not compared, since the expected console line spells it out.
        RunToExit();
        std::string line = c.line;
        const size_t at = line.find("<log>");
        // The 5 is the length of "<log>". The real folder is a temporary one and known only at run
        // time, so the table cannot hold it; the error lines have no such mark and stay as they
        // are.
        if (at != std::string::npos) line.replace(at, 5, logFolder);
        EXPECT_THAT(console, ElementsAre(line));
        if (c.log != nullptr) {
            EXPECT_TRUE(std::filesystem::exists(logFolder + c.log));
        }
    }
}

// Runs that would prove nothing end with 1 and say why: a test that a suite's name hides (a
// run looks up suites first, so the suite would run instead), and suites that run no test.
TEST_F(HarnessTest, RunsThatProveNothingFailAndSayWhy) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;  // the one console line; "<log>" stands for the test folder
    };
    // "hollow outer" has two entries, yet neither leads to a test, so it counts as having run
    // none. "hollow and one" does run a test, so it gets the plain "failed": the empty suite
    // inside it counts as a failed entry.
    const Case cases[] = {
        {{"-runtest", "twin"},
         "error: test: the test \"twin\" cannot run alone: a suite has the same name, and a run "
         "looks up suites before tests (rename the suite or the test), exit code 1"},
        {{"-runsuite", "hollow"},
         "test: suite \"hollow\" ran no test, exit code 1, log <log>hollow_20130312_0905.log"},
        {{"-runsuite", "hollow outer"},
         "test: suite \"hollow outer\" ran no test, exit code 1, log "
         "<log>hollow_outer_20130312_0905.log"},
        {{"-runsuite", "hollow and one"},
         "test: suite \"hollow and one\" failed, exit code 1, log "
         "<log>hollow_and_one_20130312_0905.log"},
    };
    // The name "twin" is registered both as a test and as a suite; registering accepts this, and
    // the clash comes out only when "-runtest" asks for the test.
    Script("a.lua",
           "registerTest('pass', 'check(true)')\n"
           "registerTest('twin', 'check(true)')\n"
           "registerSuite('twin', {'pass'})\n"
           "registerSuite('hollow', {})\n"
           "registerSuite('hollow outer', {'hollow', 'hollow'})\n"
           "registerSuite('hollow and one', {'pass', 'hollow'})\n");
    const std::string logFolder = dir.Path().string() + "/test/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        exits.clear();
        console.clear();
        Start();
        CommandLine(c.arguments);
        EXPECT_EQ(RunToExit(), 1);
        std::string line = c.line;
        const size_t at = line.find("<log>");
        if (at != std::string::npos) line.replace(at, 5, logFolder);
        EXPECT_THAT(console, ElementsAre(line));
    }
    // The refused test started no run and so has no log of its own; its reason goes to system.log,
    // while a suite that did run writes its reason to its own log.
    EXPECT_TRUE(Logged("system.log", "Test \"twin\" cannot run alone: a suite has the same name"));
    EXPECT_TRUE(Logged("hollow_outer_20130312_0905.log", "Suite \"hollow outer\" ran no test"));
}

// os.exit's code is the process's only for whole numbers from 0 to 254: 255 is a crash's, the
// system keeps the low eight bits of the rest (256 would end with 0, a pass), and a fraction
// would be cut.
TEST_F(HarnessTest, OsExitKeepsOnlyWholeCodesFrom0To254) {
    // The code is Lua source, pasted between the parentheses of os.exit, so that values such as
    // 3.7 and 0/0 reach the script as Lua computes them.
    struct Case {
        const char* code;
        int exitCode;
        const char* verdict;
    };
    const char* const kRefused = ", which is no whole number from 0 to 254: the game ends with 1";
    const Case cases[] = {
        {"254", 254, "os.exit(254)"},
        {"0", 0, "os.exit(0)"},
        {"255", 1, "os.exit(255)"},
        {"256", 1, "os.exit(256)"},
        {"-1", 1, "os.exit(-1)"},
        {"3.7", 1, "os.exit(3.7)"},
        {"0/0", 1, nullptr},  // not a number: how it prints differs, the code does not
    };
    Script("a.lua", "registerTest('pass', 'check(true)')\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        exits.clear();
        console.clear();
        Start();
        // The test is added straight to the started system, as its code differs from case to case
        // while the script file stays the same.
        system->AddTest("exits", std::string("os.exit(") + c.code + ")");
        CommandLine({"-runtest", "exits"});
        EXPECT_EQ(RunToExit(20), c.exitCode);
        // The lines below read console[0], so a missing line has to stop the test here.
        ASSERT_EQ(console.size(), 1u);
        if (c.verdict == nullptr) continue;
        // An expected code of 1 marks the refused values. That works because no case in the table
        // asks for 1 itself; an added case "1" would wrongly expect the refusal text.
        const std::string refused = c.exitCode == 1 ? kRefused : "";
        // Only the start is compared, as the log's path lies in the temporary folder.
        EXPECT_THAT(console[0],
                    ::testing::StartsWith("test: test \"exits\" ended the game with " +
                                          std::string(c.verdict) + refused + ", exit code " +
                                          std::to_string(c.exitCode) + ", log "));
    }
}

TEST_F(HarnessTest, LastSwitchNamingNothingEndsAtOnceWithOne) {
    // The third field holds the exit codes recorded right after parsing, before any frame: {1}
    // when the last switch named nothing, empty when a run is under way.
    struct Case {
        std::vector<std::string> arguments;
        const char* logged;  // in system.log
        std::vector<int> exitsAfterParsing;
    };
    const Case cases[] = {
        {{"-runsuite", "nothing"}, "No suite named \"nothing\" has been registered", {1}},
        {{"-runtest", "nothing"}, "No test named \"nothing\" has been registered", {1}},
        // -runtest names tests only.
        {{"-runtest", "smoke test"}, "No test named \"smoke test\" has been registered", {1}},
        // The replaced run ends (in its own log) before the process does.
        {{"-runsuite", "smoke test", "-runsuite", "nothing"},
         "No suite named \"nothing\" has been registered",
         {1}},
        // A later switch that names a test replaces the one that named nothing.
        {{"-runsuite", "nothing", "-runtest", "pass"},
         "No suite named \"nothing\" has been registered",
         {}},
    };
    Script("a.lua", kTwoTests);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        exits.clear();
        // Several cases log the same sentence, so system.log is emptied first; otherwise the check
        // below could be met by a line from an earlier case.
        dir.Write("test/system.log", "");
        Start();
        CommandLine(c.arguments);
        EXPECT_EQ(exits, c.exitsAfterParsing);
        EXPECT_TRUE(Logged("system.log", c.logged));
        // With an exit already made, no run may remain and logging must be back in system.log. In
        // the other branch the run of "pass" goes on and ends with 0, so the earlier unknown name
        // does not count against it.
        if (!c.exitsAfterParsing.empty()) {
            EXPECT_EQ(system->GetState(), Idle);
            EXPECT_EQ(system->GetRun(), nullptr);
            EXPECT_EQ(system->GetLogName(), "system.log");
        } else {
            EXPECT_EQ(RunToExit(), 0);
        }
    }
    // Nothing stepped the suite before it was replaced, so none of its two entries had passed:
    // 0/2.
    EXPECT_TRUE(Logged("smoke_test_20130312_0905.log",
                       "Suite ended: \"smoke test\" (0/2 tests/suites passed) - Result: FAILED"));
}

TEST_F(HarnessTest, SuiteThatNamesItselfIsRefusedWhenItStarts) {
    // Entries may name suites that come later in the file, as "ping" does with "pong" and "shared"
    // with "leaf". Registration therefore accepts cycles, and they are found when a suite starts.
    Script("cycles.lua",
           "registerTest('t', 'check(true)')\n"
           "registerSuite('self', {'t', 'self'})\n"
           "registerSuite('ping', {'t', 'pong'})\n"
           "registerSuite('pong', {'ping'})\n"
           "registerSuite('outer', {'t', 'ping'})\n"
           "registerSuite('shared', {'leaf', 'leaf'})\n"
           "registerSuite('leaf', {'t'})\n"
           "registerTest('same', 'check(true)')\n"
           "registerSuite('same', {'same'})\n");
    // The message names the entry that closes the cycle, not the suite that was asked for. For
    // "outer" the path is outer, ping, pong and again ping, so the blame falls on the entry "ping"
    // of "pong", although "outer" itself is not part of the cycle.
    const struct {
        const char* suite;
        const char* logged;
    } refused[] = {
        {"self", "Suite \"self\" refused: the entry \"self\" of suite \"self\" names suite "
                 "\"self\", which is already running, so the run would start itself without end"},
        {"ping", "Suite \"ping\" refused: the entry \"ping\" of suite \"pong\" names suite "
                 "\"ping\", which is already running, so the run would start itself without end"},
        {"outer", "Suite \"outer\" refused: the entry \"ping\" of suite \"pong\" names suite "
                  "\"ping\", which is already running, so the run would start itself without "
                  "end"},
        // A suite holding a test of its own name: the entry reaches the suite, never the test.
        {"same", "Suite \"same\" refused: the entry \"same\" of suite \"same\" names suite "
                 "\"same\", which is already running, so the run would start itself without end "
                 "(entries name suites before tests, so the test \"same\" is never reached: "
                 "rename the suite or the test)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.suite);
        exits.clear();
        Start();
        CommandLine({"-runsuite", c.suite});
        // No frame has been stepped: the refusal ends the process while the command line is being
        // parsed.
        EXPECT_EQ(exits, std::vector<int>{1});
        EXPECT_TRUE(Logged("system.log", c.logged));
        EXPECT_EQ(system->GetRun(), nullptr);
    }
    // A suite named twice without a cycle runs.
    exits.clear();
    Start();
    // "leaf" is reached twice, but each time beneath "shared" and not beneath itself. A check that
    // refused every repeated name would fail here.
    CommandLine({"-runsuite", "shared"});
    EXPECT_EQ(RunToExit(), 0);
}

TEST_F(HarnessTest, MemoryATestLeftBehindGoesBackWhenTheRunEnds) {
    // The test dies holding 64 MiB; the shut-down that follows the run needs memory of its own.
    Script("memory.lua",
           "registerTest('hog', 'local s = string.rep(\"x\", 64 * 1024 * 1024) error(\"out\")')\n");
    Start();
    // Taken after the scripts have loaded and before the run, so that the difference below is what
    // the run left behind.
    const int before = lua_gc(system->GetLuaState(), LUA_GCCOUNT, 0);  // KiB
    CommandLine({"-runtest", "hog"});
    // The test raises after building its string, so it fails and the process code is 1.
    EXPECT_EQ(RunToExit(), 1);
    // Less than the one string the test held (left alone, its pieces stay for 200 MiB).
    EXPECT_LT(lua_gc(system->GetLuaState(), LUA_GCCOUNT, 0), before + 32 * 1024) << before;
}

TEST_F(HarnessTest, OsExitEndsTheRunAndTheProcessWithItsCode) {
    struct Case {
        const char* name;
        const char* code;  // of the test "exits", run with -runtest
        int exitCode;
        int framesToExit;  // Update calls until the exit function is called
    };
    // An os.exit that can suspend the test stops it on the spot, so the failing checks behind it
    // do not run. In the pcall case the script goes on to a second os.exit(9), and the first code,
    // 4, is the one that counts.
    const Case cases[] = {
        // Frame 1 creates the test node, frame 2 runs the code, which waits 2 frames.
        {"after a wait", "wait(2); os.exit(7); check(false, 'never')", 7, 5},
        {"without a code", "os.exit()", 0, 2},
        {"from a nested function", "local function leave() os.exit(3) end; leave(); check(false)",
         3, 2},
        // Inside pcall the test cannot be suspended: it runs on to its next yield.
        {"inside pcall", "pcall(os.exit, 4); os.exit(9); check(true)", 4, 2},
    };
    Script("a.lua", "registerTest('pass', 'check(true)')\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exits.clear();
        Start();
        system->AddTest("exits", c.code);
        CommandLine({"-runtest", "exits"});
        int frames = 0;
        // The limit of 20 frames ends the loop when no exit comes; the two checks below then fail
        // instead of the test hanging.
        while (exits.empty() && frames < 20) {
            system->Update();
            ++frames;
        }
        EXPECT_THAT(exits, ElementsAre(c.exitCode));
        EXPECT_EQ(frames, c.framesToExit);
        EXPECT_EQ(system->GetState(), Idle);
        EXPECT_EQ(system->GetRun(), nullptr);
        // Nothing more happens once the exit function has been called.
        system->Update();
        EXPECT_EQ(exits.size(), 1u);
    }
    // The clock of the fixture stands still, so all cases append to the same default log. It is
    // read once after the loop, and the line with code 7 comes from the first case.
    const std::vector<std::string> log = Messages("default_20130312_0905.log");
    EXPECT_NE(std::find(log.begin(), log.end(), "Exit requested by a script with code 7"),
              log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "Check failed in test \"exits\" - never"),
              log.end());
}

TEST_F(HarnessTest, OsExitWhileTheScriptsLoadEndsTheProcessAtTheFirstFrame) {
    // During loading, os.exit ends the script at that point: "before" is registered, "after" is
    // not, and the file is logged as one that failed. The files after it still load.
    Script("a.lua", "registerTest('before', 'check(true)')\nos.exit(5)\nregisterTest('after')\n");
    Script("b.lua", "registerTest('other', 'check(true)')\n");
    Start();
    // The exit is only remembered during loading; the exit function is called from the first
    // Update.
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(Logged("system.log", "Error while executing file - test\\config\\a.lua"));
    EXPECT_EQ(system->FindTest("after"), nullptr);
    EXPECT_NE(system->FindTest("other"), nullptr);
    // Even a run named on the command line does not start stepping.
    CommandLine({"-runtest", "other"});
    system->Update();
    EXPECT_THAT(exits, ElementsAre(5));
    EXPECT_FALSE(Logged("default_20130312_0905.log", "Test started: \"other\""));
}

TEST_F(HarnessTest, LogNamesKeepOnlySafeCharacters) {
    struct Case {
        std::string suite;
        std::string logName;
    };
    // Tabs, line breaks, spaces and slashes become underscores while dots stay, so "../../escape"
    // turns into a single file name inside the log folder. A long name is cut so that the whole is
    // 127 characters: the ending "_20131231_2359.log" takes 18 of them, which leaves 109 for the
    // suite.
    const Case cases[] = {
        {"my test", "my_test_20131231_2359.log"},
        {"tab\tand\nnewline", "tab_and_newline_20131231_2359.log"},
        {"../../escape", ".._.._escape_20131231_2359.log"},
        {std::string(200, 'x'), std::string(127 - 18, 'x') + "_20131231_2359.log"},
    };
    // The fields follow struct tm: years count from 1900 and months from 0, so 11 is December.
    now.tm_year = 2013 - 1900;
    now.tm_mon = 11;
    now.tm_mday = 31;
    now.tm_hour = 23;
    now.tm_min = 59;
    Start();
    for (const Case& c : cases) {
        system->AddSuite(c.suite, {});
        // No frame passes between the cases, so each start replaces a run that is still going.
        system->StartSuite(system->FindSuite(c.suite), false);
        EXPECT_EQ(system->GetLogName(), c.logName);
        // Only the file name is cleaned; the log line carries the suite's name unchanged, tab and
        // line break included.
        EXPECT_TRUE(Logged(c.logName, "Suite started: \"" + c.suite + "\" (0 tests/suites)"));
    }
    // A run not started from the command line ends without ending the process.
    system->Update();
    EXPECT_EQ(system->GetState(), Idle);
    EXPECT_TRUE(exits.empty());
    // The last suite was the one still running at the Update above. It has no entries, and 0/0
    // counts as a failure rather than a pass.
    EXPECT_TRUE(Logged(cases[3].logName, "Suite ended: \"" + cases[3].suite +
                                             "\" (0/0 tests/suites passed) - Result: FAILED"));
}

TEST_F(HarnessTest, SecondRunInTheSameMinuteAppendsToTheSameLog) {
    Script("a.lua", kTwoTests);
    Start();
    system->StartSuite(system->FindSuite("smoke test"), false);
    // This run was not started from the command line, so no exit is made and the 20 frames merely
    // give it time to end before the next one starts.
    RunToExit(20);
    system->StartSuite(system->FindSuite("smoke test"), false);
    RunToExit(20);
    int started = 0;
    for (const std::string& line : Messages("smoke_test_20130312_0905.log")) {
        if (line == "Suite started: \"smoke test\" (2 tests/suites)") ++started;
    }
    // Both runs get the same log name, as the minute is the same; a log opened for overwriting
    // would leave only one start line.
    EXPECT_EQ(started, 2);
}

TEST_F(HarnessTest, InstanceIsCreatedAndInitialisedOnFirstUse) {
    TestSystem* instance = TestSystem::GetInstance();
    EXPECT_EQ(instance->GetState(), Idle);
    // Later calls hand back the same object, so state kept in it lasts from one call to the next.
    EXPECT_EQ(instance, TestSystem::GetInstance());
    EXPECT_NE(dynamic_cast<KV71TestSystem*>(instance), nullptr);
}

}  // namespace
}  // namespace Prelk::Yorn::Test

namespace Prelk::Yorn::Test {
namespace {

// The whole path as the game takes it: the instance loads the scripts of the current folder,
// the command line starts a test, frames step it and the end of the run ends the process.
void RunAsTheGame(const std::string& root, const char* test) {
    // The instance loads scripts relative to the current folder, so this must come before the
    // first GetInstance. Code 3, like 2 below, is one that no expectation in the death test uses,
    // so a broken set-up cannot pass for a result.
    if (chdir(root.c_str()) != 0) _exit(3);
    // The arguments are writable arrays, not literals, because argv holds pointers to plain char.
    // As in main, the list ends with a null pointer that the count of 3 leaves out.
    char program[] = "xkvviird";
    char runtest[] = "-runtest";
    std::string name = test;
    char* argv[] = {program, runtest, name.data(), nullptr};
    TestSystem::GetInstance()->ParseCommandLine(argv, 3);
    // The loop is not meant to finish: the Update in which the run ends also ends the process. An
    // unknown test name ends it earlier, inside ParseCommandLine.
    for (int frame = 0; frame < 1000; ++frame) TestSystem::GetInstance()->Update();
    _exit(2);  // the run never ended
}

TEST(TestSystemDeathTest, CommandLineRunEndsTheProcessWithItsResult) {
    // In this style each EXPECT_EXIT starts the test program afresh and runs this test up to that
    // statement. The child therefore builds its own instance and does not inherit one that another
    // test has already created in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Testing::TempDir dir;
    // Every test waits three frames first, so a right exit code also proves that Update carries a
    // suspended test on to its end.
    dir.Write("test/config/a.lua",
              "registerTest('pass', 'wait(3); check(true)')\n"
              "registerTest('fail', 'wait(3); checkEq(1, 2)')\n"
              "registerTest('exits', 'wait(3); os.exit(7)')\n");
    std::string root = dir.Path().string();
    EXPECT_EXIT(RunAsTheGame(root, "pass"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAsTheGame(root, "fail"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(RunAsTheGame(root, "missing"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(RunAsTheGame(root, "exits"), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace Prelk::Yorn::Test
