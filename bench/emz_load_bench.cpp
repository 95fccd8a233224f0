// Loading a large #EMZ file through the engine file object (file reads, portions, CRC, its own
// fresh data block) against plain zlib inflation of the same deflate bytes, already in memory,
// into a buffer kept across iterations. Prints the throughput ratio (file object / zlib), and the
// ratio of a load into a kept buffer, which leaves out the first touch of fresh memory.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/em_emz.h"
#include "engine/em_emz_writer.h"
#include "engine/em_file.h"
#include "engine/em_signature.h"

namespace {

using namespace Prelk::Eva;

constexpr std::size_t kDataSize = 48u << 20;
constexpr char kFileName[] = "bench.emz";

// Text-like data that deflate shrinks to roughly a third.
std::string MakeData() {
    std::string out(kDataSize, '\0');
    std::uint32_t x = 12345;
    static const char* words[] = {"fighter ", "stage ", "action ", "frame ", "hit ", "guard ",
                                  "0x1F ",    "12 ",    "-3 ",     "combo ", "throw ", "\n"};
    std::size_t at = 0;
    while (at < out.size()) {
        x = x * 1664525u + 1013904223u;
        const char* w = words[(x >> 16) % 12];
        for (; *w != '\0' && at < out.size(); ++w) out[at++] = *w;
        if ((x & 0xF) == 0 && at < out.size()) out[at++] = static_cast<char>('A' + (x >> 8) % 26);
    }
    return out;
}

struct Fixture {
    std::filesystem::path folder;
    std::vector<std::uint8_t> packed;
    Fixture() {
        char name[] = "/tmp/emz-bench-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        folder = name;
        if (chdir(name) != 0) std::abort();
        const std::string data = MakeData();
        packed = EmPackEmz(data.data(), data.size());
        std::ofstream(kFileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        EmAssetSignList::SetForTesting({});
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& GetFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_EmFileLoadEmz(benchmark::State& state) {
    GetFixture();
    EmFile* file = EmFile::Create(nullptr, -1);
    for (auto _ : state) {
        if (!file->Load(kFileName, kEmFileDetectCompression, nullptr, 0)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file->GetData());
        file->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
    file->Release();
}
BENCHMARK(BM_EmFileLoadEmz)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same load into a block the caller keeps, as zlib gets below: the loader's own cost only.
void BM_EmFileLoadEmzIntoBuffer(benchmark::State& state) {
    GetFixture();
    std::vector<std::uint8_t> out(kDataSize);
    EmFile* file = EmFile::Create(nullptr, -1);
    for (auto _ : state) {
        if (!file->Load(kFileName, kEmFileDetectCompression, out.data(), static_cast<std::uint32_t>(out.size())))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file->GetData());
        file->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
    file->Release();
}
BENCHMARK(BM_EmFileLoadEmzIntoBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<std::uint8_t>& packed = GetFixture().packed;
    std::vector<std::uint8_t> out(kDataSize);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(packed.data() + kEmzHeaderSize);
        z.avail_in = static_cast<uInt>(packed.size() - kEmzHeaderSize);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Console output plus the ratio of the two throughputs at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double file = rates_["BM_EmFileLoadEmz/min_time:2.000"];
        const double buffer = rates_["BM_EmFileLoadEmzIntoBuffer/min_time:2.000"];
        const double zlib = rates_["BM_ZlibInflate/min_time:2.000"];
        if (file > 0 && buffer > 0 && zlib > 0)
            std::printf("#EMZ load %.1f MiB/s (into a kept buffer %.1f MiB/s), zlib inflate %.1f MiB/s; "
                        "ratio %.3f (kept buffer %.3f)\n",
                        file / (1 << 20), buffer / (1 << 20), zlib / (1 << 20), file / zlib, buffer / zlib);
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
