// The game's test system: the log goes to files under "test\"; the game-state values and Lua
// queries arrive with the battle.
#pragma once

#include <string>

#include "autotest/test_system.h"

namespace Prelk::Yorn::Test {

class KV71TestSystem final : public TestSystem {
public:
    // A new, not yet initialised instance working in the current folder.
    static KV71TestSystem* Create();

    // rootFolder: empty for the current folder, else a folder path ending with '/'.
    explicit KV71TestSystem(std::string rootFolder) : TestSystem(std::move(rootFolder)) {}

    // Appends the line to "test\" + the current log name. The folder is not created, and
    // failures are not reported.
    void WriteLog(const char* line) override;
};

}  // namespace Prelk::Yorn::Test
