/*
 * Drives a TransitionController by hand, one Update call per imagined frame, and compares its
 * returned states and getters with what recording transitions saw. Every test starts with a fresh
 * controller on which BLACK and WHITE are registered, so calls seen by the wrong recorder show up
 * as well. The recorders keep progress and draw values in separate lists, because Update and
 * Render reach a transition independently. Steps such as 0.25 and 0.5 are exact in binary, which
 * lets whole sequences be compared for equality.
 */
#include "scene/transition_controller.h"

#include <gtest/gtest.h>

#include "scene/scene_test_support.h"

namespace Prelk::Event {
namespace {

using Testing::RecordingTransition;

class TransitionControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        transitions_ = TransitionController::Create(nullptr, -1);
        ASSERT_EQ(transitions_->Register("BLACK", &black_), 1);
        ASSERT_EQ(transitions_->Register("WHITE", &white_), 1);
    }
    void TearDown() override { transitions_->Release(); }
    // Members of the fixture, so they outlive the controller, which TearDown releases while they
    // still exist.
    RecordingTransition black_, white_;
    TransitionController* transitions_ = nullptr;
};

TEST_F(TransitionControllerTest, StartsIdleAndCovered) {
    EXPECT_EQ(transitions_->GetSelected(), -1);
    EXPECT_EQ(transitions_->GetState(), kTransitionIdle);
    EXPECT_EQ(transitions_->GetValue(), 1.0f);
    EXPECT_EQ(transitions_->GetStep(), 1.0f / 60.0f);
    EXPECT_EQ(transitions_->Update(), kTransitionIdle);
    transitions_->Render();
    EXPECT_TRUE(black_.draws.empty());
}

TEST_F(TransitionControllerTest, FadeOutRisesToOneAndKeepsDrawingTheCoveredScreen) {
    transitions_->FadeOut("BLACK", -0.1f);  // the sign of the step is ignored
    EXPECT_EQ(black_.begins, 1);
    EXPECT_EQ(transitions_->GetValue(), 0.0f);
    // Nine steps of 0.1 stay below 1, so the fade is still running; the tenth reaches the end and
    // is clamped to exactly 1.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(transitions_->Update(), kTransitionFadingOut) << i;
    EXPECT_EQ(transitions_->Update(), kTransitionIdle);
    EXPECT_EQ(transitions_->GetValue(), 1.0f);
    EXPECT_EQ(transitions_->GetStep(), 0.0f);
    ASSERT_EQ(black_.progress.size(), 10u);
    // A sum of 0.1 steps is not exact in binary, hence the tolerant comparison; the clamped last
    // value needs none.
    EXPECT_FLOAT_EQ(black_.progress[0], 0.1f);
    EXPECT_FLOAT_EQ(black_.progress[4], 0.5f);
    EXPECT_EQ(black_.progress[9], 1.0f);
    transitions_->Render();
    EXPECT_EQ(black_.draws, std::vector<float>{1.0f});
    // A further update on the idle controller must not report progress again, so the list keeps
    // its ten values.
    EXPECT_EQ(transitions_->Update(), kTransitionIdle);
    EXPECT_EQ(black_.progress.size(), 10u);
}

TEST_F(TransitionControllerTest, FadeInFallsToZeroAndThenDrawsNothing) {
    transitions_->FadeIn("WHITE", 0.25f);
    EXPECT_EQ(white_.begins, 1);
    EXPECT_EQ(transitions_->GetStep(), -0.25f);
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        states.push_back(transitions_->Update());
        transitions_->Render();
    }
    EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(white_.progress, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
    // One draw fewer than progress values: the fourth update reports 0 and drops the selection
    // before Render is called.
    EXPECT_EQ(white_.draws, (std::vector<float>{0.75f, 0.5f, 0.25f}));
    EXPECT_EQ(transitions_->GetSelected(), -1);
}

TEST_F(TransitionControllerTest, UnknownNameStillRunsTheValueButDrawsNothing) {
    transitions_->FadeIn("GREEN", 0.5f);
    EXPECT_EQ(transitions_->GetSelected(), -1);
    EXPECT_EQ(transitions_->Update(), kTransitionFadingIn);
    EXPECT_EQ(transitions_->GetValue(), 0.5f);
    EXPECT_EQ(transitions_->Update(), kTransitionIdle);
    // A step of 1 completes in a single update, and a null name selects nothing just as an unknown
    // one does.
    transitions_->FadeOut(nullptr, 1.0f);
    EXPECT_EQ(transitions_->Update(), kTransitionIdle);
    transitions_->Render();
    EXPECT_TRUE(black_.draws.empty() && white_.draws.empty() && black_.progress.empty());
}

TEST_F(TransitionControllerTest, HoldFreezesTheValueUntilTheNextFade) {
    transitions_->Hold();
    EXPECT_EQ(transitions_->GetState(), kTransitionIdle);  // nothing to hold
    transitions_->FadeOut("BLACK", 0.25f);
    // One step brings the value to 0.25, which the two held updates below must leave alone.
    transitions_->Update();
    transitions_->Hold();
    EXPECT_EQ(transitions_->Update(), kTransitionHeld);
    EXPECT_EQ(transitions_->Update(), kTransitionHeld);
    EXPECT_EQ(transitions_->GetValue(), 0.25f);
    transitions_->FadeIn("WHITE", 0.5f);
    // The new fade starts again from 1, not from the held 0.25, so one step of 0.5 leaves it
    // halfway and still running.
    EXPECT_EQ(transitions_->Update(), kTransitionFadingIn);
}

TEST_F(TransitionControllerTest, RegistrationRulesAndClear) {
    // A local that dies before TearDown; the Clear below removes its entry while it is still
    // alive.
    RecordingTransition second;
    EXPECT_EQ(transitions_->Register(nullptr, &second), 0);
    EXPECT_EQ(transitions_->Register("NOP", nullptr), 0);
    EXPECT_EQ(transitions_->Register("BLACK", &second), 1);  // a second entry that is never found
    transitions_->FadeOut("BLACK", 0.5f);
    EXPECT_EQ(black_.begins, 1);
    EXPECT_EQ(second.begins, 0);
    transitions_->Clear();
    EXPECT_EQ(transitions_->GetSelected(), -1);
    EXPECT_EQ(transitions_->GetState(), kTransitionIdle);
    EXPECT_EQ(transitions_->GetValue(), 1.0f);
    // The names went with Clear, so BLACK is now unknown and selects nothing.
    transitions_->FadeOut("BLACK", 0.5f);
    EXPECT_EQ(transitions_->GetSelected(), -1);
}

}  // namespace
}  // namespace Prelk::Event
