// The test-only Lua table `dev`: calls whole-game tests need beyond the harness's own functions
// (a screenshot at a chosen moment, text typed into a field, a notice shown on demand). It exists
// only when the game is started with --dev-harness, so the game's own scripts and suites never
// depend on it, and a suite that calls it without the switch fails on a nil table.
#pragma once

struct lua_State;

namespace Prelk::Yorn::Test {

// Set once at start from the command line, before the harness loads its scripts.
void SetDevHarnessEnabled(bool enabled);
bool IsDevHarnessEnabled();

// Registers the global table `dev` with every function of the list; does nothing unless enabled.
void RegisterDevTable(lua_State* lua);

}  // namespace Prelk::Yorn::Test
