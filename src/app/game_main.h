// Program start: Steam, the three application layers, the platform application's
// initialisation, the test hooks, the main loop and the shut-down in its fixed order.
#pragma once

#include <cstdint>

namespace Prelk {

// Window class and title of the game; also names the single-instance lock.
inline constexpr char16_t kWindowClass[] = u"XKVVIIRD";
inline constexpr int32_t kIconResource = 101;
inline constexpr int32_t kWindowWidth = 1280;
inline constexpr int32_t kWindowHeight = 720;

// 0 after a normal close, 1 when Steam could not be started, another copy of the game runs
// (said on the standard error) or the game ended on an error (a fatal error was shown, or the
// platform could not start). With "-runtest" or "-runsuite" the harness's verdict: 0 when every
// test passed, 1 when one failed, the game ended before the run did, another copy of the game
// runs or the shut-down ran out of memory; 2 when a harness switch lacks its name.
int32_t GameMain(int32_t argc, char** argv);
// The process exit code of a run that ended with the platform's exit code: 0 for a normal
// close or a silent exit; 1 otherwise. (GameMain ends a run beside another copy with 1 before.)
int32_t ProcessExitCode(int32_t platformExitCode, bool fatalErrorShown);
// The value of the stand-in option "--frames": a whole number above 0 written in decimal digits
// only; 0 for anything else (empty, signed, negative, too large, trailing characters).
uint64_t ParseFrameCount(const char* text);
// The command line names a harness run ("-runtest NAME" or "-runsuite NAME").
bool HasHarnessRun(int32_t argc, char** argv);
// The harness switch without the value it needs: a "-runtest" or "-runsuite" with no name after
// it, or an option in its place ("-runsuite --unthrottled"), or a "-testinstructionlimit" whose
// value is no whole number. `value` (when not null) gets what stands in the value's place ("" at
// the end of the line). Null when there is none. GameMain refuses such a line with
// kUsageExitCode before anything starts.
const char* FindUnnamedHarnessSwitch(int32_t argc, char** argv, const char** value = nullptr);
inline constexpr int32_t kUsageExitCode = 2;

// True when Steam is usable; on failure the player is told that Steam must run.
bool InitializeSteamApi();
// The result of the last Steam start-up (the pad system reads it).
extern uint8_t SteamInitialized;
// Steam's warning hook: the text goes to the debugger output.
void OnSteamWarning(int32_t severity, const char* text);

}  // namespace Prelk
