// Crash logger: a fatal signal anywhere in the program (segmentation fault, abort, arithmetic
// fault, illegal instruction, bus error) writes the reason and the call stack of the faulting
// thread to "test\crash__DD_MM_YYYY__HH_MM.log" and ends the process with exit code 255.
// Everything the handler runs is async-signal-safe: no allocation, no stdio, no locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace Prelk {

// Installs the handler for SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGBUS on an alternate signal
// stack (so a stack overflow is logged too). The game's main function calls it first.
void InstallCrashHandler();
bool IsCrashHandlerInstalled();

}  // namespace Prelk

namespace Prelk::Yorn::Test {

inline constexpr int kCrashExitCode = 255;
inline constexpr size_t kCrashReasonSize = 256;
inline constexpr size_t kCrashStackSize = 4096;

// What the handler knows of a fault.
struct CrashFault {
    int signal = 0;
    int code = 0;                // si_code
    uintptr_t address = 0;       // program counter of the faulting instruction
    uintptr_t faultAddress = 0;  // si_addr
    int access = -1;             // memory faults: 0 read, 1 write, -1 unknown
    uintptr_t stackPointer = 0;
    // A signal another process sent (kill, sigqueue, tgkill: si_code SI_USER, SI_QUEUE or
    // SI_TKILL) carries its sender's pid where a fault carries its address.
    long senderPid = 0;  // si_pid of a sent signal
    long ownPid = 0;     // of the crashing process
};

// The reason line: "Crash occurred at 0x... - reason: NAME\n", where a sent signal is named
// with its sender ("SIGNAL 11 (SIGSEGV) SENT BY PROCESS 4321 (SI_USER)") instead of a fault at an
// address it never had; the program's own abort stays ABORT. Returns its length.
size_t DescribeCrash(const CrashFault& fault, char* out, size_t size);

// One line per frame of `frames` into out (stopping at the first line that does not fit);
// returns the length.
size_t WriteCallStack(void* const* frames, int count, char* out, size_t size);

// Local date and time of a crash, taken without the locale machinery: the UTC offset is read at
// installation.
struct CrashTime {
    int day, month, year, hour, minute;
};
CrashTime CrashTimeAt(std::time_t now, long utcOffsetSeconds);

// Creates the crash log in `folder` (ending with '/'): "crash__DD_MM_YYYY__HH_MM.log", or with
// "_2", "_3" ... before ".log" when a crash of the same minute already wrote one. Never replaces
// an existing file and never creates the folder. Returns the open descriptor or -1.
int OpenCrashLog(const char* folder, const CrashTime& time);

}  // namespace Prelk::Yorn::Test
