// Frame pacing of the graphics device at 60 frames a second: 600 presented frames, each after a
// simulated update of 2 ms. Reports how evenly the frames follow each other (standard deviation
// and largest deviation of the frame intervals from 1/60 s) and the CPU time the presenting
// thread spent per frame, waiting included.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/afx_device.h"
#include "platform/timer.h"
#include "shim/d3d9/d3d9_device.h"

namespace {

using namespace Prelk;
using Afx::GetPerformanceCounter;
using Afx::GetPerformanceFrequency;

constexpr int kFrames = 600;
constexpr double kUpdateSeconds = 0.002;

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void SimulatedUpdate() {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kUpdateSeconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

void BM_PacedFrames60(benchmark::State& state) {
    D3D9::ResetTestMachine();
    Afx::Device device;
    device.Init(Afx::DeviceDesc{});
    Afx::DisplaySettings s;
    s.fullScreen = 0;
    s.width = 1280;
    s.height = 720;
    s.targetFrameRate = 60.0f;
    device.SetDisplaySettings(s);
    device.CreateDevice();
    device.GetD3DDevice()->Log().SetEnabled(false);
    const double secondsPerTick = 1.0 / static_cast<double>(GetPerformanceFrequency());
    const double target = 1.0 / 60.0;

    for (auto _ : state) {
        std::vector<int64_t> stamps;
        stamps.reserve(kFrames + 1);
        device.Present(0.0f);  // the first frame has nothing to be paced against
        stamps.push_back(GetPerformanceCounter());
        const double cpuStart = ThreadCpuSeconds();
        for (int i = 0; i < kFrames; ++i) {
            SimulatedUpdate();
            device.Present(0.0f);
            stamps.push_back(GetPerformanceCounter());
        }
        const double cpu = ThreadCpuSeconds() - cpuStart;
        double sum = 0.0;
        double sumSquares = 0.0;
        double worst = 0.0;
        for (size_t i = 1; i < stamps.size(); ++i) {
            const double interval = static_cast<double>(stamps[i] - stamps[i - 1]) * secondsPerTick;
            sum += interval;
            sumSquares += interval * interval;
            worst = std::max(worst, std::fabs(interval - target));
        }
        const double mean = sum / kFrames;
        const double deviation = std::sqrt(std::max(0.0, sumSquares / kFrames - mean * mean));
        state.counters["mean_ms"] = mean * 1e3;
        state.counters["stddev_ms"] = deviation * 1e3;
        state.counters["max_dev_ms"] = worst * 1e3;
        state.counters["cpu_per_frame_ms"] = cpu / kFrames * 1e3;
        state.counters["cpu_share"] = cpu / (sum > 0.0 ? sum : 1.0);
    }
}
BENCHMARK(BM_PacedFrames60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
