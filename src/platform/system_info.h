// What the machine is: its processor, graphics adapter, operating system and memory, as the
// benchmark's result screen shows them and the opening movie reads the core count. The probes
// read the machine through a source that tests and the fuzz target replace; the parsers take
// the texts of /proc and /etc/os-release bounded and leave a fact empty when its line is odd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Prelk {

// The most of a system text file that is read.
inline constexpr size_t kSystemTextLimit = 4096;
// The processor brand of the extended identification leaves.
inline constexpr size_t kCpuBrandBytes = 48;

// Where the facts come from. The default reads the running machine.
class ISystemInfoSource {
public:
    virtual ~ISystemInfoSource() = default;
    // At most kSystemTextLimit bytes of the file; false when it cannot be read.
    virtual bool ReadText(const char* path, std::string* out) = 0;
    // The kernel's system name, release and machine; false when the kernel does not tell.
    virtual bool Uname(std::string* system, std::string* release, std::string* machine) = 0;
    // The processor's brand from its identification leaves; false where there are none.
    virtual bool CpuBrand(std::string* brand) = 0;
    // The time-stamp counter's rate in MHz over one second of the monotonic clock (blocks that
    // second); 0 where there is no such counter.
    virtual float MeasureClockMHz() = 0;
    // The graphics adapters the device stand-in reports, adapter 0's description and the free
    // texture memory in bytes (0 when the driver tells nothing).
    virtual uint32_t AdapterCount() = 0;
    virtual std::string AdapterDescription() = 0;
    virtual uint64_t AvailableTextureMemory() = 0;
};

// Null restores the machine's own source.
void SetSystemInfoSource(ISystemInfoSource* source);
ISystemInfoSource& GetSystemInfoSource();

// ---- parsers (bounded: only the first kSystemTextLimit bytes are looked at) ----

// The value of the first "key<tabs or spaces>: value" line of a /proc/cpuinfo text; empty when
// there is none or its value holds control characters.
std::string ParseCpuInfoField(std::string_view text, std::string_view key);
// "cpu cores" when it is a positive number, else the number of "processor" lines, else 0.
int32_t ParseCpuCores(std::string_view cpuinfo);
// "cpu MHz", 0 when missing or not a finite positive number.
float ParseCpuMHz(std::string_view cpuinfo);
// "model name", cut to kCpuBrandBytes.
std::string ParseCpuModelName(std::string_view cpuinfo);
// "MemTotal:  <n> kB" in MiB; 0 when missing or odd.
uint64_t ParseMemTotalMiB(std::string_view meminfo);
// PRETTY_NAME's value with its quotes taken off; empty when missing or odd.
std::string ParseOsPrettyName(std::string_view osRelease);
// ", 64-bit" for x86_64 and aarch64, ", 32-bit" for i686 and armv7l, else empty.
const char* MachineWordSuffix(std::string_view machine);
// "<pretty name> <system> <release><suffix>", the pretty name left out when empty.
std::string FormatOsText(std::string_view prettyName, std::string_view system,
                         std::string_view release, std::string_view machine);

// The machine's memory ("MemTotal" of /proc/meminfo) in MiB; 0 when unreadable.
uint64_t ReadTotalMemoryMiB();

class CCPUInfo {
public:
    virtual ~CCPUInfo() = default;
    // Brand, cores and clock; blocks about a second while the clock is measured.
    void Probe();
    // The cores alone, without the clock measure.
    void ProbeCores();

    const std::string& GetSummary() const { return summary_; }  // "%s %.2f GHz"
    const std::string& GetDetail() const { return detail_; }
    const std::string& GetBrand() const { return brand_; }
    int32_t GetCoreCount() const { return cores_; }
    float GetClockMHz() const { return clockMHz_; }

private:
    std::string detail_;
    std::string summary_;
    std::string brand_;
    int32_t cores_ = 0;
    float clockMHz_ = 0.0f;
};

class CGPUInfo {
public:
    virtual ~CGPUInfo() = default;
    void Probe();

    // Adapter 0's description and a line feed; empty without adapters.
    const std::string& GetAdapterText() const { return adapter_; }
    // The adapter text and "AvailableVideoMemory: %d MB\n".
    const std::string& GetDetail() const { return detail_; }
    uint64_t GetAvailableTextureMemory() const { return textureMemory_; }

private:
    std::string adapter_;
    std::string detail_;
    uint64_t textureMemory_ = 0;
};

class COSInfo {
public:
    virtual ~COSInfo() = default;
    // False, the text empty, when the kernel does not tell its name.
    bool Probe();

    const std::string& GetDescription() const { return description_; }

private:
    std::string description_;
};

}  // namespace Prelk
