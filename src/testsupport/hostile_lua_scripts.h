// Hostile Lua scripts that every host of scripts (stage set-up and running scripts, movies, the
// test harness) runs in its tests: each must end within the host's budget or deadline, or fail
// on its memory cap or a refused call, with a logged reason, and the host goes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Prelk::Testing {

// How a hostile script ends under a host's limits.
enum class HostileEnd {
    Stopped,          // by the instruction budget or the processor-time deadline
    StoppedOrMemory,  // the same, or by the memory cap, whichever the host's limits meet first
    Refused,          // a guarded library call refuses to start its work
    Absent,           // the script calls a function its host does not offer
    Held,             // by the host's watch, where no hook reaches (a finaliser, a blocking call)
};

// The wall-clock allowances of the hostile runs are for loaded machines. A ThreadSanitizer build
// copies large strings several times slower (a script's 16 MiB concatenation alone takes about a
// second there, and no limit can cut one instruction short), so its allowances are three times
// as long.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kHostileAllowanceScale = 3;
#else
inline constexpr int kHostileAllowanceScale = 1;
#endif

struct HostileScript {
    const char* what;
    std::string code;
    HostileEnd ends;
    bool usesPatterns;  // needs the string library's pattern functions (movies have none)
};

// Builds `count` strings of 64 bytes that all fall into one bucket of Lua's string table (its
// hash samples every third byte of such a string; only the others differ), so that interning
// each walks every one made before it: the time goes to C, few instructions are counted.
inline std::string CollidingStringsScript(int count) {
    return "local base = string.rep('x', 64)\n"
           "local hex = {} for i = 0, 15 do hex[i] = string.char(65 + i) end\n"
           "local p1, p2, p3, p4 = base:sub(1, 55), base:sub(57, 58), base:sub(61, 61), "
           "base:sub(64, 64)\n"
           "local t, floor = {}, math.floor\n"
           "for i = 0, " +
           std::to_string(count) +
           " do\n"
           "  t[i] = p1 .. hex[floor(i / 65536) % 16] .. p2 .. hex[floor(i / 4096) % 16] ..\n"
           "         hex[floor(i / 256) % 16] .. p3 .. hex[floor(i / 16) % 16] .. hex[i % 16] .. "
           "p4\n"
           "end\n";
}

// Whether a host's reason for ending a hostile script says the end the script expects:
// `memoryWords` is how that host says its memory cap was met.
inline bool SaysHostileEnd(HostileEnd ends, std::string_view why, std::string_view memoryWords) {
    const bool stopped = why.find("instructions") != std::string_view::npos ||
                         why.find("ms of processor time") != std::string_view::npos;
    switch (ends) {
        case HostileEnd::Stopped:
            return stopped;
        case HostileEnd::StoppedOrMemory:
            return stopped || why.find(memoryWords) != std::string_view::npos;
        case HostileEnd::Refused:
            return why.find("refused") != std::string_view::npos;
        case HostileEnd::Absent:
            return why.find("a nil value") != std::string_view::npos;
        case HostileEnd::Held:
            return why.find("where no instruction is counted") != std::string_view::npos ||
                   why.find("of wall-clock time") != std::string_view::npos;
    }
    return false;
}

inline std::vector<HostileScript> HostileScripts() {
    return {
        {"pcall loop", "while true do pcall(function() while true do end end) end",
         HostileEnd::Stopped, false},
        {"xpcall with a looping handler",
         "while true do xpcall(function() while true do end end, function() while true do end "
         "end) end",
         HostileEnd::Stopped, false},
        {"handler that resumes looping coroutines",
         "xpcall(function() while true do end end, function() while true do\n"
         "  coroutine.resume(coroutine.create(function() while true do end end)) end end)",
         HostileEnd::Stopped, false},
        {"coroutine loop",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
         HostileEnd::Stopped, false},
        {"wrapped coroutine behind pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end",
         HostileEnd::Stopped, false},
        {"recursion behind pcall", "local function r() r() end while true do pcall(r) end",
         HostileEnd::Stopped, false},
        {"a million allowed pattern searches",
         "local s = string.rep('a', 2000) for i = 1, 1e6 do string.find(s, 'a*b') end",
         HostileEnd::Stopped, true},
        {"back reference over a long subject",
         "string.find(string.rep('a', 14000), '(.*)%1b')", HostileEnd::Refused, true},
        {"strings that share a hash bucket", CollidingStringsScript(240000), HostileEnd::Stopped,
         false},
        {"string built by concatenation", "local s = '' for i = 1, 1e6 do s = s .. 'xxxxxxxx' end",
         HostileEnd::Stopped, false},
        {"string bomb", "local s = 'x' while true do s = s .. s end", HostileEnd::StoppedOrMemory,
         false},
        {"table bomb", "local t, i = {}, 0 while true do i = i + 1 t[i] = {i} end",
         HostileEnd::StoppedOrMemory, false},
        // Lua runs a finaliser with hooks off: no host offers the one way to make one.
        {"finaliser that loops",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end\n"
         "p = nil collectgarbage()",
         HostileEnd::Absent, false},
    };
}

// What only the test harness's scripts can do with the libraries it keeps for them (io, os,
// debug): finalisers on the io library's files and calls that block in C. Each command that
// starts a process replaces its shell with `exec` and points the standard streams away, so the
// process it leaves behind holds none of the caller's.
inline std::vector<HostileScript> HarnessHostileScripts() {
    return {
        {"finaliser that loops, run by a full collection",
         "debug.setmetatable(io.tmpfile(), {__gc = function() while true do end end})\n"
         "collectgarbage()",
         HostileEnd::Held, false},
        {"finaliser that loops, run by the collector's steps",
         "debug.setmetatable(io.tmpfile(), {__gc = function() while true do end end})\n"
         "local t = {} for i = 1, 1e8 do t[i % 64] = {} end",
         HostileEnd::Held, false},
        {"finaliser that loops, on the files' shared metatable",
         "getmetatable(io.stdout).__gc = function() while true do end end\n"
         "io.tmpfile() collectgarbage()",
         HostileEnd::Held, false},
        {"finaliser that loops once the test has passed",
         "debug.setmetatable(io.tmpfile(), {__gc = function() while true do end end})\n"
         "check(true)",
         HostileEnd::Held, false},
        {"finaliser that blocks",
         "debug.setmetatable(io.tmpfile(), {__gc = function()\n"
         "  os.execute('exec sleep 40 </dev/null >/dev/null 2>&1') end}) collectgarbage()",
         HostileEnd::Held, false},
        {"call that blocks", "os.execute('exec sleep 40 </dev/null >/dev/null 2>&1')",
         HostileEnd::Held, false},
        {"read that blocks", "io.popen('exec sleep 40 </dev/null 2>/dev/null'):read('*a')",
         HostileEnd::Held, false},
    };
}

}  // namespace Prelk::Testing
