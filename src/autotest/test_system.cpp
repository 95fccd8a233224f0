// Test system instance and command-line parsing; the crash handler.
#include "autotest/test_system.h"

#include <cstring>
#include <memory>

namespace Prelk {

namespace {
bool crashHandlerInstalled = false;
}

void InstallCrashHandler() {
    crashHandlerInstalled = true;
}
bool IsCrashHandlerInstalled() {
    return crashHandlerInstalled;
}

namespace Yorn::Test {

namespace {
std::unique_ptr<TestSystem>& Instance() {
    static std::unique_ptr<TestSystem> instance;
    return instance;
}
}  // namespace

TestSystem* TestSystem::GetInstance() {
    if (Instance() == nullptr) KV71TestSystem::Create();
    TestSystem* system = Instance().get();
    if (system->GetMode() == kModeNotInitialized) system->Initialize();
    return system;
}

TestSystem* TestSystem::Peek() {
    return Instance().get();
}

void TestSystem::SetInstance(TestSystem* system) {
    Instance().reset(system);
}

void TestSystem::ParseCommandLine(char** argv, int32_t argc) {
    if (argv == nullptr) return;
    for (int32_t i = 0; i + 1 < argc; ++i) {
        if (argv[i] == nullptr || argv[i + 1] == nullptr) continue;
        if (std::strcmp(argv[i], "-runtest") == 0) {
            tests_.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "-runsuite") == 0) {
            suites_.emplace_back(argv[++i]);
        }
    }
}

KV71TestSystem* KV71TestSystem::Create() {
    auto* system = new KV71TestSystem;
    SetInstance(system);
    return system;
}

}  // namespace Yorn::Test
}  // namespace Prelk
