// One frame (update and render) of an event controller with all 16 slots in use and 64 tasks.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"

namespace {

using namespace Prelk;

// Every scene but the first never gets ready, so each frame reports for 15 waiting slots.
class BenchScene final : public Event::EventBase {
public:
    explicit BenchScene(const Event::EventCreateParam* param) : EventBase(param) {}
    // Returns 1 only for a user word of zero; the later scenes are requested with 1 and up, which
    // keeps them waiting.
    int IsReadyToInit() override { return GetUserWord1() == 0 ? 1 : 0; }
    void Start() override {}
};

Event::EventBase* CreateBenchScene(const char*, int, Event::EventCreateParam* param) {
    return new BenchScene(param);
}

class CountingListener final : public Event::IEventListener {
public:
    // Adds up the codes, not the calls: codes 2 and 3 would raise the count by 5.
    int OnNotify(int32_t code, const char*, const char*, intptr_t, intptr_t) override {
        count += code;
        return 0;
    }
    int64_t count = 0;
};

// One body is shared by all 64 tasks, so runs is their combined total.
struct TaskBody {
    int64_t runs = 0;
    void Run(Eva::EmTaskHandle*) { ++runs; }
};

void BM_EventControllerFrame(benchmark::State& state) {
    const Event::EventControllerParam param{nullptr, "root"};
    Event::EventController* controller = Event::EventController::Create(nullptr, -1, &param);
    CountingListener listener;
    controller->AddListener(&listener);
    controller->RegisterCreator("Scene", &CreateBenchScene);
    controller->ChangeEvent("Scene", 0, 0, 0);
    controller->ActivateNext();
    // These updates run before the other scenes are requested and before any task exists, so they
    // add nothing to body.runs.
    controller->Update();
    controller->Update();
    for (int i = 1; i < Event::kEventSlotCount; ++i) controller->ChangeEvent("Scene", i, 0, 0);

    TaskBody body;
    Eva::EmTaskHandle handles[64];
    for (int i = 0; i < 64; ++i) {
        // 37 and 64 have no common factor, so the 64 priorities are all different but added out of
        // order: i = 0, 1, 2 give 0x01000000, 0x01002500, 0x01000A00.
        const uint32_t priority = 0x01000000u + static_cast<uint32_t>((i * 37) % 64) * 0x100u;
        // Every fourth task goes to the render side: 16 render tasks against 48 update tasks.
        if (i % 4 == 3)
            controller->AddRenderTask(&handles[i], priority, 1, 1, "RENDER");
        else
            controller->AddUpdateTask(&handles[i], priority, 1, 1, "UPDATE");
        handles[i].SetFunctor(new Eva::EmTaskFunctor<TaskBody>(&body, &TaskBody::Run));
    }

    for (auto _ : state) {
        controller->Update();
        controller->Render();
    }
    benchmark::DoNotOptimize(body.runs);
    benchmark::DoNotOptimize(listener.count);
    state.counters["slots in use"] = [&] {
        int used = 0;
        for (int i = 0; i < Event::kEventSlotCount; ++i) used += controller->GetSlot(i)->inUse;
        return used;
    }();
    // Comes to 64 when each task runs once per frame, as runs only grows inside the timed loop.
    state.counters["tasks run per frame"] =
        static_cast<double>(body.runs) / static_cast<double>(state.iterations());
    // Released while the listener, the handles and the body, all locals of this function, are
    // still alive.
    controller->Release();
}
BENCHMARK(BM_EventControllerFrame);

}  // namespace

BENCHMARK_MAIN();
