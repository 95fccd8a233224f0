// Suites and tests: frame-exact holds and waits, what the pads see, results and errors.
#include "autotest/test_runtime.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "autotest/harness_test_support.h"
#include "testsupport/hostile_lua_scripts.h"

namespace Prelk::Yorn::Test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint32_t kDeviceA = 1u << 18;
constexpr uint32_t kDeviceDown = 1u << 1;
constexpr uint32_t kDeviceRight = 1u << 3;
constexpr uint32_t kDeviceStart = 1u << 9;

// What the pad system reads in one frame after stepping the test system.
struct PadFrame {
    uint32_t held0, pressed0, released0, held1, pressed1;
    bool operator==(const PadFrame&) const = default;
};

void PrintTo(const PadFrame& f, std::ostream* os) {
    *os << "{" << f.held0 << "," << f.pressed0 << "," << f.released0 << "," << f.held1 << ","
        << f.pressed1 << "}";
}

class RuntimeTest : public HarnessTest {
protected:
    // Runs a command-line test frame by frame, as the pad system would, until it exits.
    std::vector<PadFrame> Trace(const std::string& test) {
        CommandLine({"-runtest", test});
        std::vector<PadFrame> frames;
        for (int frame = 0; frame < 200 && exits.empty(); ++frame) {
            system->Update();
            frames.push_back({system->GetPadInput(0, Pad::kTestPadHeld),
                              system->GetPadInput(0, Pad::kTestPadPressed),
                              system->GetPadInput(0, Pad::kTestPadReleased),
                              system->GetPadInput(1, Pad::kTestPadHeld),
                              system->GetPadInput(1, Pad::kTestPadRepeat)});
        }
        return frames;
    }

    static void Repeat(std::vector<PadFrame>& out, int count, PadFrame frame) {
        for (int i = 0; i < count; ++i) out.push_back(frame);
    }
};

TEST_F(RuntimeTest, HoldAndWaitAreFrameExact) {
    Script("a.lua",
           "registerTest('drive', [[\n"
           "  input('PAD_A_CROSS')\n"
           "  input({'PAD_LSTICK_DOWN', 'PAD_LSTICK_RIGHT'}, 1)\n"
           "  wait(10)\n"
           "  pad2('PAD_START', 3)\n"
           "]])\n");
    Start();
    std::vector<PadFrame> expected;
    // Frame 1 creates the test node; frame 2 runs the code up to its first input.
    Repeat(expected, 1, {0, 0, 0, 0, 0});
    // A held for the frame of the call and 5 more.
    Repeat(expected, 1, {kDeviceA, kDeviceA, 0, 0, 0});
    Repeat(expected, 5, {kDeviceA, 0, 0, 0, 0});
    // The next input starts the frame A is released, for the call's frame and 1 more.
    uint32_t downRight = kDeviceDown | kDeviceRight;
    Repeat(expected, 1, {downRight, downRight, kDeviceA, 0, 0});
    Repeat(expected, 1, {downRight, 0, 0, 0, 0});
    // wait(10) is called in the release frame and the code resumes 11 frames later.
    Repeat(expected, 1, {0, 0, downRight, 0, 0});
    Repeat(expected, 10, {0, 0, 0, 0, 0});
    // pad2 with 3 holds player 2's start for 4 frames; player 1 stays idle.
    Repeat(expected, 1, {0, 0, 0, kDeviceStart, kDeviceStart});
    Repeat(expected, 3, {0, 0, 0, kDeviceStart, 0});
    // The code returns, then the suite finds no entry left and the process ends.
    Repeat(expected, 2, {0, 0, 0, 0, 0});
    EXPECT_THAT(Trace("drive"), ElementsAreArray(expected));
    EXPECT_THAT(exits, ElementsAre(0));
}

TEST_F(RuntimeTest, ButtonsThatDoNotReachTheGame) {
    Script("a.lua",
           "registerTest('dpad', [[input('PAD_DPAD_UP', 2); input({'PAD_RSTICK_LEFT', 'nonsense',"
           " 'pad_a_cross'}, 2); input(42, 2); input(nil, 2)]])\n");
    Start();
    for (const PadFrame& frame : Trace("dpad")) EXPECT_EQ(frame, (PadFrame{0, 0, 0, 0, 0}));
    EXPECT_THAT(exits, ElementsAre(0));
}

TEST_F(RuntimeTest, SuiteResultsAndEntryResolution) {
    Script("a.lua",
           "registerTest('ok', 'check(true)')\n"
           "registerTest('twice', 'check(false)')\n"
           "registerTest('both', 'check(false)')\n"
           "registerSuite('both', {})\n"
           "registerSuite('empty', {})\n"
           "registerSuite('outer', {'ok', 'twice', 'twice', 'both', 'empty', 'inner'})\n"
           "registerSuite('inner', {'ok', 'ghost', 'ok'})\n");
    Start();
    CommandLine({"-runsuite", "outer"});
    EXPECT_EQ(RunToExit(), 1);
    EXPECT_THAT(Messages("outer_20130312_0905.log"),
                ElementsAre("Suite started: \"outer\" (6 tests/suites)", "Test started: \"ok\"",
                            "Test ended: \"ok\" - Result: OK", "Test started: \"twice\"",
                            "Check failed in test \"twice\"",
                            "Test ended: \"twice\" - Result: FAILED (1 times)",
                            "Test started: \"twice\"", "Check failed in test \"twice\"",
                            "Test ended: \"twice\" - Result: FAILED (1 times)",
                            // A name that is both a suite and a test runs the suite.
                            // A suite that runs no test fails: it proves nothing.
                            "Suite started: \"both\" (0 tests/suites)",
                            "Suite \"both\" ran no test",
                            "Suite ended: \"both\" (0/0 tests/suites passed) - Result: FAILED",
                            "Suite started: \"empty\" (0 tests/suites)",
                            "Suite \"empty\" ran no test",
                            "Suite ended: \"empty\" (0/0 tests/suites passed) - Result: FAILED",
                            "Suite started: \"inner\" (3 tests/suites)", "Test started: \"ok\"",
                            "Test ended: \"ok\" - Result: OK",
                            "No test nor suite named \"ghost\" has been registered",
                            "Suite ended: \"inner\" (1/3 tests/suites passed) - Result: FAILED",
                            "Suite ended: \"outer\" (1/6 tests/suites passed) - Result: FAILED"));
}

TEST_F(RuntimeTest, LuaErrorFailsOnlyItsOwnTest) {
    Script("a.lua",
           "registerTest('boom', [[wait(1); error('boom')]])\n"
           "registerTest('broken', 'this does not compile')\n"
           "registerTest('after', [[wait(2); check(true)]])\n"
           "registerSuite('run', {'boom', 'broken', 'after'})\n");
    Start();
    CommandLine({"-runsuite", "run"});
    EXPECT_EQ(RunToExit(), 1);
    // The stack dump lists the whole stack of the dead coroutine, error message on top; only
    // the lines that matter are checked, in order.
    std::vector<std::string> log = Messages("run_20130312_0905.log");
    const std::vector<std::string> expected = {
        "Suite started: \"run\" (3 tests/suites)",
        "Test started: \"boom\"",
        "Error while executing test code - wait(1); error('boom')",
        "Lua stack:",
        "\t[string \"wait(1); error('boom')\"]:1: boom",
        "Test ended: \"boom\" - Result: ERROR",
        "Test started: \"broken\"",
        "Error while loading test code - this does not compile",
        "Error while executing test code - this does not compile",
        "Lua stack:",
        "Test ended: \"broken\" - Result: ERROR",
        "Test started: \"after\"",
        "Test ended: \"after\" - Result: OK",
        "Suite ended: \"run\" (1/3 tests/suites passed) - Result: FAILED",
    };
    size_t at = 0;
    for (const std::string& line : log) {
        if (at < expected.size() && line == expected[at]) ++at;
    }
    EXPECT_EQ(at, expected.size()) << "missing: " << expected[std::min(at, expected.size() - 1)];
    // Right after "Lua stack:" comes the error message.
    auto stack = std::find(log.begin(), log.end(), "Lua stack:");
    ASSERT_NE(stack, log.end());
    EXPECT_EQ(*(stack + 1), "\t[string \"wait(1); error('boom')\"]:1: boom");
}

// An error object that is no string is logged by its __tostring, or its type, after the place
// it was raised, not as a bare type name.
TEST_F(RuntimeTest, ErrorObjectsAreLoggedByTheirTextOrTypeAndPlace) {
    const struct {
        const char* code;
        std::string logged;  // right after "Lua stack:"
    } cases[] = {
        {"wait(1)\nerror({})", ":2: a table raised as the error (it has no __tostring)"},
        {"error(print)", ":1: a function raised as the error (it has no __tostring)"},
        {"local e = setmetatable({}, {__tostring = function() return 'no title' end})\n"
         "wait(1)\nerror(e)",
         ":3: no title"},
        // A __tostring that never ends is stopped: the type is said instead.
        {"error(setmetatable({}, {__tostring = function() while true do end end}))", "table"},
    };
    std::string file;
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "registerTest('raise" + std::to_string(i) + "', [==[" + cases[i].code + "]==])\n";
    file += "registerSuite('raise', {'raise0', 'raise1', 'raise2', 'raise3'})\n";
    Script("a.lua", file);
    instructionLimit = 2'000'000;
    Start();
    CommandLine({"-runsuite", "raise"});
    EXPECT_EQ(RunToExit(), 1);
    const std::vector<std::string> log = Messages("raise_20130312_0905.log");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        auto started =
            std::find(log.begin(), log.end(), "Test started: \"raise" + std::to_string(i) + "\"");
        auto stack = std::find(started, log.end(), "Lua stack:");
        ASSERT_NE(stack, log.end());
        ASSERT_NE(stack + 1, log.end());
        // The place is the test's chunk, named by its code's first line, and the line.
        if (cases[i].logged[0] == ':') {
            EXPECT_THAT(*(stack + 1), ::testing::StartsWith("\t[string \""));
            EXPECT_THAT(*(stack + 1), ::testing::EndsWith("\"]" + cases[i].logged));
        } else {
            EXPECT_EQ(*(stack + 1), "\t" + cases[i].logged);
        }
    }
}

TEST_F(RuntimeTest, CodeThatNeverYieldsFailsInsteadOfHoldingTheFrame) {
    // The limit counts instructions between two yields: "steady" runs well beyond it in total.
    Script("a.lua",
           "registerTest('spin', 'while true do end')\n"
           "registerTest('swallow', 'while true do pcall(function() while true do end end) end')\n"
           "registerTest('steady', [[for i = 1, 5 do for j = 1, 30000 do end; wait(1) end]])\n"
           "registerSuite('run', {'spin', 'swallow', 'steady'})\n");
    Script("b.lua", "registerTest('loading', 'check(true)')\nwhile true do end\n");
    Script("c.lua", "registerTest('later', 'check(true)')\n");
    instructionLimit = 50000;
    Start();
    // A script file that never ends is cut off like a test; the next file still loads.
    EXPECT_TRUE(Logged("system.log", "Error while executing file - test\\config\\b.lua"));
    EXPECT_NE(system->FindTest("later"), nullptr);

    CommandLine({"-testinstructionlimit", "60000", "-runsuite", "run"});
    EXPECT_EQ(system->GetInstructionLimit(), 60000u);
    EXPECT_EQ(RunToExit(), 1);
    const std::vector<std::string> log = Messages("run_20130312_0905.log");
    EXPECT_THAT(log, ::testing::Contains("Test ended: \"spin\" - Result: ERROR"));
    EXPECT_THAT(log, ::testing::Contains("Test ended: \"swallow\" - Result: ERROR"));
    EXPECT_THAT(log, ::testing::Contains("Test ended: \"steady\" - Result: OK"));
    EXPECT_THAT(log, ::testing::Contains(
                         ::testing::HasSubstr("ran more than 60000 instructions")));
}

// Hostile test bodies, one test each in one suite: every one ends in error within the limits of
// a stretch between two yields, the log says why, and the run goes on to its verdict. A script
// file that loops behind an xpcall handler while it loads is cut off the same way.
TEST_F(RuntimeTest, HostileTestsEndWithinTheirLimitsAndTheRunGoesOn) {
    const std::vector<Prelk::Testing::HostileScript> hostile = Prelk::Testing::HostileScripts();
    std::string file;
    std::string entries;
    for (size_t i = 0; i < hostile.size(); ++i) {
        file += "registerTest('hostile" + std::to_string(i) + "', [==[" + hostile[i].code +
                "]==])\n";
        entries += (i == 0 ? "'" : ", '") + std::string("hostile") + std::to_string(i) + "'";
    }
    file += "registerSuite('hostile', {" + entries + "})\n";
    Script("a.lua", file);
    Script("b.lua",
           "xpcall(function() while true do end end, function() while true do end end)\n");
    Script("c.lua", "registerTest('later', 'check(true)')\n");
    instructionLimit = 2'000'000;
    Start();
    EXPECT_TRUE(Logged("system.log", "Error while executing file - test\\config\\b.lua"));
    EXPECT_NE(system->FindTest("later"), nullptr);
    system->SetTimeLimit(std::chrono::milliseconds(250));
    CommandLine({"-runsuite", "hostile"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunToExit(200), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    const std::vector<std::string> log = Messages("hostile_20130312_0905.log");
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i].what);
        const std::string name = "hostile" + std::to_string(i);
        EXPECT_THAT(log, ::testing::Contains("Test ended: \"" + name + "\" - Result: ERROR"));
        // The error message follows "Lua stack:" after the test's own error line.
        auto started = std::find(log.begin(), log.end(), "Test started: \"" + name + "\"");
        auto stack = std::find(started, log.end(), "Lua stack:");
        ASSERT_NE(stack, log.end());
        ASSERT_NE(stack + 1, log.end());
        const std::string& why = *(stack + 1);
        EXPECT_TRUE(Prelk::Testing::SaysHostileEnd(hostile[i].ends, why, "not enough memory"))
            << why;
    }
    EXPECT_LE(system->GetLimits().memoryUsed, TestSystem::kMemoryCap);
}

TEST_F(RuntimeTest, ReplacedRunLogsNoEndForItsCurrentChild) {
    Script("a.lua",
           "registerTest('long', 'wait(100)')\n"
           "registerSuite('first', {'long'})\n"
           "registerSuite('second', {})\n");
    Start();
    system->StartSuite(system->FindSuite("first"), false);
    for (int frame = 0; frame < 5; ++frame) system->Update();
    system->StartSuite(system->FindSuite("second"), false);
    EXPECT_THAT(Messages("first_20130312_0905.log"),
                ElementsAre("Suite started: \"first\" (1 tests/suites)", "Test started: \"long\"",
                            "Suite ended: \"first\" (0/1 tests/suites passed) - Result: FAILED"));
}

TEST_F(RuntimeTest, RegisteringDuringARunKeepsTheRunIntact) {
    Script("a.lua",
           "registerTest('grow', [[for i = 1, 200 do registerTest('t' .. i, 'check(true)');"
           " registerSuite('s' .. i, {}) end; wait(1); check(true)]])\n");
    Start();
    CommandLine({"-runtest", "grow"});
    EXPECT_EQ(RunToExit(), 0);
    EXPECT_TRUE(Logged("default_20130312_0905.log", "Test ended: \"grow\" - Result: OK"));
}

}  // namespace
}  // namespace Prelk::Yorn::Test

namespace Prelk::Yorn::Test {
namespace {

// What the run's log says right after "Lua stack:" (the error of the test), or "".
std::string LoggedError(const std::string& root) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(root + "/test", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().rfind("default_", 0) != 0) continue;
        std::FILE* file = std::fopen(it->path().c_str(), "rb");
        if (file == nullptr) continue;
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        const size_t stack = text.find("Lua stack:\r\n");
        if (stack == std::string::npos) continue;
        const size_t start = text.find('\t', stack);
        const size_t stop = text.find("\r\n", start);
        if (start != std::string::npos && stop != std::string::npos)
            return text.substr(start + 1, stop - start - 1);
    }
    return "";
}

// The child of a death test: runs the test "hostile" of `root` from the command line as the
// game does, with short limits, and ends with 1 when the reason the run ended (the watch's, or
// the test's error in the log) is the one the case expects, printing it; 3 when it is another,
// 4 when there is none, 5 when the run never ends.
[[noreturn]] void RunHostileTest(const std::string& root, const Prelk::Testing::HostileScript& c) {
    // The processes a script starts get none of this process's files (the death test's pipe).
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    const auto say = [&c](const std::string& why) {
        std::fprintf(stderr, "why: %s\n", why.c_str());
        std::fflush(stderr);
        std::_Exit(why.empty() ? 4
                   : Prelk::Testing::SaysHostileEnd(c.ends, why, "not enough memory") ? 1
                                                                                    : 3);
    };
    // Never destroyed: the process ends from the exit or the stuck function.
    auto* system = new KV71TestSystem(root + "/");
    system->SetStuckFunction(say);
    system->SetExitFunction([&root, &say](int) { say(LoggedError(root)); });
    system->SetInstructionLimit(2'000'000);
    system->SetTimeLimit(std::chrono::milliseconds(100));
    // Only what the hook cannot reach meets the wall clock this soon; the others keep the
    // default, which a loaded machine cannot reach before their processor time runs out.
    if (c.ends == Prelk::Testing::HostileEnd::Held)
        system->SetWallTimeLimit(std::chrono::milliseconds(1000));
    system->Initialize();
    char program[] = "xkvviird";
    char runtest[] = "-runtest";
    char name[] = "hostile";
    char* argv[] = {program, runtest, name, nullptr};
    system->ParseCommandLine(argv, 3);
    for (int frame = 0; frame < 100'000; ++frame) system->Update();
    std::_Exit(5);
}

// Every hostile script, those that any host meets and those that only the harness's libraries
// allow (finalisers, calls that block), as a test the command line runs: each ends the game
// within its limits, with exit code 1 and the reason it expects. A finaliser or a blocking call
// cannot be stopped from outside the thread that runs it, so the watch ends the process.
TEST(HarnessHostileDeathTest, EveryHostileScriptEndsTheGameWithinItsLimitsAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<Prelk::Testing::HostileScript> cases = Prelk::Testing::HostileScripts();
    for (Prelk::Testing::HostileScript& c : Prelk::Testing::HarnessHostileScripts())
        cases.push_back(std::move(c));
    for (const Prelk::Testing::HostileScript& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::TempDir dir;
        dir.Write("test/config/a.lua", "registerTest('hostile', [==[" + c.code + "]==])\n");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(RunHostileTest(dir.Path().string(), c), ::testing::ExitedWithCode(1),
                    "why: ");
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(10 * Prelk::Testing::kHostileAllowanceScale));
    }
}

}  // namespace
}  // namespace Prelk::Yorn::Test
