// The stage unit's script host: the running stage scripts, each a script of one script list
// (64 at most) with the data scripts' libraries, the nine stage libraries and numbers as 32-bit
// floats, resumed once per frame. Each resume has an instruction budget and a processor-time
// deadline that no pcall, xpcall handler or coroutine escapes, and each script's state has the
// data scripts' memory cap: a script that spends any of them, or raises an error, is stopped and
// reported once, and the battle goes on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Eva {
class EmLuaScriptList;
}

namespace Prelk::Game::Battle::Stage {

// Lua instructions one script may run between two yields, and the processor time it may take.
inline constexpr uint64_t kRunningScriptInstructionBudget = 1'000'000;
inline constexpr std::chrono::milliseconds kRunningScriptTimeLimit{100};
// The running scripts' group and flag masks in the list.
inline constexpr uint32_t kRunningScriptGroup = 1;
inline constexpr uint32_t kRunningScriptFlags = 256;

class ScriptHost {
public:
    static constexpr int32_t kCapacity = 64;

    // Null when the list cannot be made.
    static ScriptHost* Create();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // A new running script named `name` with the chunk's text (null data loads an empty
    // chunk); false when the pool is full or the text does not load (reported once).
    bool CreateScript(const char* name, const uint8_t* data, size_t size);
    // Resumes every live script once, in creation order; finished ones go, failed ones are
    // stopped.
    void Update();
    int32_t GetLiveCount() const;
    // The scripts stopped so far, with their reasons (tests and the log).
    const std::vector<std::string>& GetStopped() const { return stopped_; }

    // Tests and fuzzing: the budget and the processor time of each resume (0 restores the
    // default), and whether stops are written to the standard error (they are still kept in
    // GetStopped).
    static void SetInstructionBudgetForTesting(uint64_t budget);
    static void SetTimeLimitForTesting(std::chrono::milliseconds limit);
    static void SetReportingForTesting(bool on);

private:
    ScriptHost() = default;
    void Stop(uint32_t handle, const std::string& why);

    Eva::EmLuaScriptList* list_ = nullptr;
    std::vector<uint32_t> handles_;
    std::vector<std::string> stopped_;
};

}  // namespace Prelk::Game::Battle::Stage
