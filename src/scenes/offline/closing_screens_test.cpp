// The closing picture and the game-over screen on a scene controller, their cues timed by
// injected sound calls: the frames each waits, the cues in turn, a cue that cannot play, the
// cues stopped on leaving, and presses that change nothing.
#include "scenes/offline/closing_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/event_controller.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/movie_scenes.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

struct Cue {
    int32_t cue;
    int32_t frame;  // the frame it started
};

struct SoundScript {
    int32_t frame = 0;
    int32_t lengths[3] = {0, 240, 120};  // frames each cue plays; 0 for none
    bool refuse = false;                 // every cue comes back as -1
    std::vector<Cue> played;
    std::vector<int32_t> stopped;
    uint32_t held = 0;
};

SoundScript& Sounds() {
    static SoundScript script;
    return script;
}

constexpr const char* kFlow =
    "TFP, 0, Gameover\n"
    "Gameover, 0, Terminal\n";

class ClosingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Arrivals().clear();
        Sounds() = {};
        SetClosingSoundHooks(
            {[](int32_t, int32_t cue, int32_t category) {
                 EXPECT_EQ(category, kClosingSoundCategory);
                 if (Sounds().refuse) return -1;
                 Sounds().played.push_back({cue, Sounds().frame});
                 return static_cast<int32_t>(Sounds().played.size() - 1);
             },
             [](int32_t handle) {
                 const Cue& c = Sounds().played.at(static_cast<size_t>(handle));
                 return Sounds().frame < c.frame + Sounds().lengths[c.cue];
             },
             [](int32_t handle, int32_t mode) {
                 EXPECT_EQ(mode, 1);
                 Sounds().stopped.push_back(handle);
             }});
        // Presses reach nothing here: both screens read no input.
        SetMovieSceneInputs({[](int) { return Sounds().held; }, nullptr, nullptr});
        MakeController(true);
    }
    // With `realGameover` false the game-over screen is a marker, which arrives in the update
    // of the exit.
    void MakeController(bool realGameover) {
        Event::EventControllerParam param{nullptr, "Arcade"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kFlow);
        controller_->RegisterCreator("TFP", &Event::CreateScene<TFP>);
        controller_->RegisterCreator("Gameover", realGameover
                                                     ? &Event::CreateScene<GameoverEvent>
                                                     : &Event::CreateScene<MarkerScene>);
        controller_->RegisterCreator("Terminal", &Event::CreateScene<MarkerScene>);
    }
    void ReleaseController() {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
    }
    void TearDown() override {
        ReleaseController();
        SetClosingSoundHooks({});
        SetMovieSceneInputs({});
    }
    void Frame() {
        ++Sounds().frame;
        controller_->Update();
    }
    // Starts the scene; the frame of the update that started it.
    int32_t StartScene(const char* name) {
        EXPECT_EQ(controller_->ChangeEvent(name, 0, 0, 0), 1);
        controller_->ActivateNext();
        for (int i = 0; i < 20; ++i) {
            Frame();
            Event::EventBase* current = controller_->GetCurrentEvent();
            if (current != nullptr && std::string(current->GetName()) == name &&
                controller_->GetCurrentState() == Event::kEventRunning)
                return Sounds().frame;
        }
        ADD_FAILURE() << name << " did not start";
        return -1;
    }
    // The frame a scene of that name became current, -1 when none did within `limit`.
    int32_t FrameWhenCurrent(const char* name, int limit) {
        for (int i = 0; i < limit; ++i) {
            Event::EventBase* current = controller_->GetCurrentEvent();
            if (current != nullptr && std::string(current->GetName()) == name) return Sounds().frame;
            if (std::string(name) == "Terminal" && !Arrivals().empty()) return Sounds().frame;
            Frame();
        }
        return -1;
    }

    Event::EventController* controller_ = nullptr;
};

// The screen's update list runs once in the frame that starts it: that frame is the first
// update after Start.
TEST_F(ClosingScreenTest, TheGameOverScreenAsksToLeaveOnThe123rdUpdate) {
    for (uint32_t held : {0u, 0x1000u | 0x40u | 0x80u}) {
        SCOPED_TRACE(held == 0 ? "nothing held" : "buttons held");
        Sounds().held = held;
        Arrivals().clear();
        const int32_t started = StartScene("Gameover");
        ASSERT_GT(started, 0);
        const int32_t left = FrameWhenCurrent("Terminal", 400);
        ASSERT_GT(left, 0);
        EXPECT_EQ(left - started + 1, 123);
        ASSERT_TRUE(controller_->GetCurrentEvent() != nullptr);
        controller_->StopAll();
        for (int i = 0; i < 20 && controller_->IsEmpty() == 0; ++i) controller_->Update();
    }
}

TEST_F(ClosingScreenTest, TheClosingPictureWaits120FramesPlaysCueOneThenCueTwoThen180Frames) {
    struct Case {
        const char* name;
        int32_t cue1;
        int32_t cue2;
        bool refuse;
        uint32_t held;
    };
    const Case cases[] = {
        {"two cues", 240, 120, false, 0},
        {"short cues", 1, 1, false, 0},
        {"presses change nothing", 240, 120, false, 0x1000 | 0x40 | 0x80 | 0x10000},
        // A cue that cannot play has handle -1, which is not playing: the sequence goes on.
        {"cues that cannot play", 240, 120, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseController();
        MakeController(false);
        Sounds() = {};
        Sounds().lengths[1] = c.cue1;
        Sounds().lengths[2] = c.cue2;
        Sounds().refuse = c.refuse;
        Sounds().held = c.held;
        Arrivals().clear();
        const int32_t started = StartScene("TFP");
        ASSERT_GT(started, 0);
        int32_t left = -1;
        for (int i = 0; i < 2000 && Arrivals().empty(); ++i) Frame();
        ASSERT_FALSE(Arrivals().empty());
        EXPECT_EQ(Arrivals().back().name, "Gameover");
        // The frame of the exit: without fades the next scene is made in the same update.
        left = Sounds().frame;
        // "PLAY SE" runs its first step in the frame the scene starts.
        const int32_t first = started;
        if (c.refuse) {
            EXPECT_TRUE(Sounds().played.empty());
            EXPECT_EQ(left - first + 1, 120 + 1 + 180);
            EXPECT_EQ(Sounds().stopped, std::vector<int32_t>{});
        } else {
            ASSERT_EQ(Sounds().played.size(), 2u);
            EXPECT_EQ(Sounds().played[0].cue, 1);
            EXPECT_EQ(Sounds().played[0].frame - first + 1, 120);
            EXPECT_EQ(Sounds().played[1].cue, 2);
            // Cue 2 on the first frame cue 1 no longer plays.
            EXPECT_EQ(Sounds().played[1].frame, Sounds().played[0].frame + c.cue1);
            // Then 180 frames once cue 2 is over, counting the first frame it no longer plays.
            EXPECT_EQ(left, Sounds().played[1].frame + c.cue2 + 179);
            // Both were over when it left: stopping them is harmless.
        }
    }
}

TEST_F(ClosingScreenTest, LeavingTheClosingPictureStopsTheCuesStillSounding) {
    Sounds().lengths[1] = 1000;
    ASSERT_GT(StartScene("TFP"), 0);
    for (int i = 0; i < 150; ++i) Frame();
    ASSERT_EQ(Sounds().played.size(), 1u);
    EXPECT_TRUE(Sounds().stopped.empty());
    controller_->StopAll();
    for (int i = 0; i < 20 && controller_->IsEmpty() == 0; ++i) controller_->Update();
    EXPECT_EQ(Sounds().stopped, std::vector<int32_t>{0});
}

}  // namespace
}  // namespace Prelk::GameEvents
