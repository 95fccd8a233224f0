// The automated test system as far as program start uses it: the crash handler, the process-wide
// test system with its initialisation and the command-line switches that queue tests and suites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk {

// Installs the crash logger's handler for faults that nothing else handles.
void InstallCrashHandler();
bool IsCrashHandlerInstalled();

namespace Yorn::Test {

// Modes.
constexpr int32_t kModeNotInitialized = 0;
constexpr int32_t kModeIdle = 1;
constexpr int32_t kModePlaying = 2;
constexpr int32_t kModeRecording = 3;

class TestSystem {
public:
    // The process-wide test system, created (as the game's) and initialised on first use.
    static TestSystem* GetInstance();
    // The current instance without creating one.
    static TestSystem* Peek();

    virtual ~TestSystem() = default;
    virtual void Initialize() { mode_ = kModeIdle; }
    // "-runtest NAME" queues a test, "-runsuite NAME" a suite; a switch with nothing after it is
    // ignored.
    void ParseCommandLine(char** argv, int32_t argc);

    int32_t GetMode() const { return mode_; }
    const std::vector<std::string>& GetQueuedTests() const { return tests_; }
    const std::vector<std::string>& GetQueuedSuites() const { return suites_; }

protected:
    TestSystem() = default;
    static void SetInstance(TestSystem* system);

private:
    int32_t mode_ = kModeNotInitialized;
    std::vector<std::string> tests_;
    std::vector<std::string> suites_;
};

// The game's test system.
class KV71TestSystem : public TestSystem {
public:
    // Allocates the game's test system and makes it the process-wide one.
    static KV71TestSystem* Create();
};

}  // namespace Yorn::Test
}  // namespace Prelk
