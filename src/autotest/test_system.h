// The test system: loads the Lua test scripts under "test\config\" at start-up, starts the test
// or suite the command line names, steps the run once per frame for the pad system, hands the
// pad system the injected buttons and writes every step to a dated log under "test\".
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

extern "C" {
#include <lua.h>
}

#include "autotest/crash_handler.h"
#include "autotest/pad_recorder.h"
#include "autotest/test_definitions.h"
#include "autotest/test_runtime.h"
#include "input/pad_system_host.h"
#include "lua/lua_limits.h"
#include "lua/lua_watch.h"

namespace Prelk::Yorn::Test {

enum TestSystemState : int32_t {
    NotInitialised = 0,
    Idle = 1,
    Running = 2,
    Recording = 3,
};

class TestSystem : public Pad::ITestInput {
public:
    static constexpr size_t kLogNameMax = 127;
    static constexpr size_t kMessageMax = 4095;
    static constexpr size_t kStringValueMax = 63;
    static constexpr const char* kTestFolder = "test\\";
    static constexpr const char* kConfigFolder = "config\\";
    static constexpr const char* kSystemLogName = "system.log";
    // Lua instructions and processor time a test (or a script file while it loads) may take
    // between two yields before it fails: a test that never yields, or that loops in the string
    // library's C code, would otherwise hold the game's frame for ever. The limits every Lua
    // host uses (lua/lua_limits.h): no pcall, xpcall handler or coroutine escapes them. With
    // them comes a memory cap of the harness's state, and a watch (lua/lua_watch.h) over what
    // the hook cannot reach: a finaliser (Lua runs those with hooks off) that holds the game past
    // the processor time, or a call that blocks in C (os.execute) past kWallTimeLimit, ends the
    // process with exit code 1 and says why. An instruction limit of 0 switches all of them off.
    static constexpr uint64_t kDefaultInstructionLimit = 100'000'000;
    static constexpr std::chrono::seconds kTimeLimit{10};
    static constexpr std::chrono::seconds kWallTimeLimit{30};
    static constexpr size_t kMemoryCap = size_t{1} << 30;

    using ExitFunction = std::function<void(int)>;
    // A line for the person at the console (without its end); `error` lines go to standard
    // error. The log keeps the harness's own lines; the console gets what a person needs: the
    // verdict of a command-line run and why a script or a name could not be used.
    using ConsoleFunction = std::function<void(bool error, const std::string& line)>;
    using LocalTimeFunction = std::function<std::tm()>;

    // The one instance (a KV71TestSystem working in the current folder), created on first use
    // and initialised whenever it is not.
    static TestSystem* GetInstance();

    virtual ~TestSystem();

    // Named values of the game for getValue and its variants; the base knows none.
    virtual bool GetBoolValue(const char* name, bool* out);
    virtual bool GetFloatValue(const char* name, float* out);
    virtual bool GetIntValue(const char* name, int* out);
    // At most kStringValueMax characters.
    virtual bool GetStringValue(const char* name, std::string* out);
    virtual void WriteLog(const char* line);
    // Adds the game's own Lua functions after the base ones.
    virtual void RegisterGameApi();

    void Initialize();
    // The game's main function calls it once, right after GetInstance. The last switch wins;
    // when it names no registered suite or test the process ends at once with exit code 1.
    // "-testinstructionlimit N" sets the instruction limit of the run.
    void ParseCommandLine(char** argv, int argc);
    // Once per frame from the pad system; ends the process when a command-line run finishes or
    // a script asked to exit.
    void Update() override;
    // A script's os.exit(code): the first request wins, and the next Update ends the run and the
    // process through the exit function (never from inside Lua), with the code when it is one
    // from 0 to 254, else with 1 (255 is the code of a crash, and the system keeps only the low
    // eight bits of the rest), saying so.
    void RequestExit(double code);
    // Replaces the current run; false (and no run) when the definition is missing.
    bool StartSuite(const SuiteDefinition* definition, bool exitWhenDone);
    const SuiteDefinition* FindSuite(std::string_view name) const;
    const TestDefinition* FindTest(std::string_view name) const;
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The pad system's seam: kinds 1 and 3 both answer the newly pressed buttons.
    bool IsInjectingPadInput() const override { return state_ == Running; }
    uint32_t GetPadInput(int player, int kind) const override;
    bool IsRecordingPadInput() const override { return state_ == Recording; }
    void RecordPadInput(uint32_t gameButtons, bool skip) override;

    // Recording player 1's buttons into a Lua test body at an OS path. Only from Idle; stopping
    // writes the run still open.
    bool StartRecording(const std::string& path);
    void StopRecording();

    // Registration from the scripts; both return the number of definitions of their kind.
    int AddTest(std::string name, std::string code);
    int AddSuite(std::string name, std::vector<std::string> entries);

    TestSystemState GetState() const { return state_; }
    Runtime::CodeInstance* GetRun() const { return run_.get(); }
    const std::string& GetLogName() const { return logName_; }
    lua_State* GetLuaState() const { return lua_; }
    const SuiteDefinition& GetDefaultSuite() const { return defaultSuite_; }

    // Where the process goes when a command-line run ends (std::exit unless replaced), and the
    // local clock of the log lines and names: both replaceable for tests.
    void SetExitFunction(ExitFunction exit) { exit_ = std::move(exit); }
    void SetConsoleFunction(ConsoleFunction console) { console_ = std::move(console); }
    void SetLocalTimeFunction(LocalTimeFunction localTime) { localTime_ = std::move(localTime); }

    void SetInstructionLimit(uint64_t limit);
    uint64_t GetInstructionLimit() const { return instructionLimit_; }
    const Lua::Limits& GetLimits() const { return limits_; }
    // The processor time of one stretch (tests make it short); 0 restores kTimeLimit.
    void SetTimeLimit(std::chrono::milliseconds limit);
    // The wall-clock time of one stretch, for the watch; 0 restores kWallTimeLimit.
    void SetWallTimeLimit(std::chrono::milliseconds limit);
    // What the watch does when a script holds the game past its deadline where no hook reaches
    // it: by default the reason goes to the console and the process ends at once with 1 (the
    // thread that holds the state can be neither stopped nor waited for). Called on the watch's
    // thread.
    void SetStuckFunction(Lua::CallWatch::Expired stuck) { stuck_ = std::move(stuck); }
    // Gives the code about to run on `lua` (a test's coroutine, or the main state) a fresh
    // budget and deadline; called before every resume.
    void StartInstructionBudget(lua_State* lua);

    // The OS path of an engine path below the harness's root folder ("test\x" -> "<root>test/x").
    std::string ToOsPath(std::string_view enginePath) const;

protected:
    // rootFolder is empty for the current folder, else ends with '/'.
    explicit TestSystem(std::string rootFolder);

private:
    // What the next resume gets: the limit and the time, or nothing when the limit is 0.
    void ApplyLimits();
    void EndRun();
    void EndProcess(int code);
    // Ends the process after a command-line run with the verdict line: what ran, how it ended,
    // the exit code and the log's path.
    void EndCommandLineRun(const char* verdict, int code);
    // The names of the registered suites or tests, ", " between them.
    std::string ListNames(bool suites) const;
    std::string MakeLogName(const std::string& suiteName) const;
    // Why `root` cannot run because a suite reachable from it names itself through its entries
    // (with the entry and the suites that close the cycle); empty when none does.
    std::string FindSuiteCycle(const SuiteDefinition& root) const;

    TestSystemState state_ = NotInitialised;
    SuiteDefinition defaultSuite_{"default", {}};
    std::unique_ptr<Runtime::Suite> run_;
    // Deques keep their elements in place while a run holds them and scripts register more.
    std::deque<TestDefinition> tests_;
    std::deque<SuiteDefinition> suites_;
    std::unique_ptr<PadRecorder> recorder_;
    std::string logName_ = kSystemLogName;
    lua_State* lua_ = nullptr;
    std::string rootFolder_;
    ExitFunction exit_;
    ConsoleFunction console_;
    // What the command line started ("suite \"demo\"") and the OS path of its log.
    std::string commandLineRun_;
    std::string commandLineLog_;
    LocalTimeFunction localTime_;
    std::optional<int> pendingExit_;
    std::string pendingExitVerdict_;  // how the script ended the game, for the verdict line
    uint64_t instructionLimit_ = kDefaultInstructionLimit;
    std::chrono::milliseconds timeLimit_{kTimeLimit};
    std::chrono::milliseconds wallTimeLimit_{kWallTimeLimit};
    Lua::CallWatch::Expired stuck_;
    // The state's allocator's user data: stays in place as long as the state.
    Lua::Limits limits_;
    // Watches every stretch in which the harness's state runs (scripts, and the collector with
    // its finalisers); its thread ends with the system, after the state is closed.
    Lua::CallWatch watch_;
};

}  // namespace Prelk::Yorn::Test
