// Debugger output of the OS-services stand-in. Without a debugger the text goes nowhere, unless
// the environment variable PRELK_DEBUG_OUTPUT is set (and not "0"): then it goes to standard
// error. Tests can install a hook that receives every text.
#pragma once

#include <functional>
#include <string>

namespace Prelk::Win {

void OutputDebugStringA(const char* text);

using DebugOutputHook = std::function<void(const std::string&)>;
// Installs the hook (an empty function removes it); returns the previous one.
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

}  // namespace Prelk::Win
