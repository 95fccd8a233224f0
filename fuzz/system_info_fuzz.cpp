// libFuzzer target for the machine's facts and the callbacks of the benchmark and the manual.
// The input's first byte picks what the rest is: 0 a /proc/cpuinfo text, 1 a /proc/meminfo
// text, 2 an /etc/os-release text (each read through the probes' replaceable source, as the
// running machine's files would be), else a program of movie callbacks with arguments of any
// type (numbers including NaN and the infinities, strings, booleans, none) to the benchmark's
// "onEndAction" and the manual's "EIDecide", "EIExit", "EIFadeOut", "EIStateChanged" and
// "EIExit" of its pages. Facts stay within their bounds and free of control characters; the
// end-action code is 0, 3 or 4; the manual's view state is the last whole number it was given;
// every callback answers as it should.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "platform/system_info.h"
#include "scene/event_controller.h"
#include "scenes/menu/game_manual.h"
#include "scenes/offline/game_benchmark.h"
#include "ui/gfx_manager.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// Stands in for the running machine: one text file at a time comes from the fuzzer through Set,
// and all other facts are constants, so a failing input gives the same result on any host.
class FuzzSource final : public ISystemInfoSource {
public:
    bool ReadText(const char* path, std::string* out) override {
        // Only the path last given to Set exists. A read of any other path fails and leaves the
        // output string untouched, as with a missing file.
        if (std::strcmp(path, path_) != 0) return false;
        *out = text_.substr(0, kSystemTextLimit);
        return true;
    }
    bool Uname(std::string* s, std::string* r, std::string* m) override {
        *s = "Linux";
        *r = "6.1.0";
        *m = "x86_64";
        return true;
    }
    // With no brand here and a zero clock below, the text is the only thing that varies between
    // CPU probes.
    bool CpuBrand(std::string*) override { return false; }
    float MeasureClockMHz() override { return 0.0f; }
    uint32_t AdapterCount() override { return 1; }
    std::string AdapterDescription() override { return "fuzz"; }
    uint64_t AvailableTextureMemory() override { return 0; }

    void Set(const char* path, std::string text) {
        path_ = path;
        text_ = std::move(text);
    }

private:
    // Holds the caller's pointer, not a copy, so Set needs a string that outlives the probe; the
    // callers here pass literals.
    const char* path_ = "";
    std::string text_;
};

FuzzSource g_source;

// Tabs and newlines count as control characters too. The cast matters where char is signed: a
// UTF-8 byte such as 0xC3 would be negative there and compare below 0x20.
bool Clean(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// Runs the parsers on the text directly, then the same text through the source and
// CCPUInfo::Probe, so both the parsing and the probe's use of it are held to the bounds.
void FuzzCpuInfo(const std::string& text) {
    Check(ParseCpuCores(text) >= 0);
    const float mhz = ParseCpuMHz(text);
    Check(std::isfinite(mhz) && mhz >= 0.0f);
    const std::string model = ParseCpuModelName(text);
    Check(model.size() <= kCpuBrandBytes && Clean(model));
    g_source.Set("/proc/cpuinfo", text);
    CCPUInfo cpu;
    cpu.Probe();
    Check(cpu.GetBrand().size() <= kCpuBrandBytes);
    Check(cpu.GetCoreCount() >= 0);
    Check(std::isfinite(cpu.GetClockMHz()) && cpu.GetClockMHz() >= 0.0f);
}

void FuzzMemInfo(const std::string& text) {
    const uint64_t mib = ParseMemTotalMiB(text);
    Check(mib < (uint64_t{1} << 40));
    g_source.Set("/proc/meminfo", text);
    Check(ReadTotalMemoryMiB() == mib);
}

void FuzzOsRelease(const std::string& text) {
    const std::string pretty = ParseOsPrettyName(text);
    Check(pretty.size() <= 128 && Clean(pretty));
    g_source.Set("/etc/os-release", text);
    COSInfo os;
    Check(os.Probe());
    Check(Clean(os.GetDescription()));
}

// kind modulo 6 picks the type and value picks within it: kind 6, value 23 is a number, entry 7 of
// the table, 1.9. The data passed in starts at the current operation, so free strings reuse the
// program's own bytes.
GFx::Value Argument(uint8_t kind, uint8_t value, const uint8_t* data, size_t size) {
    static const double kNumbers[] = {0,    1,   2,   3,    4,  -1, 0.5, 1.9, -0.5, 1e300,
                                      -1e300, 1e7, -1e7, 2e9, 255, 256};
    switch (kind % 6) {
        case 0: return GFx::Value::Number(kNumbers[value % (sizeof kNumbers / sizeof kNumbers[0])]);
        case 1: return GFx::Value::Number(std::numeric_limits<double>::quiet_NaN());
        case 2: return GFx::Value::Number(value & 1 ? INFINITY : -INFINITY);
        case 3: {
            static const char* kNames[] = {"back_in", "back_out", "", "back", "BACK_IN"};
            // Values 0 to 4 take a listed name, near misses of the two accepted ones included.
            // Above that the string has value % 16 bytes, cut to what is left: 21 gives up to
            // five, 16 an empty string.
            if (value < 5) return GFx::Value(kNames[value]);
            return GFx::Value(std::string(reinterpret_cast<const char*>(data),
                                          std::min<size_t>(size, value % 16)));
        }
        case 4: return GFx::Value::Boolean(value & 1);
        default: return GFx::Value();
    }
}

// Runs three-byte operations on fresh scenes and keeps a small model beside them, the expected
// view state and end code, compared after each call that may change them.
void FuzzCallbacks(const uint8_t* data, size_t size) {
    Event::EventCreateParam benchParam{nullptr, 0, 0, 0, "Benchmark"};
    GameEvents::GameBenchmark bench(&benchParam);
    Event::EventCreateParam manualParam{nullptr, 0, 0, 0, "Manual"};
    GameEvents::GameManual manual(&manualParam);
    manual.Initialize();
    GameEvents::GameManualUI* pages = manual.GetPages();
    GameEvents::GameManualMenu* menu = manual.GetMenu();
    Check(pages != nullptr && menu != nullptr);
    int32_t expectedView = pages->GetViewState();
    int32_t expectedEnd = 0;
    // One or two bytes left over at the end are ignored.
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const uint8_t op = data[i];
        GFx::ValueArray args;
        const uint8_t count = op >> 4;
        // Bits 4 and 5 of the operation give zero to three arguments: 0x2D is 45, so 45 % 6 = 3
        // calls OnDecide with two. Kind and value step up per argument and wrap from 255 to 0.
        for (uint8_t a = 0; a < (count & 3); ++a)
            args.push_back(Argument(data[i + 1] + a, data[i + 2] + a, data + i, size - i));
        switch (op % 6) {
            case 0: {
                const GFx::Value answer = bench.OnEndAction(args);
                Check(answer.GetType() == GFx::Value::kString && answer.GetString() == "end_action");
                // Only the first argument counts, and any other value keeps the code from earlier
                // operations.
                if (!args.empty() && args[0].GetType() == GFx::Value::kString) {
                    if (args[0].GetString() == "back_in") expectedEnd = 4;
                    if (args[0].GetString() == "back_out") expectedEnd = 3;
                }
                Check(bench.GetEndAction() == expectedEnd);
                break;
            }
            case 1: {
                const GFx::Value answer = pages->OnStateChanged(args);
                Check(answer.GetNumber() == 1.0);
                // The range test must come before the cast, since converting NaN or a number too
                // big for int32_t is undefined. 1.9 becomes 1 and -0.5 becomes 0, while 1e7 leaves
                // the state as it was.
                if (!args.empty() && args[0].GetType() == GFx::Value::kNumber &&
                    std::isfinite(args[0].GetNumber()) && std::fabs(args[0].GetNumber()) <= 1e6)
                    expectedView = static_cast<int32_t>(args[0].GetNumber());
                Check(pages->GetViewState() == expectedView);
                break;
            }
            case 2: Check(pages->OnExit(args).GetNumber() == 1.0); break;
            case 3: Check(menu->OnDecide(args).GetNumber() == 1.0); break;
            case 4: Check(menu->OnFadeOut(args).GetNumber() == 1.0); break;
            default:
                Check(menu->OnExit(args).GetNumber() == 1.0);
                Check(manual.GetExitRequest() == 1);
                break;
        }
        // Once raised, the request may still stand from an earlier operation, so both values pass
        // here; only OnExit of the menu demands 1.
        Check(manual.GetExitRequest() == 0 || manual.GetExitRequest() == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process, before the first probe, so no input reads the host's real files.
    static const bool ready = [] {
        SetSystemInfoSource(&g_source);
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        return true;
    }();
    (void)ready;
    // Without this, size - 1 below would wrap round to a huge length.
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0]) {
        case 0: FuzzCpuInfo(text); break;
        case 1: FuzzMemInfo(text); break;
        case 2: FuzzOsRelease(text); break;
        // Selectors 3 to 255 all land here, so most random first bytes run callback programs.
        default: FuzzCallbacks(data + 1, size - 1); break;
    }
    return 0;
}
