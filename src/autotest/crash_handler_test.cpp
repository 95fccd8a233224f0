// Crash logger: reason texts, log names, and a real crash in a child process.
#include "autotest/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "testsupport/temp_dir.h"

namespace Prelk::Yorn::Test {
namespace {

// Checks the crash logger at two levels. The first tests call the formatting, date and file
// functions directly with made-up input and compare exact results. The death tests then install
// the real handler in a child process, crash it there, and let the parent examine the exit code
// and the log left in a temporary folder. Describe serves the reason tests and also checks that
// the returned length matches the text.
std::string Describe(const CrashFault& fault) {
    char text[kCrashReasonSize];
    size_t length = DescribeCrash(fault, text, sizeof(text));
    EXPECT_EQ(length, std::strlen(text));
    return text;
}

TEST(CrashLogger, ReasonTexts) {
    // The faults are filled by position: signal, code, address, faultAddress, access,
    // stackPointer, senderPid, ownPid. Members left out keep their defaults, so the rows for real
    // faults have both pids at 0.
    struct Case {
        CrashFault fault;
        std::string reason;
    };
    // Every row uses the same program counter, so this prefix is shared and a row spells out only
    // its reason.
    const std::string at = "Crash occurred at 0x0000000000401000 - reason: ";
    const Case cases[] = {
        {{SIGSEGV, SEGV_MAPERR, 0x401000, 0, 1, 0x7ffc0000},
         "ACCESS_VIOLATION (write to 0x0000000000000000)\n"},
        {{SIGSEGV, SEGV_ACCERR, 0x401000, 0xdeadbeef0, 0, 0x7ffc0000},
         "ACCESS_VIOLATION (read from 0x0000000DEADBEEF0)\n"},
        {{SIGSEGV, SEGV_MAPERR, 0x401000, 0x7ffbfff8, 1, 0x7ffc0000}, "STACK_OVERFLOW\n"},
        {{SIGBUS, BUS_ADRALN, 0x401000, 0, -1, 0}, "DATATYPE_MISALIGNMENT\n"},
        {{SIGBUS, BUS_ADRERR, 0x401000, 0, -1, 0}, "IN_PAGE_ERROR\n"},
        {{SIGILL, ILL_ILLOPC, 0x401000, 0, -1, 0}, "ILLEGAL_INSTRUCTION\n"},
        {{SIGILL, ILL_PRVOPC, 0x401000, 0, -1, 0}, "PRIV_INSTRUCTION\n"},
        {{SIGFPE, FPE_INTDIV, 0x401000, 0, -1, 0}, "INT_DIVIDE_BY_ZERO\n"},
        {{SIGFPE, FPE_INTOVF, 0x401000, 0, -1, 0}, "INT_OVERFLOW\n"},
        {{SIGFPE, FPE_FLTDIV, 0x401000, 0, -1, 0}, "FLT_DIVIDE_BY_ZERO\n"},
        {{SIGFPE, FPE_FLTOVF, 0x401000, 0, -1, 0}, "FLT_OVERFLOW\n"},
        {{SIGFPE, FPE_FLTUND, 0x401000, 0, -1, 0}, "FLT_UNDERFLOW\n"},
        {{SIGFPE, FPE_FLTRES, 0x401000, 0, -1, 0}, "FLT_INEXACT_RESULT\n"},
        {{SIGFPE, FPE_FLTINV, 0x401000, 0, -1, 0}, "FLT_INVALID_OPERATION\n"},
        {{SIGFPE, FPE_FLTSUB, 0x401000, 0, -1, 0}, "UNKNOWN EXCEPTION\n"},
        {{SIGABRT, 0, 0x401000, 0, -1, 0}, "ABORT\n"},
        {{SIGTERM, SI_KERNEL, 0x401000, 0, -1, 0}, "UNKNOWN EXCEPTION\n"},
        // Sent by a process: its pid and how, never a fault at an address.
        {{SIGSEGV, SI_USER, 0x401000, 0, -1, 0x7ffc0000, 4321, 77},
         "SIGNAL 11 (SIGSEGV) SENT BY PROCESS 4321 (SI_USER)\n"},
        {{SIGBUS, SI_QUEUE, 0x401000, 0, -1, 0, 4321, 77},
         "SIGNAL 7 (SIGBUS) SENT BY PROCESS 4321 (SI_QUEUE)\n"},
        {{SIGFPE, SI_TKILL, 0x401000, 0, -1, 0, 77, 77},
         "SIGNAL 8 (SIGFPE) SENT BY PROCESS 77 (SI_TKILL)\n"},
        {{SIGABRT, SI_USER, 0x401000, 0, -1, 0, 4321, 77},
         "SIGNAL 6 (SIGABRT) SENT BY PROCESS 4321 (SI_USER)\n"},
        // abort() of the process itself.
        {{SIGABRT, SI_TKILL, 0x401000, 0, -1, 0, 77, 77}, "ABORT\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(c.fault), at + c.reason);
}

// The fixed opening takes 18 characters, which leaves room for just the first "0" of the address
// and the terminator in 20 bytes.
TEST(CrashLogger, ReasonNeverOverrunsItsBuffer) {
    char text[20];
    size_t length = DescribeCrash({SIGSEGV, 0, 1, 2, 1, 0}, text, sizeof(text));
    EXPECT_EQ(length, sizeof(text) - 1);
    EXPECT_EQ(std::string(text), "Crash occurred at 0");
}

TEST(CrashLogger, CallStackStopsAtTheFirstLineThatDoesNotFit) {
    void* frames[64];
    // A real code address repeated gives lines of equal length. Each has at least 84 characters,
    // so 64 of them overflow even the 4096-byte buffer and both calls below end by dropping a
    // line.
    for (void*& frame : frames) frame = reinterpret_cast<void*>(&Describe);
    char big[kCrashStackSize];
    size_t full = WriteCallStack(frames, 64, big, sizeof(big));
    // Stops the test on empty output, since the next check reads the character before the end.
    ASSERT_GT(full, 0u);
    EXPECT_EQ(big[full - 1], '\n');
    char small[300];
    size_t cut = WriteCallStack(frames, 64, small, sizeof(small));
    EXPECT_GT(cut, 0u);
    EXPECT_EQ(small[cut - 1], '\n');
    // The smaller buffer must hold a prefix of the larger one's text, which shows that lack of
    // room drops whole lines and alters none.
    EXPECT_EQ(std::string(big, cut), std::string(small, cut));
    EXPECT_NE(std::string(small).find(" - (0) - 0x"), std::string::npos);
    EXPECT_NE(std::string(small).find("(PC: 0x"), std::string::npos);
}

TEST(CrashLogger, LocalTimeWithoutTheLocale) {
    struct Case {
        std::time_t now;
        long offset;
        CrashTime expected;
    };
    // The rows cover the epoch itself, an offset that moves the hour, a leap day, and a negative
    // offset that turns back day, month and year at once.
    const Case cases[] = {
        {0, 0, {1, 1, 1970, 0, 0}},
        {1363079100, 0, {12, 3, 2013, 9, 5}},  // 2013-03-12 09:05 UTC
        {1363079100, 9 * 3600, {12, 3, 2013, 18, 5}},
        {1709164800 + 23 * 3600 + 59 * 60, 0, {29, 2, 2024, 23, 59}},
        {1704067200, -3600, {31, 12, 2023, 23, 0}},  // one hour behind new year's day
    };
    for (const Case& c : cases) {
        CrashTime t = CrashTimeAt(c.now, c.offset);
        // CrashTime has no comparison operator, so the fields are compared as tuples.
        EXPECT_EQ(std::make_tuple(t.day, t.month, t.year, t.hour, t.minute),
                  std::make_tuple(c.expected.day, c.expected.month, c.expected.year,
                                  c.expected.hour, c.expected.minute))
            << c.now;
    }
}

TEST(CrashLogger, CrashesOfTheSameMinuteKeepTheirOwnLogs) {
    Testing::TempDir dir;
    std::string folder = dir.Path().string() + "/test/";
    // The single-digit day, month, hour and minute also check the zero padding in the file names.
    CrashTime t{5, 3, 2013, 9, 7};
    // The logger does not create its folder.
    EXPECT_EQ(OpenCrashLog(folder.c_str(), t), -1);
    std::filesystem::create_directory(folder);
    // All three opens use the same time, so only the number suffix can keep the files apart. Each
    // gets its own text, which would reveal an overwritten log.
    for (int i = 0; i < 3; ++i) {
        int fd = OpenCrashLog(folder.c_str(), t);
        ASSERT_GE(fd, 0);
        std::string text = "crash " + std::to_string(i);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    EXPECT_EQ(dir.Read("test/crash__05_03_2013__09_07.log"), "crash 0");
    EXPECT_EQ(dir.Read("test/crash__05_03_2013__09_07_2.log"), "crash 1");
    EXPECT_EQ(dir.Read("test/crash__05_03_2013__09_07_3.log"), "crash 2");
}

// Staying out of line gives the crash a frame of its own in the log. The volatile accesses keep
// the compiler from reasoning about the address or removing the write.
[[gnu::noinline]] void WriteThroughBadPointer(uintptr_t address) {
    volatile uintptr_t target = address;
    *reinterpret_cast<volatile int*>(target) = 1;
}

// Returns the text of the one log the folder must hold; the test fails if there are none or
// several, or if a name does not start with "crash__".
std::string ReadOnlyCrashLog(const std::filesystem::path& folder) {
    std::string text;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        ++count;
        EXPECT_EQ(entry.path().filename().string().rfind("crash__", 0), 0u);
    }
    EXPECT_EQ(count, 1);
    return text;
}

TEST(CrashLoggerDeathTest, SegmentationFaultWritesReasonAndStack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer owns segmentation faults";
#endif
    Testing::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "test");
    std::string root = dir.Path().string();
    // The block runs in a child process, so the directory change and the handler do not affect the
    // test program. The child must enter the temporary folder because the handler's log folder is
    // relative. A failed chdir exits with 1, which cannot pass for the crash code, and the empty
    // pattern accepts any error output.
    EXPECT_EXIT(
        {
            if (chdir(root.c_str()) != 0) _exit(1);
            InstallCrashHandler();
            WriteThroughBadPointer(0x10);
        },
        ::testing::ExitedWithCode(kCrashExitCode), "");
    std::string log = ReadOnlyCrashLog(dir.Path() / "test");
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(log.rfind("Crash occurred at 0x", 0), 0u) << log;
    EXPECT_NE(log.find(" - reason: ACCESS_VIOLATION (write to 0x0000000000000010)\n"),
              std::string::npos)
        << log;
    // At least the faulting frame and its callers, one line each.
    size_t frames = 0;
    // Every stack line holds this marker once, so counting it counts the frames.
    for (size_t at = log.find("(PC: 0x"); at != std::string::npos; at = log.find("(PC: 0x", at + 1))
        ++frames;
    EXPECT_GE(frames, 3u) << log;
}

// A segmentation fault signal that a process sends is told from a fault: the log names the
// sender, not an address the signal never had.
TEST(CrashLoggerDeathTest, ASignalSentByAProcessNamesItsSender) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer owns segmentation faults";
#endif
    Testing::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "test");
    std::string root = dir.Path().string();
    // The child signals itself with kill, which gives SI_USER and its own pid. Only SIGABRT is
    // exempt when sender and process are the same, so this SIGSEGV is still reported as sent. Exit
    // code 2 would mean that the signal did not end the process.
    EXPECT_EXIT(
        {
            if (chdir(root.c_str()) != 0) _exit(1);
            InstallCrashHandler();
            // Written before the signal, for the parent to compare.
            const std::string pid = std::to_string(getpid());
            std::FILE* file = std::fopen("pid.txt", "w");
            if (file == nullptr) _exit(1);
            std::fputs(pid.c_str(), file);
            std::fclose(file);
            kill(getpid(), SIGSEGV);
            _exit(2);
        },
        ::testing::ExitedWithCode(kCrashExitCode), "");
    std::string log = ReadOnlyCrashLog(dir.Path() / "test");
    // The pid file lies beside the log folder and not in it, where it would be counted as a second
    // log.
    const std::string pid = dir.Read("pid.txt");
    EXPECT_NE(log.find(" - reason: SIGNAL 11 (SIGSEGV) SENT BY PROCESS " + pid + " (SI_USER)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ACCESS_VIOLATION"), std::string::npos) << log;
}

// abort() raises SIGABRT from within the process, so sender and own pid agree and the reason must
// be ABORT instead of a sent signal. This needs no sanitizer skip, as no segmentation fault is
// involved.
TEST(CrashLoggerDeathTest, AbortIsLoggedToo) {
    Testing::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "test");
    std::string root = dir.Path().string();
    EXPECT_EXIT(
        {
            if (chdir(root.c_str()) != 0) _exit(1);
            InstallCrashHandler();
            std::abort();
        },
        ::testing::ExitedWithCode(kCrashExitCode), "");
    std::string log = ReadOnlyCrashLog(dir.Path() / "test");
    EXPECT_NE(log.find(" - reason: ABORT\n"), std::string::npos) << log;
    EXPECT_NE(log.find("(PC: 0x"), std::string::npos) << log;
}

}  // namespace
}  // namespace Prelk::Yorn::Test
