#include "scenes/offline/game_title.h"

#include <gtest/gtest.h>

#include "scenes/offline/boot/game_logos_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrival;
using Testing::Arrivals;
using Testing::Injected;

class LoadGate final : public IDemoBattle {
public:
    bool Setup(Game::Request*) override { return true; }
    bool Load() override { return settled; }
    bool IsLoadFailed() override { return false; }
    void Start() override {}
    void Update() override {}
    void Render() override {}
    void Stop() override {}
    void Teardown() override {}
    bool IsLoadSettled() override { return settled; }
    bool settled = false;
};

class GameTitleTest : public Testing::AttractSceneTest {
protected:
    void SetUp() override {
        AttractSceneTest::SetUp();
        GameDemo::SetBattle(&battle_);
        Register("Title", &Event::CreateScene<GameTitleWin32>);
        RegisterMarkers({"DemoBattle", "MainMenu"});
    }
    void TearDown() override {
        AttractSceneTest::TearDown();
        GameDemo::SetBattle(nullptr);
    }
    bool IsCurrent(const char* name) {
        Event::EventBase* current = controller_->GetCurrentEvent();
        return current != nullptr && std::string(current->GetName()) == name;
    }
    LoadGate battle_;
};

TEST_F(GameTitleTest, LeavesForThePreparedDemoAfterItsWaitsOnceTheBattleHasLoaded) {
    StartScene("Title");
    // The demo is created as soon as the title starts, so its battle loads behind the title.
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"DemoBattle", 0, 0}}));
    const int waits = kTitlePromptFrames + kTitleAttractFrames;
    for (int i = 0; i < waits + 50; ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("Title")) << "left before the battle had loaded";
    battle_.settled = true;
    for (int i = 0; i < 3 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("DemoBattle"));
    EXPECT_EQ(Arrivals().size(), 1u);  // no second change request
}

TEST_F(GameTitleTest, ALoadedBattleStillWaitsForThePromptAndTheAttractCountdown) {
    battle_.settled = true;
    StartScene("Title");
    int left = -1;
    for (int i = 1; i <= 1000 && left < 0; ++i) {
        controller_->Update();
        if (!IsCurrent("Title")) left = i;
    }
    EXPECT_GE(left, kTitlePromptFrames + kTitleAttractFrames - 1);
    EXPECT_LE(left, kTitlePromptFrames + kTitleAttractFrames + 2);
    EXPECT_TRUE(IsCurrent("DemoBattle"));
}

TEST_F(GameTitleTest, AStartPressDropsThePreparedDemo) {
    battle_.settled = true;
    StartScene("Title");
    for (int i = 0; i < kTitlePromptFrames; ++i) controller_->Update();
    Injected().held = 0x1000;
    // The sign-in sequence runs first, a step a frame: nobody is signed in here, so the game
    // goes on without save data.
    for (int i = 0; i < 30 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("MainMenu"));
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"DemoBattle", 0, 0}, {"MainMenu", 0, 0}}));
}

TEST_F(GameTitleTest, APressDuringThePromptWaitIsNotSeen) {
    StartScene("Title");
    auto* title = static_cast<GameTitleWin32*>(controller_->GetCurrentEvent());
    ASSERT_NE(title, nullptr);
    // Start held from the first frame: nothing happens until the prompt counter has run out.
    Injected().held = 0x1000;
    int frames = 1;  // the frame the scene started on
    for (; frames <= 2 * kTitlePromptFrames && !title->IsWaitingForStart(); ++frames) {
        controller_->Update();
        EXPECT_EQ(title->GetSignInStep(), 0) << "the press was seen on frame " << frames;
    }
    EXPECT_GE(frames, kTitlePromptFrames);
    EXPECT_LE(frames, kTitlePromptFrames + 1);
    controller_->Update();
    EXPECT_GE(title->GetSignInStep(), 1) << "seen on the first frame of the press-start wait";
}

}  // namespace
}  // namespace Prelk::GameEvents
