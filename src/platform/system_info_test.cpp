// Tests of the machine's facts: the bounded parsers of the /proc and os-release texts, the probes
// through a scripted source, and the probes on this machine.
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

// Checks the parsers on literal texts and the probes on scripted facts, then runs the probes once
// on the real machine. ScriptedSource answers from plain members that a test edits between probes,
// and the SystemInfoTest fixture installs it for the length of one test. The SystemInfoParse tests
// need no source, because they hand their text straight to the parsers. The last test goes through
// the machine's own source and a started recorder device, so it checks relations and lower bounds
// where the values differ between machines.
class ScriptedSource final : public ISystemInfoSource {
public:
    bool ReadText(const char* path, std::string* out) override {
        // A path missing from the map plays a file that cannot be read, so clearing the map takes
        // away /proc and /etc/os-release at once.
        auto it = files.find(path);
        if (it == files.end()) return false;
        *out = it->second.substr(0, kSystemTextLimit);
        return true;
    }
    bool Uname(std::string* s, std::string* r, std::string* m) override {
        if (!unameWorks) return false;
        *s = system;
        *r = release;
        *m = machine;
        return true;
    }
    bool CpuBrand(std::string* out) override {
        *out = brand;
        // The brand is written even when the answer is false. The fallback test therefore shows
        // that Probe goes by the returned flag and not by the string.
        return hasBrand;
    }
    float MeasureClockMHz() override { return clock; }
    uint32_t AdapterCount() override { return adapters; }
    std::string AdapterDescription() override { return adapter; }
    uint64_t AvailableTextureMemory() override { return textureMemory; }

    std::map<std::string, std::string> files;
    bool unameWorks = true;
    std::string system = "Linux", release = "6.1.0-test", machine = "x86_64";
    bool hasBrand = true;
    std::string brand = "Test Processor 9000";
    float clock = 3500.0f;
    uint32_t adapters = 1;
    std::string adapter = "Vendor Renderer";
    uint64_t textureMemory = 0;
};

class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override { SetSystemInfoSource(&source); }
    // The source is a member of the fixture, so the global pointer has to be dropped before the
    // fixture is destroyed.
    void TearDown() override { SetSystemInfoSource(nullptr); }
    ScriptedSource source;
};

TEST(SystemInfoParse, CpuCoresTakeTheCoreLineThenTheProcessorLinesThenNothing) {
    struct Case {
        const char* text;
        int32_t cores;
    };
    // In the first case the core line wins with 8 although two processor lines surround it. In the
    // fourth, zero cores is refused and the two processor lines count.
    const Case cases[] = {
        {"processor\t: 0\ncpu cores\t: 8\nprocessor\t: 1\n", 8},
        {"processor\t: 0\nprocessor\t: 1\nprocessor\t: 2\n", 3},
        // A core line that is not a positive number falls back to the processor count.
        {"processor\t: 0\ncpu cores\t: many\n", 1},
        {"processor\t: 0\ncpu cores\t: 0\nprocessor\t: 1\n", 2},
        {"processor\t: x\n", 0},
        {"", 0},
        {"model name\t: Something\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCpuCores(c.text), c.cores) << c.text;
}

TEST(SystemInfoParse, OnlyTheFirstFourKiBAreRead) {
    // The first line has 14 characters and the filler 4088, together 4102, so the 4096 byte limit
    // falls inside the filler. Reading further would give 16 instead of 1.
    std::string text(kSystemTextLimit - 8, '#');
    text = "processor\t: 0\n" + text + "\nprocessor\t: 1\ncpu cores\t: 16\n";
    EXPECT_EQ(ParseCpuCores(text), 1);
    // The blanks fill the limit exactly, which puts the whole MemTotal line beyond it.
    std::string mem(kSystemTextLimit, ' ');
    EXPECT_EQ(ParseMemTotalMiB(mem + "\nMemTotal: 2048 kB\n"), 0u);
}

TEST(SystemInfoParse, OddLinesLeaveTheirFactEmpty) {
    struct Case {
        const char* text;
        uint64_t mib;
    };
    // The refusals have different causes: a unit other than kB, a minus sign, more than twelve
    // digits, and a value with no space before a unit. The second case shows that other keys are
    // skipped until MemTotal comes.
    const Case mem[] = {
        {"MemTotal:       16318712 kB\nMemFree: 1 kB\n", 15936},
        {"MemFree: 1 kB\nMemTotal: 2048 kB\n", 2},
        {"MemTotal: 2048 MB\n", 0},
        {"MemTotal: -5 kB\n", 0},
        {"MemTotal: 99999999999999999999 kB\n", 0},
        {"MemTotal:\n", 0},
    };
    for (const Case& c : mem) EXPECT_EQ(ParseMemTotalMiB(c.text), c.mib) << c.text;

    EXPECT_FLOAT_EQ(ParseCpuMHz("cpu MHz\t\t: 2893.204\n"), 2893.204f);
    // strtod reads "nan" as a valid number, so this case depends on the finite check, while the
    // next one depends on the check for trailing text.
    EXPECT_EQ(ParseCpuMHz("cpu MHz\t\t: nan\n"), 0.0f);
    EXPECT_EQ(ParseCpuMHz("cpu MHz\t\t: 12abc\n"), 0.0f);
    EXPECT_EQ(ParseCpuMHz("cpu MHz\t\t: -3\n"), 0.0f);
    EXPECT_EQ(ParseCpuInfoField("model name\t: bad\x01name\n", "model name"), "");
    // The brand from the text is kept within the 48 bytes of the processor's own.
    const std::string longName(100, 'x');
    EXPECT_EQ(ParseCpuModelName("model name\t: " + longName + "\n").size(), kCpuBrandBytes);
}

TEST(SystemInfoParse, OsReleaseNamesTheDistributionWithoutItsQuotes) {
    struct Case {
        const char* text;
        const char* pretty;
    };
    // The bare value checks that a carriage return is removed without quotes. The escaped quotes
    // check that such a value is dropped whole and not returned with its backslashes.
    const Case cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single Quoted'\n", "Single Quoted"},
        {"PRETTY_NAME=Bare\r\n", "Bare"},
        {"PRETTY_NAME=\"unterminated\n", ""},
        {"PRETTY_NAME=\"with \\\" escape\"\n", ""},
        {"PRETTY_NAME=\"ctl\x07\"\n", ""},
        {"XPRETTY_NAME=\"no\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseOsPrettyName(c.text), c.pretty) << c.text;
}

TEST(SystemInfoParse, TheWordSizeFollowsTheMachine) {
    struct Case {
        const char* machine;
        const char* suffix;
    };
    const Case cases[] = {{"x86_64", ", 64-bit"}, {"aarch64", ", 64-bit"},
                          {"i686", ", 32-bit"},   {"armv7l", ", 32-bit"},
                          {"riscv64", ""},        {"", ""}};
    // A machine name outside the four known ones gets no suffix, so no word size is claimed for
    // it.
    for (const Case& c : cases) EXPECT_STREQ(MachineWordSuffix(c.machine), c.suffix) << c.machine;
    EXPECT_EQ(FormatOsText("Debian 12", "Linux", "6.1.0", "x86_64"), "Debian 12 Linux 6.1.0, 64-bit");
    EXPECT_EQ(FormatOsText("", "Linux", "5.4", "armv7l"), "Linux 5.4, 32-bit");
}

TEST_F(SystemInfoTest, TheOsTextIsEmptyAndTheProbeFalseWhenTheKernelDoesNotTell) {
    source.files["/etc/os-release"] = "PRETTY_NAME=\"Test OS 1\"\n";
    COSInfo os;
    ASSERT_TRUE(os.Probe());
    EXPECT_EQ(os.GetDescription(), "Test OS 1 Linux 6.1.0-test, 64-bit");
    source.files.clear();
    ASSERT_TRUE(os.Probe());
    EXPECT_EQ(os.GetDescription(), "Linux 6.1.0-test, 64-bit");
    source.unameWorks = false;
    // The same object has held a description since the earlier probes, so the empty text below
    // proves that a failed probe clears it.
    EXPECT_FALSE(os.Probe());
    EXPECT_EQ(os.GetDescription(), "");
}

TEST_F(SystemInfoTest, TheProcessorFallsBackToTheCpuInfoText) {
    source.files["/proc/cpuinfo"] =
        "processor\t: 0\nmodel name\t: Text Brand\ncpu MHz\t\t: 1200.000\nprocessor\t: 1\n";
    CCPUInfo cpu;
    cpu.Probe();
    // Brand and clock come from the source although the text offers both. The core count has no
    // such source and is taken from the two processor lines.
    EXPECT_EQ(cpu.GetSummary(), "Test Processor 9000 3.50 GHz");
    EXPECT_EQ(cpu.GetCoreCount(), 2);
    source.hasBrand = false;
    source.clock = 0.0f;
    // With no brand and a clock of 0, both facts now come from the text: 1200.000 MHz is shown as
    // 1.20 GHz.
    cpu.Probe();
    EXPECT_EQ(cpu.GetSummary(), "Text Brand 1.20 GHz");
    // Nothing to read at all: the summary starts with a space, no cores, no clock.
    source.files.clear();
    cpu.Probe();
    EXPECT_EQ(cpu.GetSummary(), " 0.00 GHz");
    EXPECT_EQ(cpu.GetCoreCount(), 0);
}

TEST_F(SystemInfoTest, TheAdapterTextAndItsMemoryLine) {
    // The 17 extra bytes show that the division rounds down to 512.
    source.textureMemory = 512ull * 1048576u + 17;
    CGPUInfo gpu;
    gpu.Probe();
    EXPECT_EQ(gpu.GetAdapterText(), "Vendor Renderer\n");
    EXPECT_EQ(gpu.GetDetail(), "Vendor Renderer\nAvailableVideoMemory: 512 MB\n");
    source.adapters = 0;
    source.textureMemory = 0;
    gpu.Probe();
    EXPECT_EQ(gpu.GetAdapterText(), "");
    // Without adapters the memory line is still written and stands alone in the detail text.
    EXPECT_EQ(gpu.GetDetail(), "AvailableVideoMemory: 0 MB\n");
}

TEST_F(SystemInfoTest, MemoryIsReadFromMemInfo) {
    // 8388608 kB / 1024 = 8192 MiB.
    source.files["/proc/meminfo"] = "MemTotal:        8388608 kB\n";
    EXPECT_EQ(ReadTotalMemoryMiB(), 8192u);
    source.files.clear();
    EXPECT_EQ(ReadTotalMemoryMiB(), 0u);
}

// This machine, through the real source: the kernel release is in the OS text, the processor
// has at least one core and a brand on x86-64, and the recorder device names itself.
TEST(SystemInfoMachine, ProbesDescribeThisMachine) {
    SetSystemInfoSource(nullptr);
    COSInfo os;
    ASSERT_TRUE(os.Probe());
    std::string system, release, machine;
    // Asks the kernel a second time so that the description can be compared with this machine's
    // own release string.
    ASSERT_TRUE(GetSystemInfoSource().Uname(&system, &release, &machine));
    EXPECT_NE(os.GetDescription().find(release), std::string::npos) << os.GetDescription();
    CCPUInfo cpu;
    // Takes about a second on x86, because the real source measures the clock.
    cpu.Probe();
    EXPECT_GE(cpu.GetCoreCount(), 1);
    EXPECT_GT(cpu.GetClockMHz(), 0.0f);
#if defined(__x86_64__)
    EXPECT_FALSE(cpu.GetBrand().empty());
#endif
    EXPECT_LE(cpu.GetBrand().size(), kCpuBrandBytes);
    EXPECT_GT(ReadTotalMemoryMiB(), 0u);

    Afx::Device& device = Afx::Device::GetInstance();
    // Has to come before the adapter probe, since the machine's source gets its Direct3D objects
    // from this device instance.
    ASSERT_EQ(Afx::Testing::StartStandInDevice(device, false), 0);
    CGPUInfo gpu;
    gpu.Probe();
    EXPECT_EQ(gpu.GetAdapterText(), "Recording device\n");
    EXPECT_EQ(gpu.GetAvailableTextureMemory(), 0u);
    // The device is a shared instance, so it is ended here and not left running for tests that
    // follow.
    device.Term();
    D3D9::ResetTestMachine();
}

}  // namespace
}  // namespace Prelk
