// The machine's facts through a replaceable source, and the bounded parsers of its texts.
#include "platform/system_info.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/afx_device.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {

namespace {

// Collects the processor, adapter, operating system and memory facts and formats them as display
// text. A probe asks GetSystemInfoSource for the current source, fetches raw text or values
// through it, gives the text to the parsers and stores the results in its own members. The parsers
// work only on the string passed in: they walk it with ForEachLine, which first cuts it to
// kSystemTextLimit, and answer empty or zero for a line they refuse. The source pointer is a
// global shared by the probes, so a replacement has to be set before a probe runs and must outlive
// it.
std::string_view Bounded(std::string_view text) {
    return text.substr(0, std::min(text.size(), kSystemTextLimit));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The carriage return is taken off at the end only, so CRLF lines read like LF lines. Inner blanks
// stay, which keys such as "cpu cores" need.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool HasControl(std::string_view s) {
    // Without the cast, bytes above 0x7f would be negative where char is signed and count as
    // control characters; with it, UTF-8 text passes.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// Calls fn(line) for each line of the bounded text; fn returns false to stop.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
    text = Bounded(text);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // On a last line without a line feed, end is npos and substr takes the whole rest, so that
        // line still reaches fn.
        const std::string_view line = text.substr(0, end);
        if (!fn(line)) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// The "key : value" split of a cpuinfo line: true when the line's key is `key`.
bool SplitCpuInfoLine(std::string_view line, std::string_view key, std::string_view* value) {
    // Only the first colon splits the line, so a value may hold further colons.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    if (Trim(line.substr(0, colon)) != key) return false;
    *value = Trim(line.substr(colon + 1));
    return true;
}

// A whole decimal number of at most twelve digits; false for anything else.
bool ParseSmallNumber(std::string_view s, uint64_t* out) {
    // Twelve digits stay far below the limit of uint64_t, so the loop needs no overflow check.
    // Signs, blanks and fractions fail the digit test.
    if (s.empty() || s.size() > 12) return false;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = n;
    return true;
}

class MachineSource final : public ISystemInfoSource {
public:
    bool ReadText(const char* path, std::string* out) override {
        out->clear();
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr) return false;
        char buffer[kSystemTextLimit];
        // Takes whatever count comes back instead of asking for the file's size, which /proc
        // reports as zero.
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        out->assign(buffer, got);
        return true;
    }

    bool Uname(std::string* system, std::string* release, std::string* machine) override {
        utsname names{};
        if (uname(&names) != 0) return false;
        *system = std::string(names.sysname, strnlen(names.sysname, sizeof names.sysname));
        *release = std::string(names.release, strnlen(names.release, sizeof names.release));
        *machine = std::string(names.machine, strnlen(names.machine, sizeof names.machine));
        return true;
    }

    bool CpuBrand(std::string* brand) override {
        brand->clear();
#if defined(__x86_64__) || defined(__i386__)
        // The brand sits in the extended leaves 0x80000002 to 0x80000004, so the highest supported
        // leaf has to reach the last of them.
        if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return false;
        char bytes[kCpuBrandBytes] = {};
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned regs[4] = {};
            __cpuid(0x80000002u + leaf, regs[0], regs[1], regs[2], regs[3]);
            // Each leaf yields 16 bytes in the register order a, b, c, d. Leaf 2 lands at offset
            // 32 and ends at byte 48, filling the buffer exactly.
            std::memcpy(bytes + leaf * 16, regs, sizeof regs);
        }
        // A brand may use all 48 bytes and leave no terminator, hence the bounded length.
        brand->assign(bytes, strnlen(bytes, sizeof bytes));
        return true;
#else
        return false;
#endif
    }

    float MeasureClockMHz() override {
#if defined(__x86_64__) || defined(__i386__)
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const uint64_t ticksStart = __rdtsc();
        Clock::time_point now = start;
        while (now - start < std::chrono::seconds(1)) now = Clock::now();
        const uint64_t ticks = __rdtsc() - ticksStart;
        // The loop may overshoot its second, so the ticks are divided by the time that really
        // passed: 3.6e9 ticks in 1.2 s give 3000 MHz.
        const double seconds = std::chrono::duration<double>(now - start).count();
        return seconds > 0.0 ? static_cast<float>(static_cast<double>(ticks) / seconds * 1e-6)
                             : 0.0f;
#else
        return 0.0f;
#endif
    }

    uint32_t AdapterCount() override {
        D3D9::Direct3D* d3d = Afx::Device::GetInstance().GetD3D();
        // No Direct3D object counts as no adapters, and CGPUInfo::Probe then does not ask for a
        // description.
        return d3d != nullptr ? d3d->GetAdapterCount() : 0;
    }

    std::string AdapterDescription() override {
        D3D9::Direct3D* d3d = Afx::Device::GetInstance().GetD3D();
        D3D9::AdapterIdentifier id;
        if (d3d == nullptr || d3d->GetAdapterIdentifier(0, 0, &id) != D3D9::kOk) return {};
        return std::string(id.description, strnlen(id.description, sizeof id.description));
    }

    uint64_t AvailableTextureMemory() override {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        return device != nullptr ? device->GetAvailableTextureMem() : 0;
    }
};

MachineSource g_machine;
// Not owned. Null selects g_machine, so a source exists before anyone has set one.
ISystemInfoSource* g_source = nullptr;

}  // namespace

void SetSystemInfoSource(ISystemInfoSource* source) {
    g_source = source;
}

ISystemInfoSource& GetSystemInfoSource() {
    return g_source != nullptr ? *g_source : g_machine;
}

std::string ParseCpuInfoField(std::string_view text, std::string_view key) {
    std::string found;
    ForEachLine(text, [&](std::string_view line) {
        std::string_view value;
        if (!SplitCpuInfoLine(line, key, &value)) return true;
        // The first line with the key decides. If its value is refused the search still stops, so
        // a later line with the same key is not taken instead.
        if (!HasControl(value)) found.assign(value);
        return false;
    });
    return found;
}

int32_t ParseCpuCores(std::string_view cpuinfo) {
    uint64_t cores = 0;
    // The upper bound of 1048576 keeps the cast to int32_t in range, since ParseSmallNumber lets
    // through numbers of up to twelve digits.
    if (ParseSmallNumber(ParseCpuInfoField(cpuinfo, "cpu cores"), &cores) && cores > 0 &&
        cores <= 1u << 20)
        return static_cast<int32_t>(cores);
    int32_t processors = 0;
    ForEachLine(cpuinfo, [&](std::string_view line) {
        std::string_view value;
        uint64_t index = 0;
        // The index is parsed only to check that the line is a real processor entry; "processor :
        // x" is not counted.
        if (SplitCpuInfoLine(line, "processor", &value) && ParseSmallNumber(value, &index))
            ++processors;
        return true;
    });
    return processors;
}

float ParseCpuMHz(std::string_view cpuinfo) {
    const std::string value = ParseCpuInfoField(cpuinfo, "cpu MHz");
    if (value.empty() || value.size() > 32) return 0.0f;
    char* end = nullptr;
    const double mhz = std::strtod(value.c_str(), &end);
    // strtod accepts "nan", "inf" and a number with trailing text, so the end pointer and the
    // value are both checked. "12abc" stops at the 'a' and gives 0.
    if (end == value.c_str() || *end != '\0' || !std::isfinite(mhz) || mhz <= 0.0 || mhz > 1e7)
        return 0.0f;
    return static_cast<float>(mhz);
}

std::string ParseCpuModelName(std::string_view cpuinfo) {
    std::string name = ParseCpuInfoField(cpuinfo, "model name");
    if (name.size() > kCpuBrandBytes) name.resize(kCpuBrandBytes);
    return name;
}

uint64_t ParseMemTotalMiB(std::string_view meminfo) {
    uint64_t mib = 0;
    ForEachLine(meminfo, [&](std::string_view line) {
        std::string_view value;
        if (!SplitCpuInfoLine(line, "MemTotal", &value)) return true;
        const size_t space = value.find(' ');
        uint64_t kib = 0;
        // The number ends at the first space and the unit must be exactly "kB". A value of
        // "16318712 kB" becomes 16318712 / 1024 = 15936, rounded down.
        if (space != std::string_view::npos && Trim(value.substr(space)) == "kB" &&
            ParseSmallNumber(value.substr(0, space), &kib))
            mib = kib / 1024;
        return false;
    });
    return mib;
}

std::string ParseOsPrettyName(std::string_view osRelease) {
    std::string found;
    ForEachLine(osRelease, [&](std::string_view line) {
        constexpr std::string_view kKey = "PRETTY_NAME=";
        // The key must start the line, with no trimming first, so an indented line or
        // "XPRETTY_NAME=" does not match.
        if (line.substr(0, kKey.size()) != kKey) return true;
        std::string_view value = line.substr(kKey.size());
        if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            // A lone quote is both front and back of its value, so the length is tested too;
            // otherwise the size minus 2 below would wrap around.
            if (value.size() < 2 || value.back() != value.front()) return false;
            value = value.substr(1, value.size() - 2);
        }
        // Escapes are not decoded. A value that still holds a quote, backslash, backtick or dollar
        // sign after unquoting is refused whole.
        if (HasControl(value) || value.find_first_of("\"'\\`$") != std::string_view::npos ||
            value.size() > 128)
            return false;
        found.assign(Trim(value));
        return false;
    });
    return found;
}

const char* MachineWordSuffix(std::string_view machine) {
    if (machine == "x86_64" || machine == "aarch64") return ", 64-bit";
    if (machine == "i686" || machine == "armv7l") return ", 32-bit";
    return "";
}

std::string FormatOsText(std::string_view prettyName, std::string_view system,
                         std::string_view release, std::string_view machine) {
    std::string text;
    if (!prettyName.empty()) {
        text.assign(prettyName);
        text += ' ';
    }
    text.append(system);
    text += ' ';
    text.append(release);
    text += MachineWordSuffix(machine);
    return text;
}

uint64_t ReadTotalMemoryMiB() {
    std::string text;
    if (!GetSystemInfoSource().ReadText("/proc/meminfo", &text)) return 0;
    return ParseMemTotalMiB(text);
}

void CCPUInfo::Probe() {
    ISystemInfoSource& source = GetSystemInfoSource();
    std::string cpuinfo;
    const bool haveCpuInfo = source.ReadText("/proc/cpuinfo", &cpuinfo);
    // The text's model name is used only when the source reports no brand; an empty brand reported
    // with true is kept.
    if (!source.CpuBrand(&brand_)) brand_ = haveCpuInfo ? ParseCpuModelName(cpuinfo) : "";
    if (brand_.size() > kCpuBrandBytes) brand_.resize(kCpuBrandBytes);
    cores_ = haveCpuInfo ? ParseCpuCores(cpuinfo) : 0;
    clockMHz_ = source.MeasureClockMHz();
    // Written as a negated comparison so that NaN takes the fallback along with zero and negative
    // rates.
    if (!(clockMHz_ > 0.0f) || !std::isfinite(clockMHz_))
        clockMHz_ = haveCpuInfo ? ParseCpuMHz(cpuinfo) : 0.0f;
    char text[96];
    std::snprintf(text, sizeof text, "%s %.2f GHz", brand_.c_str(),
                  static_cast<double>(clockMHz_ * 0.001f));
    // Copied here because the next snprintf reuses the buffer for the core line.
    summary_ = text;
    std::snprintf(text, sizeof text, "Cores: %d\n", cores_);
    detail_ = summary_ + "\n" + text;
}

void CCPUInfo::ProbeCores() {
    std::string cpuinfo;
    // Only cores_ changes; summary and detail keep what the last Probe wrote.
    cores_ = GetSystemInfoSource().ReadText("/proc/cpuinfo", &cpuinfo) ? ParseCpuCores(cpuinfo) : 0;
}

void CGPUInfo::Probe() {
    ISystemInfoSource& source = GetSystemInfoSource();
    adapter_.clear();
    if (source.AdapterCount() >= 1) {
        std::string description = source.AdapterDescription();
        // Cut before the line feed is added, so the adapter text is at most 512 bytes.
        if (description.size() > 511) description.resize(511);
        adapter_ = description + "\n";
    }
    detail_ = adapter_;
    textureMemory_ = source.AvailableTextureMemory();
    char text[64];
    std::snprintf(text, sizeof text, "AvailableVideoMemory: %d MB\n",
                  static_cast<int>(textureMemory_ / 1048576u));
    detail_ += text;
}

bool COSInfo::Probe() {
    ISystemInfoSource& source = GetSystemInfoSource();
    // Cleared before the first possible failure, so a failed repeat does not leave the earlier
    // description behind.
    description_.clear();
    std::string system, release, machine;
    if (!source.Uname(&system, &release, &machine)) return false;
    std::string osRelease;
    std::string pretty;
    // The release file is optional: if it cannot be read, pretty stays empty and the text starts
    // with the system name.
    if (source.ReadText("/etc/os-release", &osRelease)) pretty = ParseOsPrettyName(osRelease);
    description_ = FormatOsText(pretty, system, release, machine);
    return true;
}

}  // namespace Prelk
