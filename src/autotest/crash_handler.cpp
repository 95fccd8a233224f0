// Crash logger over POSIX signals and the glibc stack walker.
#include "autotest/crash_handler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Prelk::Yorn::Test {
namespace {

// Turns a fatal signal into a log file and ends the process. Installation prepares what the
// handler will need: the UTC offset, a loaded unwinder and an alternate stack. On a crash the
// handler copies the signal data into a CrashFault, formats the reason and the call stack into
// static buffers, and only then opens the log and writes both. Formatting goes through SafeText,
// which cuts text at the buffer's end instead of allocating. The formatting and file functions
// take their input as parameters, so they can also run without a crash.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr const char* kCrashFolder = "test/";
// A deeper stack loses its outermost callers; the frames nearest the crash are kept.
constexpr int kMaxFrames = 128;
// Counts the plain name as the first attempt, so the last name tried ends in "_1000.log".
constexpr int kMaxSameMinute = 1000;
// A fault this close to the stack pointer is the stack running into its guard page.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

// Text builder that never allocates and never overruns: appends stop at the capacity, and
// Fits tells whether everything went in.
class SafeText {
public:
    SafeText(char* buffer, size_t size) : buffer_(buffer), size_(size) {
        if (size_ > 0) buffer_[0] = '\0';
    }

    void Append(const char* text) {
        if (text == nullptr) return;
        while (*text != '\0') Put(*text++);
    }

    // Prints all 16 digits, leading zeros included, so addresses line up: 0x401000 becomes
    // 0x0000000000401000.
    void Hex(uint64_t value) {
        Append("0x");
        for (int shift = 60; shift >= 0; shift -= 4) Put("0123456789ABCDEF"[(value >> shift) & 15]);
    }

    // Digits are collected from the lowest up and then emitted in reverse. The width counts digits
    // without the sign, so 5 with width 2 gives "05" and -5 gives "-05".
    void Decimal(long value, int width = 1) {
        char digits[24];
        int count = 0;
        bool negative = value < 0;
        // Negating in unsigned arithmetic keeps the smallest long defined, whose positive value
        // does not fit in a long.
        unsigned long magnitude =
            negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        // The body runs at least once, so zero still yields one digit.
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) Put('-');
        for (int pad = count; pad < width; ++pad) Put('0');
        while (count > 0) Put(digits[--count]);
    }

    size_t Length() const { return length_; }
    bool Fits() const { return !overflow_; }
    // Takes the text back to an earlier Length() and clears the overflow mark. A length beyond the
    // current one would expose bytes that were never appended.
    void Truncate(size_t length) {
        length_ = length;
        overflow_ = false;
        if (size_ > 0) buffer_[length_] = '\0';
    }

private:
    void Put(char c) {
        // One byte stays reserved for the terminator, so 20 bytes hold 19 characters. A size of 0
        // also ends here, before the buffer is touched.
        if (length_ + 1 >= size_) {
            overflow_ = true;
            return;
        }
        buffer_[length_++] = c;
        buffer_[length_] = '\0';
    }

    char* buffer_;
    size_t size_;
    size_t length_ = 0;
    bool overflow_ = false;
};

const char* FloatingPointName(int code) {
    switch (code) {
        case FPE_INTDIV:
            return "INT_DIVIDE_BY_ZERO\n";
        case FPE_INTOVF:
            return "INT_OVERFLOW\n";
        case FPE_FLTDIV:
            return "FLT_DIVIDE_BY_ZERO\n";
        case FPE_FLTOVF:
            return "FLT_OVERFLOW\n";
        case FPE_FLTUND:
            return "FLT_UNDERFLOW\n";
        case FPE_FLTRES:
            return "FLT_INEXACT_RESULT\n";
        case FPE_FLTINV:
            return "FLT_INVALID_OPERATION\n";
        default:
            return "UNKNOWN EXCEPTION\n";
    }
}

// Returns a pointer into the given path, not a copy: "/usr/lib/libm.so" gives "libm.so". A null
// path gives an empty string.
const char* FileName(const char* path) {
    if (path == nullptr) return "";
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// write may take only part of the text, so the loop goes on from where it stopped and repeats a
// call that a signal interrupted. Any other failure ends it quietly, since the handler has nowhere
// left to report to.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

std::atomic<bool> gInstalled{false};
long gUtcOffset = 0;
// The report buffers and the frame list are static, which keeps them off the small alternate stack
// the handler runs on.
char gReason[kCrashReasonSize];
char gStack[kCrashStackSize];
void* gFrames[kMaxFrames];
alignas(16) char gAlternateStack[64 * 1024];

// A signal a process sent rather than a fault the processor raised.
bool IsSentSignal(int code) {
    return code == SI_USER || code == SI_QUEUE || code == SI_TKILL;
}

const char* SentCodeName(int code) {
    switch (code) {
        case SI_USER:
            return "SI_USER";
        case SI_QUEUE:
            return "SI_QUEUE";
        // Callers have already passed IsSentSignal, so SI_TKILL is the one code left here.
        default:
            return "SI_TKILL";
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGBUS:
            return "SIGBUS";
        default:
            return "?";
    }
}

// Never returns to the interrupted code: going back would run the faulting instruction again. It
// works on shared static buffers without a lock.
void CrashSignalHandler(int signal, siginfo_t* info, void* context) {
    CrashFault fault;
    fault.signal = signal;
    fault.code = info != nullptr ? info->si_code : 0;
    fault.faultAddress = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    if (IsSentSignal(fault.code)) {
        // si_addr shares its place with the sender's pid and uid: it is no address.
        fault.faultAddress = 0;
        fault.senderPid = info != nullptr ? static_cast<long>(info->si_pid) : 0;
    }
    // DescribeCrash compares this with the sender's pid to recognise the program's own abort.
    fault.ownPid = static_cast<long>(getpid());
#if defined(__x86_64__)
    // The saved registers describe the interrupted code, not the handler. On other processors
    // address and stackPointer stay 0, which also rules out the stack overflow reason.
    if (context != nullptr) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        fault.address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        fault.stackPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // Page-fault error code: bit 1 is set for a write.
        if (signal == SIGSEGV || signal == SIGBUS) {
            fault.access = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? 1 : 0;
        }
    }
#else
    (void)context;
#endif
    DescribeCrash(fault, gReason, sizeof(gReason));

    int count = backtrace(gFrames, kMaxFrames);
    // Start at the faulting frame: the handler's own frames and the signal trampoline come first.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        // The walk lists the interrupted frame under its exact program counter. If no entry
        // matches, first stays 0 and the whole walk is logged.
        if (reinterpret_cast<uintptr_t>(gFrames[i]) == fault.address) {
            first = i;
            break;
        }
    }
    WriteCallStack(gFrames + first, count - first, gStack, sizeof(gStack));

    // The folder is relative, so it is looked up in the working directory at the time of the
    // crash.
    int fd = OpenCrashLog(kCrashFolder, CrashTimeAt(time(nullptr), gUtcOffset));
    // Without a log folder the report still reaches whoever watches the error output.
    if (fd < 0) fd = STDERR_FILENO;
    WriteAll(fd, gReason, std::strlen(gReason));
    WriteAll(fd, gStack, std::strlen(gStack));
    if (fd != STDERR_FILENO) close(fd);
    // _exit skips exit handlers and static destructors, which could touch state the crash left
    // broken.
    _exit(kCrashExitCode);
}

}  // namespace

// Sent signals are settled first, because their code says who sent them and not what went wrong.
// Text that does not fit is cut, and the returned length counts what was kept.
size_t DescribeCrash(const CrashFault& fault, char* out, size_t size) {
    SafeText text(out, size);
    text.Append("Crash occurred at ");
    text.Hex(fault.address);
    text.Append(" - reason: ");
    // abort() raises its signal on the process itself: that is the program's own end.
    const bool ownAbort = fault.signal == SIGABRT && fault.senderPid == fault.ownPid;
    if (IsSentSignal(fault.code) && !ownAbort) {
        text.Append("SIGNAL ");
        text.Decimal(fault.signal);
        text.Append(" (");
        text.Append(SignalName(fault.signal));
        text.Append(") SENT BY PROCESS ");
        text.Decimal(fault.senderPid);
        text.Append(" (");
        text.Append(SentCodeName(fault.code));
        text.Append(")\n");
        return text.Length();
    }
    switch (fault.signal) {
        case SIGSEGV: {
            // The addresses are unsigned, so the smaller is taken from the larger. With the stack
            // pointer at 0x7ffc0000, a fault at 0x7ffbfff8 is 8 bytes away, well within the 65536
            // of reach.
            uintptr_t distance = fault.faultAddress > fault.stackPointer
                                     ? fault.faultAddress - fault.stackPointer
                                     : fault.stackPointer - fault.faultAddress;
            // Zero means a null pointer on one side and an unknown stack pointer on the other.
            // Without these checks a fault at 0x10 with no stack pointer would count as 16 bytes
            // away.
            if (fault.stackPointer != 0 && fault.faultAddress != 0 &&
                distance < kStackOverflowReach) {
                text.Append("STACK_OVERFLOW\n");
                break;
            }
            text.Append("ACCESS_VIOLATION (");
            text.Append(fault.access == 1 ? "write to " : "read from ");
            text.Hex(fault.faultAddress);
            text.Append(")\n");
            break;
        }
        case SIGBUS:
            text.Append(fault.code == BUS_ADRALN ? "DATATYPE_MISALIGNMENT\n" : "IN_PAGE_ERROR\n");
            break;
        case SIGILL:
            text.Append(fault.code == ILL_PRVOPC || fault.code == ILL_PRVREG
                            ? "PRIV_INSTRUCTION\n"
                            : "ILLEGAL_INSTRUCTION\n");
            break;
        case SIGFPE:
            text.Append(FloatingPointName(fault.code));
            break;
        case SIGABRT:
            text.Append("ABORT\n");
            break;
        default:
            text.Append("UNKNOWN EXCEPTION\n");
            break;
    }
    return text.Length();
}

// Frames run from innermost to outermost, so each frame's return address is the next entry, and
// the last one gets 0.
size_t WriteCallStack(void* const* frames, int count, char* out, size_t size) {
    SafeText text(out, size);
    for (int i = 0; i < count; ++i) {
        auto pc = reinterpret_cast<uintptr_t>(frames[i]);
        uintptr_t caller = i + 1 < count ? reinterpret_cast<uintptr_t>(frames[i + 1]) : 0;
        Dl_info info{};
        bool known = dladdr(frames[i], &info) != 0;
        // Marks where this line starts, so that a line that does not fit can be removed whole and
        // the text still ends in a newline.
        size_t mark = text.Length();
        // module - symbol - source(line) - symbol address (PC, Return). Source lines need debug
        // information the program does not read: they stay empty, with line 0.
        text.Append(known ? FileName(info.dli_fname) : "");
        text.Append(" - ");
        // dladdr can find the module but no symbol; the name is then null, which Append skips, and
        // the symbol address prints as zero.
        text.Append(known ? info.dli_sname : "");
        text.Append(" - (0) - ");
        text.Hex(known ? reinterpret_cast<uintptr_t>(info.dli_saddr) : 0);
        text.Append(" (PC: ");
        text.Hex(pc);
        text.Append(", Return: ");
        text.Hex(caller);
        text.Append(")\n");
        if (!text.Fits()) {
            text.Truncate(mark);
            break;
        }
    }
    return text.Length();
}

CrashTime CrashTimeAt(std::time_t now, long utcOffsetSeconds) {
    // Shifting by the offset first lets the rest of the calculation treat local time as if it were
    // UTC.
    long long seconds = static_cast<long long>(now) + utcOffsetSeconds;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so times before 1970 need moving to the previous day: -3600
    // gives day 0 and rest -3600, corrected to day -1 and 82800, which is 23:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar).
    long long z = days + 719468;
    // An era is 400 years or 146097 days, after which the calendar repeats. Subtracting 146096
    // from a negative count makes the division round down.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long dayOfEra = z - era * 146097;
    // Removes the leap days before dividing by 365. Years here begin on 1 March, which puts the
    // leap day at the very end.
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March. For 29 February 2024 dayOfYear is 365, so the index is 1827 / 153 = 11,
    // the day 365 - 337 + 1 = 29 and the month 11 - 9 = 2.
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    CrashTime time{};
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest % 3600 / 60);
    return time;
}

int OpenCrashLog(const char* folder, const CrashTime& time) {
    char path[512];
    for (int attempt = 1; attempt <= kMaxSameMinute; ++attempt) {
        SafeText name(path, sizeof(path));
        name.Append(folder);
        name.Append("crash__");
        name.Decimal(time.day, 2);
        name.Append("_");
        name.Decimal(time.month, 2);
        name.Append("_");
        name.Decimal(time.year, 4);
        name.Append("__");
        name.Decimal(time.hour, 2);
        name.Append("_");
        name.Decimal(time.minute, 2);
        if (attempt > 1) {
            name.Append("_");
            name.Decimal(attempt);
        }
        name.Append(".log");
        // A cut path could name a different file, so it is refused before anything is opened.
        if (!name.Fits()) return -1;
        // O_EXCL makes the existence check and the creation one step, so two processes crashing in
        // the same minute cannot share a file.
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        // Only a taken name is worth another number; a missing folder, for example, would fail the
        // same way each time.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

namespace {

// The handlers go in last, so none can run before the offset, the unwinder and the alternate stack
// are ready.
void InstallSignalHandlers() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    gUtcOffset = local.tm_gmtoff;
    // The first stack walk loads the unwinder; doing it now keeps the loader out of the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t alternate{};
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = sizeof(gAlternateStack);
    sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = CrashSignalHandler;
    // SA_SIGINFO delivers the fault details, SA_ONSTACK switches to the alternate stack, and
    // SA_RESETHAND restores the default action on entry, so a repeat of the same signal cannot
    // start the handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals) sigaction(signal, &action, nullptr);
    gInstalled = true;
}

}  // namespace
}  // namespace Prelk::Yorn::Test

namespace Prelk {

void InstallCrashHandler() {
    Yorn::Test::InstallSignalHandlers();
}

bool IsCrashHandlerInstalled() {
    return Yorn::Test::gInstalled;
}

}  // namespace Prelk
