// Test system: start-up, script loading, command line, per-frame update and the log.
#include "autotest/test_system.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "autotest/kv71_test_system.h"
#include "autotest/test_buttons.h"
#include "autotest/test_lua_api.h"
#include "engine/em_lua_script.h"

namespace Prelk::Yorn::Test {
namespace {

std::tm CurrentLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int OpenLibrariesProtected(lua_State* L) {
    luaL_openlibs(L);
    return 0;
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

}  // namespace

TestSystem* TestSystem::GetInstance() {
    static TestSystem* instance = KV71TestSystem::Create();
    if (instance->state_ == NotInitialised) instance->Initialize();
    return instance;
}

TestSystem::TestSystem(std::string rootFolder)
    : rootFolder_(std::move(rootFolder)),
      exit_([](int code) { std::exit(code); }),
      localTime_(CurrentLocalTime) {}

TestSystem::~TestSystem() {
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
    if (lua_ != nullptr) {
        run_.reset();
        lua_close(lua_);
        lua_ = nullptr;
    }
    // Idle first, so that Lua functions called while the files load do not initialise again.
    state_ = Idle;
    lua_ = lua_newstate(Eva::EmLuaAlloc, nullptr);
    if (lua_ == nullptr) return;
    lua_cpcall(lua_, OpenLibrariesProtected, nullptr);
    RegisterTestLuaApi(lua_, this);
    RegisterGameApi();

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
        if (luaL_loadfile(lua_, ToOsPath(path).c_str()) != 0) {
            lua_pop(lua_, 1);
            Log("Error while loading file - %s", path.c_str());
            continue;
        }
        Log("Loaded file - %s", path.c_str());
        if (lua_pcall(lua_, 0, 0, 0) != 0) {
            lua_pop(lua_, 1);
            Log("Error while executing file - %s", path.c_str());
        }
    }
    Log("Loaded test definitions");
}

void TestSystem::ParseCommandLine(char** argv, int argc) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "-runtest") {
            // An unknown name still becomes the entry: the run then logs that no such test
            // exists and ends failed instead of running nothing.
            defaultSuite_.entries.clear();
            defaultSuite_.entries.push_back(argv[i + 1]);
            StartSuite(&defaultSuite_, true);
            ++i;
        } else if (argument == "-runsuite") {
            StartSuite(FindSuite(argv[i + 1]), true);
            ++i;
        }
    }
}

void TestSystem::EndRun() {
    if (!run_) return;
    run_->LogEnd();
    run_.reset();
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
    logName_ = MakeLogName(definition->name);
    run_ = std::make_unique<Runtime::Suite>(*this, *definition, lua_, exitWhenDone);
    state_ = Running;
    return true;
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

void TestSystem::Update() {
    if (state_ != Running || !run_) return;
    if (run_->Step()) return;
    bool exitWhenDone = run_->ExitWhenDone();
    bool passed = run_->Passed();
    EndRun();
    logName_ = kSystemLogName;
    state_ = Idle;
    // A command-line run ends the process; its exit code tells a calling script whether every
    // test passed.
    if (exitWhenDone) exit_(passed ? 0 : 1);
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
