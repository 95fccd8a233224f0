// One battle frame (update and render) of two sample fighters fighting on looping inputs through
// the real battle system on the sample stage (props, reactions, stage effects, its script and
// sound) with every effect (VFX signals, the fighters' projectiles), the stand-in graphics
// device with its call log off, with the frame's jobs on the main thread (0 workers) or on two
// workers. Each run also reports the shares of the stage's, the visual effects' and the effect
// actors' tasks in the battle lists' walk time (stage_share, vfx_share, effect_share), taken over
// frames of their own after the measured ones (timing each task costs time). The CPU time is
// the whole process's, so the workers' share counts too. Each run also reports the heap
// allocations per measured frame (every thread, through the engine's allocation hook), and the
// run ends with the ratio of the two-worker frame to the main-thread frame. Needs the sample
// data beside the build (the game's build makes it); without it the benchmark reports an error.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "engine/em_file_loader.h"
#include "engine/em_heap.h"
#include "engine/em_task.h"
#include "input/pad_types.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_services.h"
#include "shim/d3d9/d3d9_device.h"

namespace {

using namespace Prelk;
using namespace Prelk::Game;
using namespace Prelk::Game::Battle;

struct InputStep {
    int32_t frames;
    uint32_t hold;
};

// Walks, crouches, jumps, presses attack buttons and throws fireballs (down, down-forward,
// forward with a punch), each side its own loop.
constexpr InputStep kInputs[2][10] = {
    {{12, Pad::Right},
     {3, Pad::X},
     {6, 0},
     {8, Pad::Down},
     {3, Pad::Down | Pad::A},
     {4, Pad::Down | Pad::Right},
     {3, Pad::Right | Pad::X},
     {4, Pad::Up | Pad::Right},
     {20, 0},
     {10, Pad::Left}},
    {{9, Pad::Left},
     {14, Pad::Down | Pad::Right},
     {3, Pad::Y},
     {7, 0},
     {2, Pad::Down},
     {4, Pad::Down | Pad::Left},
     {3, Pad::Left | Pad::X},
     {3, Pad::B},
     {16, Pad::Right},
     {4, Pad::X | Pad::Y}},
};

// The measured frames' run times of the battle lists' tasks, summed by owner.
struct TaskShares {
    double total = 0.0;
    double stage = 0.0;
    double vfx = 0.0;
    double effect = 0.0;

    static void Time(bool on) {
        for (int32_t i = 0; i < 2; ++i)
            if (Eva::EmTaskList* list = System::GetInstance()->GetTaskList(i)) list->SetTimed(on);
    }
    void Add() {
        Eva::EmTaskManager& manager = Eva::EmTaskManager::GetInstance();
        for (int32_t i = 0; i < 2; ++i) {
            Eva::EmTaskList* list = System::GetInstance()->GetTaskList(i);
            if (list == nullptr) continue;
            Eva::EmTaskListStats stats{};
            list->GetStats(&stats);
            total += stats.lastUpdateTime;
            for (int32_t n = 0; n < list->GetTaskCount(); ++n) {
                Eva::EmTaskInfo info{};
                manager.GetTaskInfo(list->GetIdentifier(), n, &info);
                if (info.taskName == nullptr) continue;
                const std::string_view name = info.taskName;  // no allocation in the measured loop
                const double t = info.lastRunTime;
                if (name == "STAGE MAIN") stage += t;
                if (name == "VFX MAIN" || name == "COLOR FADE MAIN") vfx += t;
                if (name == "EFC PRECOLI" || name == "EFC EXEC") effect += t;
            }
        }
    }
};

// Frames timed task by task for the shares, after the measured frames.
constexpr int32_t kShareFrames = 600;

std::atomic<int64_t> allocations{0};

void CountAllocation(std::size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}

uint32_t InputWord(int32_t side, int64_t frame) {
    int64_t length = 0;
    for (const InputStep& step : kInputs[side]) length += step.frames;
    int64_t t = frame % length;
    for (const InputStep& step : kInputs[side]) {
        if (t < step.frames) return step.hold;
        t -= step.frames;
    }
    return 0;
}

// The stand-in device and the render view's command arena, as the game's render path has them.
class DeviceScope {
public:
    DeviceScope() {
        ok_ = Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false, 1280,
                                               720) == 0 &&
              arena_.Init(1 << 16, 256) == 0;
        State()->AttachArena(&arena_);
        State()->GetWriter()->Begin(0);
    }
    ~DeviceScope() {
        State()->GetWriter()->End();
        State()->AttachArena(nullptr);
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
    }
    // Each frame starts a fresh command list.
    void NextFrame() {
        State()->GetWriter()->End();
        State()->GetWriter()->Begin(0);
    }
    bool Ok() const { return ok_; }

private:
    static Eva::EmRenderState* State() {
        return Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    }
    Afx::CommandArena arena_;
    bool ok_ = false;
};

// A loaded and started versus battle of sample fighters 0 and 1, both steered by the pads.
class BenchBattle {
public:
    explicit BenchBattle(Puppets::ScriptedPadSystem* pads) : pads_(pads) {}
    ~BenchBattle() { End(); }

    bool Begin() {
        System* system = System::GetInstance();
        request_ = Request::Create(nullptr, -1);
        if (request_ == nullptr) return false;
        request_->SetBattleKind(kBattleKindVersus);
        for (int32_t side = 0; side < 2; ++side) {
            request_->SetFighter(side, side);
            request_->SetCostume(side, 0);
            request_->SetColor(side, side);
            request_->SetControlKind(side, kControlLocal);
            request_->SetPadIndex(side, side);
            request_->SetSpecialFlag(side, 0);
        }
        request_->SetStage(3);
        request_->SetBgmId(3);
        request_->SetRoundCount(3);
        request_->SetRandomSeed(77);
        request_->RequestAll();
        if (system->Setup(request_) == nullptr) return false;
        bool loaded = false;
        for (int i = 0; i < 2000 && !loaded && !system->IsLoadFailed(); ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            loaded = system->Load();
            Eva::EmFileLoader* files = Eva::EmFileLoader::GetInstance();
            const uint64_t passes = files->GetPassCount();
            files->Wake();
            files->WaitForPasses(passes + 1);
        }
        if (!loaded) return false;
        system->Start();
        started_ = true;
        // Past the round's opening, into the fight.
        for (int i = 0; i < 2000 && !system->IsFighting(); ++i) Frame();
        return system->IsFighting();
    }
    void End() {
        System* system = System::GetInstance();
        if (started_) {
            system->Stop();
            system->Teardown();
            started_ = false;
            // The render view keeps the last override sets a draw left on it, which die with
            // the battle: the next battle's first draws must not find them.
            Eva::EmRenderSystem::GetInstance()->GetRenderView()->overrideMaterialSet = nullptr;
            Eva::EmRenderSystem::GetInstance()->GetRenderView()->overrideTextureList = nullptr;
        }
        if (request_ != nullptr) request_->Destroy();
        request_ = nullptr;
    }
    void Frame() {
        for (int32_t side = 0; side < 2; ++side) pads_->hold[side] = InputWord(side, frame_);
        ++frame_;
        System* system = System::GetInstance();
        system->Update();
        system->Render();
    }
    bool IsFinished() const { return System::GetInstance()->IsFinished(); }

private:
    Puppets::ScriptedPadSystem* pads_;
    Request* request_ = nullptr;
    bool started_ = false;
    int64_t frame_ = 0;
};

void BM_BattleFrame(benchmark::State& state) {
    Game::Battle::Testing::SampleDataSession session;
    if (session.GetPath().empty() || !session.IsReady()) {
        state.SkipWithError("the sample data is not built beside the benchmark");
        return;
    }
    DeviceScope device;
    if (!device.Ok()) {
        state.SkipWithError("the stand-in device did not start");
        return;
    }
    LoaderTraverser::UseGameLoaders();
    RenderPass::ResetForTesting();
    Training::Manager::GetInstance()->Reset();
    System* system = System::GetInstance();
    if (system->Initialize() != 0) {
        state.SkipWithError("the battle system did not initialise");
        return;
    }
    Puppets::ScriptedPadSystem pads;
    system->SetPadSystem(&pads);
    system->SetFrameStep(kFixedOne);
    System::SetJobWorkerCount(static_cast<int32_t>(state.range(0)));
    {
        BenchBattle battle(&pads);
        bool running = battle.Begin();
        // The round's first fighting frame may still set things up: it is not measured.
        if (running) battle.Frame();
        allocations = 0;
        int64_t measured = 0;
        Eva::SetAllocationHook(&CountAllocation);
        for (auto _ : state) {
            if (!running) {
                state.SkipWithError("the battle did not load or reach its fight");
                break;
            }
            battle.Frame();
            device.NextFrame();
            ++measured;
            if (battle.IsFinished()) {
                // A decided match starts over outside the measured time and count.
                state.PauseTiming();
                Eva::SetAllocationHook(nullptr);
                battle.End();
                running = battle.Begin();
                if (running) battle.Frame();
                Eva::SetAllocationHook(&CountAllocation);
                state.ResumeTiming();
            }
        }
        Eva::SetAllocationHook(nullptr);
        state.counters["allocs_per_frame"] =
            measured > 0 ? static_cast<double>(allocations.load()) / static_cast<double>(measured)
                         : 0.0;
        // The shares come from frames of their own after the measured ones: timing every task
        // and reading the task table would cost the measured frame several per cent.
        TaskShares shares;
        TaskShares::Time(true);
        for (int32_t i = 0; i < kShareFrames && running && !battle.IsFinished(); ++i) {
            battle.Frame();
            device.NextFrame();
            shares.Add();
        }
        TaskShares::Time(false);
        if (shares.total > 0.0) {
            state.counters["stage_share"] = shares.stage / shares.total;
            state.counters["vfx_share"] = shares.vfx / shares.total;
            state.counters["effect_share"] = shares.effect / shares.total;
        }
    }
    system->Shutdown();
    system->SetPadSystem(nullptr);
    System::SetJobWorkerCount(-1);
    LoaderTraverser::SetLoaders({});
}
BENCHMARK(BM_BattleFrame)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The console report, then the two-worker frame over the main-thread frame.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            times_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
    void PrintRatio() const {
        const auto alone = times_.find("BM_BattleFrame/workers:0/process_time");
        const auto together = times_.find("BM_BattleFrame/workers:2/process_time");
        if (alone == times_.end() || together == times_.end() || alone->second.first <= 0.0)
            return;
        std::printf("2 workers / 0 workers: wall %.2f, CPU %.2f\n",
                    together->second.first / alone->second.first,
                    together->second.second / alone->second.second);
    }

private:
    std::map<std::string, std::pair<double, double>> times_;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
