// A scene controller with the attract loop's flow rows (without fades), the logo, title and demo
// scenes, marker scenes for the rows' other ends, and injected buttons, invitation and 60 Hz
// frame time for the scene tests of the attract loop.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "scene/event_base.h"
#include "scene/event_controller.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/game_logos.h"

namespace Prelk::GameEvents::Testing {

// A scene reached by a flow row: it records its name and creation words and stays.
struct Arrival {
    std::string name;
    intptr_t word1;
    intptr_t word2;
    bool operator==(const Arrival&) const = default;
};

inline void PrintTo(const Arrival& a, std::ostream* out) {
    *out << a.name << " (" << a.word1 << ", " << a.word2 << ")";
}

inline std::vector<Arrival>& Arrivals() {
    static std::vector<Arrival> arrivals;
    return arrivals;
}

class MarkerScene final : public Event::EventBase {
public:
    explicit MarkerScene(const Event::EventCreateParam* param) : EventBase(param) {
        Arrivals().push_back({GetName(), GetUserWord1(), GetUserWord2()});
    }
    void Start() override {}
};

struct AttractState {
    uint32_t held = 0;        // buttons reported as newly pressed every frame
    bool invitation = false;  // a lobby invitation is pending
};

inline AttractState& Injected() {
    static AttractState state;
    return state;
}

inline constexpr const char* kAttractTestFlow =
    "LogoTarsil, 0, LogoVideo\n"
    "LogoTarsil, 1, Title\n"
    "LogoVideo, 0, LogoSound\n"
    "LogoVideo, 1, Title\n"
    "LogoSound, 0, LogoMiddleware\n"
    "LogoSound, 1, Title\n"
    "LogoMiddleware, 0, LogoInterface\n"
    "LogoMiddleware, 1, Title\n"
    "LogoInterface, 0, Opening\n"
    "LogoInterface, 1, Title\n"
    "Title, 0, MainMenu\n"
    "Title, 1, DemoBattle\n"
    "DemoBattle, 0, LogoTarsil\n"
    "DemoBattle, 1, Title\n";

class AttractSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Arrivals().clear();
        Injected() = {};
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kAttractTestFlow);
        SetAttractInputs({[](uint32_t mask) { return (Injected().held & mask) != 0 ? 1 : 0; },
                          [] { return Injected().invitation; }, [] { return 1.0f / 60.0f; },
                          nullptr});
    }
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        SetAttractInputs({});
    }

    void Register(const char* name, Event::EventCreator creator) {
        controller_->RegisterCreator(name, creator);
    }
    void RegisterMarkers(std::initializer_list<const char*> names) {
        for (const char* name : names) Register(name, &Event::CreateScene<MarkerScene>);
    }

    // Starts the scene and runs updates until it runs; the update that starts it has also run
    // its update task's first step.
    void StartScene(const char* name, intptr_t word1 = 0, intptr_t word2 = 0) {
        ASSERT_EQ(controller_->ChangeEvent(name, word1, word2, 0), 1) << name;
        controller_->ActivateNext();
        for (int i = 0; i < 10 && !IsRunning(name); ++i) controller_->Update();
        ASSERT_TRUE(IsRunning(name)) << name;
    }
    bool IsRunning(const char* name) {
        Event::EventBase* current = controller_->GetCurrentEvent();
        return current != nullptr && std::strcmp(current->GetName(), name) == 0 &&
               controller_->GetCurrentState() == Event::kEventRunning;
    }
    // Updates until a marker scene arrives, at most `limit`; the number of updates taken, or -1.
    int UpdatesUntilArrival(int limit) {
        const size_t before = Arrivals().size();
        for (int i = 1; i <= limit; ++i) {
            controller_->Update();
            if (Arrivals().size() > before) return i;
        }
        return -1;
    }

    Event::EventController* controller_ = nullptr;
};

}  // namespace Prelk::GameEvents::Testing
