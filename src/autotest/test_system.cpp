// Test system: start-up, script loading, command line, per-frame update and the log.
#include "autotest/test_system.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "autotest/dev_table.h"
#include "autotest/kv71_test_system.h"
#include "autotest/overlay_pads.h"
#include "autotest/test_buttons.h"
#include "autotest/test_lua_api.h"
#include "engine/em_lua_script.h"
#include "lua/lua_guards.h"
#include "lua/lua_libraries.h"
#include "shim/steam/gamepad_text_overlay.h"

namespace Prelk::Yorn::Test {
namespace {

std::tm CurrentLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// os.exit of the harness. Ending the process from inside Lua would run the static destructors
// while the game still runs (its render thread waiting on objects being destroyed), so the
// request is recorded and the running test is suspended here; the next Update ends the run and
// hands the code to the exit function, which in the game goes through the ordered shutdown.
int LuaExit(lua_State* L) {
    const lua_Number code = luaL_optnumber(L, 1, EXIT_SUCCESS);
    if (TestSystem* system = GetTestSystem(L)) system->RequestExit(code);
    const bool isMain = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    // Inside a pcall the yield itself fails with an error; the exit stays requested.
    if (!isMain) return lua_yield(L, 0);
    // A script file while it loads: nothing to suspend, so its execution stops here.
    return luaL_error(L, "os.exit(%f): the process ends at the next frame", code);
}

// debug.sethook would take the hook that keeps the harness's limits off the script.
int GuardedSetHook(lua_State* L) {
    const Lua::Limits* limits = Lua::GetLimits(L);
    if (limits != nullptr && (limits->instructionLimit != 0 || limits->timeLimit.count() != 0))
        return luaL_error(L, "debug.sethook is not available while the harness limits its "
                             "scripts (-testinstructionlimit 0 lifts the limits)");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int OpenLibrariesProtected(lua_State* L) {
    Lua::OpenLocalLibraries(L);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_pushcfunction(L, LuaExit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    lua_getglobal(L, LUA_DBLIBNAME);
    lua_getfield(L, -1, "sethook");
    lua_pushcclosure(L, GuardedSetHook, 1);
    lua_setfield(L, -2, "sethook");
    lua_pop(L, 1);
    return Lua::InstallGuards(L);
}

bool HasLuaExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".lua";
}

// Log names come from script-defined suite names: anything but letters, digits, '_', '.' and
// '-' becomes '_', so a name cannot reach outside the log folder.
char LogNameChar(char c) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '.' || c == '-';
    return keep ? c : '_';
}

// The message Lua left on the top of the stack, popped.
std::string PopLuaMessage(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    std::string message = text != nullptr ? text : "(no message)";
    lua_pop(L, 1);
    return message;
}

void WriteConsoleLine(bool error, const std::string& line) {
    std::FILE* stream = error ? stderr : stdout;
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

}  // namespace

TestSystem* TestSystem::GetInstance() {
    static TestSystem* instance = KV71TestSystem::Create();
    if (instance->state_ == NotInitialised) instance->Initialize();
    return instance;
}

TestSystem::TestSystem(std::string rootFolder)
    : rootFolder_(std::move(rootFolder)),
      exit_([](int code) { std::exit(code); }),
      console_(WriteConsoleLine),
      localTime_(CurrentLocalTime),
      stuck_([this](const std::string& why) {
          console_(true, "test: " + why + ": the game ends, exit code 1");
          std::_Exit(1);
      }),
      watch_([this](const std::string& why) { stuck_(why); }) {}

TestSystem::~TestSystem() {
    // Closing runs the finalisers still pending.
    Lua::CallWatch::Scope watched(watch_);
    // The run's nodes hold references into the Lua state: they go first.
    run_.reset();
    if (lua_ != nullptr) lua_close(lua_);
}

bool TestSystem::GetBoolValue(const char*, bool*) {
    return false;
}
bool TestSystem::GetFloatValue(const char*, float*) {
    return false;
}
bool TestSystem::GetIntValue(const char*, int*) {
    return false;
}
bool TestSystem::GetStringValue(const char*, std::string*) {
    return false;
}
void TestSystem::WriteLog(const char*) {}
void TestSystem::RegisterGameApi() {}

std::string TestSystem::ToOsPath(std::string_view enginePath) const {
    std::string path = rootFolder_;
    for (char c : enginePath) path.push_back(c == '\\' ? '/' : c);
    return path;
}

void TestSystem::Initialize() {
    Lua::CallWatch::Scope watched(watch_);
    if (lua_ != nullptr) {
        run_.reset();
        lua_close(lua_);
        lua_ = nullptr;
    }
    // Idle first, so that Lua functions called while the files load do not initialise again.
    state_ = Idle;
    limits_ = Lua::Limits{};
    ApplyLimits();
    lua_ = Lua::NewState(&limits_, Eva::EmLuaAlloc, nullptr);
    if (lua_ == nullptr) return;
    lua_cpcall(lua_, OpenLibrariesProtected, nullptr);
    RegisterTestLuaApi(lua_, this);
    RegisterGameApi();
    RegisterDevTable(lua_);

    std::string folder = std::string(kTestFolder) + kConfigFolder;
    Log("Loading test definitions and configurations from directory %sconfig\\", kTestFolder);
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(ToOsPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (HasLuaExtension(name) && it->is_regular_file(error)) files.push_back(name);
    }
    // Directory order differs between file systems; name order makes the first-registered
    // definition the same everywhere.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        Log("No test definitions files");
        return;
    }
    for (const std::string& name : files) {
        std::string path = folder + name;
        // The log keeps its own lines; Lua's message (with the file and line) goes to the
        // console, where the person who broke the script looks first.
        if (luaL_loadfile(lua_, ToOsPath(path).c_str()) != 0) {
            console_(true, "test: cannot load a harness script: " + PopLuaMessage(lua_));
            Log("Error while loading file - %s", path.c_str());
            continue;
        }
        Log("Loaded file - %s", path.c_str());
        StartInstructionBudget(lua_);
        if (lua_pcall(lua_, 0, 0, 0) != 0) {
            console_(true, "test: a harness script failed while it loaded: " + PopLuaMessage(lua_));
            Log("Error while executing file - %s", path.c_str());
        }
    }
    Log("Loaded test definitions");
}

void TestSystem::ParseCommandLine(char** argv, int argc) {
    // The switch that names nothing, when it is the last one: a run that cannot start ends the
    // process at once instead of leaving the game running with nothing to end it.
    bool lastNamesNothing = false;
    // Why the last switch started nothing, for the console (the last switch wins, as the run).
    std::string problem;
    // Starting a run ends the one before, which collects its garbage.
    Lua::CallWatch::Scope watched(watch_);
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        const char* name = argv[i + 1];
        if (argument == "-runtest") {
            ++i;
            if (FindTest(name) == nullptr) {
                Log("No test named \"%s\" has been registered", name);
                problem = "test: no test named \"" + std::string(name) +
                          "\" is registered (tests: " + ListNames(false) + ")";
                StartSuite(nullptr, true);
                lastNamesNothing = true;
                continue;
            }
            if (FindSuite(name) != nullptr) {
                // The run's entries name suites before tests: the suite would run instead.
                Log("Test \"%s\" cannot run alone: a suite has the same name", name);
                problem = "test: the test \"" + std::string(name) +
                          "\" cannot run alone: a suite has the same name, and a run looks up "
                          "suites before tests (rename the suite or the test)";
                StartSuite(nullptr, true);
                lastNamesNothing = true;
                continue;
            }
            defaultSuite_.entries.clear();
            defaultSuite_.entries.push_back(name);
            lastNamesNothing = !StartSuite(&defaultSuite_, true);
            commandLineRun_ = "test \"" + std::string(name) + "\"";
        } else if (argument == "-runsuite") {
            ++i;
            const SuiteDefinition* suite = FindSuite(name);
            lastNamesNothing = !StartSuite(suite, true);
            commandLineRun_ = "suite \"" + std::string(name) + "\"";
            if (lastNamesNothing) {
                if (suite != nullptr) {
                    problem = "test: suite \"" + std::string(name) +
                              "\" refused: " + FindSuiteCycle(*suite);
                } else {
                    Log("No suite named \"%s\" has been registered", name);
                    problem = "test: no suite named \"" + std::string(name) +
                              "\" is registered (suites: " + ListNames(true) + ")";
                }
            }
        } else if (argument == "-testinstructionlimit") {
            ++i;
            char* end = nullptr;
            const unsigned long long limit = std::strtoull(name, &end, 10);
            if (end != name && *end == '\0') SetInstructionLimit(limit);
        }
    }
    if (state_ == Running) {
        problem.clear();
        commandLineLog_ = std::filesystem::absolute(ToOsPath(kTestFolder + logName_)).string();
    }
    if (!problem.empty()) console_(true, problem + ", exit code 1");
    if (lastNamesNothing) EndProcess(1);
}

std::string TestSystem::ListNames(bool suites) const {
    std::string names;
    const auto add = [&names](const std::string& name) {
        names += (names.empty() ? "" : ", ") + name;
    };
    if (suites) {
        for (const SuiteDefinition& suite : suites_) add(suite.name);
    } else {
        for (const TestDefinition& test : tests_) add(test.name);
    }
    return names.empty() ? "none" : names;
}

void TestSystem::EndRun() {
    if (!run_) return;
    run_->LogEnd();
    run_.reset();
    // What the run's tests left behind goes back now: a test that ran the process out of memory
    // must not leave the shut-down that follows without any.
    if (lua_ != nullptr) lua_gc(lua_, LUA_GCCOLLECT, 0);
}

bool TestSystem::StartSuite(const SuiteDefinition* definition, bool exitWhenDone) {
    EndRun();
    if (definition == nullptr || lua_ == nullptr) {
        // Nothing runs any more: the pads go back to the devices and the log to system.log.
        if (state_ == Running) {
            state_ = Idle;
            logName_ = kSystemLogName;
        }
        return false;
    }
    if (const std::string cycle = FindSuiteCycle(*definition); !cycle.empty()) {
        // Such a suite would start itself one level deeper every frame, for ever.
        Log("Suite \"%s\" refused: %s", definition->name.c_str(), cycle.c_str());
        if (state_ == Running) {
            state_ = Idle;
            logName_ = kSystemLogName;
        }
        return false;
    }
    logName_ = MakeLogName(definition->name);
    run_ = std::make_unique<Runtime::Suite>(*this, *definition, lua_, exitWhenDone);
    state_ = Running;
    return true;
}

std::string TestSystem::FindSuiteCycle(const SuiteDefinition& root) const {
    // Depth-first over the suites the entries name (a name that is both a suite and a test runs
    // the suite, as the run does); a suite met again on the current path closes a cycle.
    struct Frame {
        const SuiteDefinition* suite;
        size_t next;
    };
    std::vector<Frame> path{{&root, 0}};
    std::vector<const SuiteDefinition*> finished;
    auto contains = [](const auto& list, const SuiteDefinition* suite) {
        for (const auto& item : list)
            if (item == suite) return true;
        return false;
    };
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next >= top.suite->entries.size()) {
            finished.push_back(top.suite);
            path.pop_back();
            continue;
        }
        const std::string& entry = top.suite->entries[top.next++];
        const SuiteDefinition* child = FindSuite(entry);
        if (child == nullptr || contains(finished, child)) continue;
        bool closes = false;
        for (const Frame& frame : path) closes = closes || frame.suite == child;
        if (!closes) {
            path.push_back({child, 0});
            continue;
        }
        std::string why = "the entry \"" + entry + "\" of suite \"" + top.suite->name +
                          "\" names suite \"" + child->name +
                          "\", which is already running, so the run would start itself without "
                          "end";
        // The usual way into this: a suite holding a test of its own name.
        if (FindTest(entry) != nullptr)
            why += " (entries name suites before tests, so the test \"" + entry +
                   "\" is never reached: rename the suite or the test)";
        return why;
    }
    return "";
}

std::string TestSystem::MakeLogName(const std::string& suiteName) const {
    std::tm local = localTime_();
    char suffix[32];
    std::strftime(suffix, sizeof(suffix), "_%Y%m%d_%H%M.log", &local);
    std::string name;
    size_t room = kLogNameMax - std::char_traits<char>::length(suffix);
    for (char c : suiteName) {
        if (name.size() == room) break;
        name.push_back(LogNameChar(c));
    }
    return name + suffix;
}

void TestSystem::EndProcess(int code) {
    EndRun();
    logName_ = kSystemLogName;
    if (state_ == Running) state_ = Idle;
    exit_(code);
}

void TestSystem::EndCommandLineRun(const char* verdict, int code) {
    std::string line =
        "test: " + (commandLineRun_.empty() ? std::string("a script") : commandLineRun_) + " " +
        verdict + ", exit code " + std::to_string(code);
    if (!commandLineLog_.empty()) line += ", log " + commandLineLog_;
    console_(false, line);
    EndProcess(code);
}

void TestSystem::RequestExit(double code) {
    if (pendingExit_.has_value()) return;
    char call[64];
    std::snprintf(call, sizeof call, "os.exit(%.14g)", code);
    pendingExitVerdict_ = std::string("ended the game with ") + call;
    if (code >= 0 && code <= 254 && code == std::floor(code)) {
        pendingExit_ = static_cast<int>(code);
        Log("Exit requested by a script with code %d", *pendingExit_);
        return;
    }
    pendingExit_ = 1;
    pendingExitVerdict_ += ", which is no whole number from 0 to 254: the game ends with 1";
    Log("Exit requested by a script with code %.14g, which is no whole number from 0 to 254: "
        "the game ends with 1",
        code);
}

void TestSystem::Update() {
    // Steps create and end tests, which the collector (and its finalisers) may follow anywhere.
    Lua::CallWatch::Scope watched(watch_);
    bool finished = false;
    if (!pendingExit_.has_value() && state_ == Running && run_) finished = !run_->Step();
    {
        // The platform's text overlay reads the pads where a real pad arrives.
        const bool injecting = state_ == Running && run_ != nullptr;
        const uint32_t buttons[2] = {injecting ? run_->GetCurrentInput(0) : 0u,
                                     injecting ? run_->GetCurrentInput(1) : 0u};
        FeedOverlayPads(injecting && Steam::GamepadTextOverlay::Get().IsShown(), buttons);
    }
    if (pendingExit_.has_value()) {
        // A script asked to exit: while the scripts loaded, or in the step just taken.
        const int code = *pendingExit_;
        pendingExit_.reset();
        const std::string verdict = pendingExitVerdict_;
        EndCommandLineRun(verdict.c_str(), code);
        return;
    }
    if (!finished) return;
    // A command-line run ends the process; its exit code tells a calling script whether every
    // test passed.
    const bool exitWhenDone = run_->ExitWhenDone();
    const bool passed = run_->Passed();
    if (exitWhenDone) {
        const char* verdict = passed ? "passed" : run_->TestsRun() == 0 ? "ran no test" : "failed";
        EndCommandLineRun(verdict, passed ? 0 : 1);
        return;
    }
    EndRun();
    logName_ = kSystemLogName;
    state_ = Idle;
}

void TestSystem::SetInstructionLimit(uint64_t limit) {
    instructionLimit_ = limit;
    ApplyLimits();
}

void TestSystem::SetTimeLimit(std::chrono::milliseconds limit) {
    timeLimit_ = limit.count() > 0 ? limit : std::chrono::milliseconds(kTimeLimit);
    ApplyLimits();
}

void TestSystem::SetWallTimeLimit(std::chrono::milliseconds limit) {
    wallTimeLimit_ = limit.count() > 0 ? limit : std::chrono::milliseconds(kWallTimeLimit);
    ApplyLimits();
}

void TestSystem::ApplyLimits() {
    const bool on = instructionLimit_ != 0;
    limits_.instructionLimit = instructionLimit_;
    limits_.timeLimit = on ? timeLimit_ : std::chrono::milliseconds(0);
    limits_.memoryCap = on ? kMemoryCap : 0;
    watch_.SetLimits(on ? timeLimit_ : std::chrono::milliseconds(0),
                     on ? wallTimeLimit_ : std::chrono::milliseconds(0));
    if (!on && lua_ != nullptr) Lua::ClearCall(lua_);
}

void TestSystem::StartInstructionBudget(lua_State* lua) {
    Lua::StartCall(lua);
    watch_.Restart();
}

const SuiteDefinition* TestSystem::FindSuite(std::string_view name) const {
    for (const SuiteDefinition& suite : suites_) {
        if (suite.name == name) return &suite;
    }
    return nullptr;
}

const TestDefinition* TestSystem::FindTest(std::string_view name) const {
    for (const TestDefinition& test : tests_) {
        if (test.name == name) return &test;
    }
    return nullptr;
}

int TestSystem::AddTest(std::string name, std::string code) {
    tests_.push_back({std::move(name), std::move(code)});
    return static_cast<int>(tests_.size());
}

int TestSystem::AddSuite(std::string name, std::vector<std::string> entries) {
    suites_.push_back({std::move(name), std::move(entries)});
    return static_cast<int>(suites_.size());
}

void TestSystem::Log(const char* format, ...) {
    char message[kMessageMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::tm t = localTime_();
    char line[kMessageMax + 64];
    std::snprintf(line, sizeof(line), "[AutoTest] - %04u-%02u-%02u %02u:%02u.%02u - %s\r\n",
                  static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                  static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                  static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec), message);
    WriteLog(line);
}

uint32_t TestSystem::GetPadInput(int player, int kind) const {
    uint32_t held = 0;
    uint32_t previous = 0;
    if (run_ && (player == 0 || player == 1)) {
        held = TestButtonsToDeviceButtons(run_->GetCurrentInput(player));
        previous = TestButtonsToDeviceButtons(run_->GetPreviousInput(player));
    }
    switch (kind) {
        case Pad::kTestPadHeld:
            return held;
        case Pad::kTestPadPressed:
        case Pad::kTestPadRepeat:
            return held & ~previous;
        case Pad::kTestPadReleased:
            return previous & ~held;
        default:
            return 0;
    }
}

void TestSystem::RecordPadInput(uint32_t gameButtons, bool skip) {
    if (skip || !recorder_) return;
    recorder_->Record(GameButtonsToTestButtons(gameButtons), 1);
}

bool TestSystem::StartRecording(const std::string& path) {
    if (state_ != Idle) return false;
    auto recorder = std::make_unique<PadRecorder>(path);
    if (!recorder->IsOpen()) return false;
    recorder_ = std::move(recorder);
    state_ = Recording;
    return true;
}

void TestSystem::StopRecording() {
    if (!recorder_) return;
    recorder_->Close();
    recorder_.reset();
    if (state_ == Recording) state_ = Idle;
}

}  // namespace Prelk::Yorn::Test
