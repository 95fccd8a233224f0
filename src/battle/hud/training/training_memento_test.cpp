// The training display's snapshot sign on the sample training package: fades, the two-second
// hold in battle time, and new snapshots arriving in each state.
#include "battle/hud/training/training_memento.h"

#include <gtest/gtest.h>

#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/training/training_view.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Training {
namespace {

class TrainingMementoTest : public Testing::HudSpriteTest {
protected:
    void TearDown() override {
        list_.RemoveLayer(0, 3);
        Testing::HudSpriteTest::TearDown();
    }
    // Frames at a time step until the state changes (at most `limit`); the frames it took.
    int32_t RunUntilChange(Memento& sign, float step, int32_t limit) {
        const int32_t state = sign.GetState();
        for (int32_t f = 1; f <= limit; ++f) {
            sign.Step(step);
            list_.Update(kLayerMemento, kLayerShares);
            if (sign.GetState() != state) return f;
        }
        return -1;
    }
    // The one node the sign shows (0..3 as in the package), -1 for none, -2 for more.
    int32_t Shown(const Memento& sign) const {
        int32_t shown = -1;
        for (int32_t i = 0; i < 4; ++i)
            if (list_.Contains(sign.GetNode(i).get())) shown = shown == -1 ? i : -2;
        return shown;
    }
    Memento Make() { return Memento(packages_.factories[kPackageTraining], &list_, kLayerMemento); }
    DrawList list_;
};

TEST_F(TrainingMementoTest, FadesInHoldsTwoSecondsOfBattleTimeAndFadesOut) {
    Memento sign = Make();
    ASSERT_EQ(sign.Start(), 1u);
    EXPECT_EQ(Shown(sign), -1);
    sign.Step(1.0f);  // nothing before the first sign
    EXPECT_EQ(sign.GetState(), Memento::kIdle);

    sign.Show(Memento::kStored);
    EXPECT_EQ(sign.GetState(), Memento::kFadingIn);
    EXPECT_EQ(Shown(sign), 0);
    // The sign's own step and the list's: a 10-frame fade ends within 6 frames.
    EXPECT_LE(RunUntilChange(sign, 1.0f, 20), 6);
    EXPECT_EQ(sign.GetState(), Memento::kHolding);
    // More than two seconds at normal speed: about 120 frames (the float sum decides the last).
    const int32_t held = RunUntilChange(sign, 1.0f, 200);
    EXPECT_GE(held, 120);
    EXPECT_LE(held, 121);
    EXPECT_EQ(sign.GetState(), Memento::kFadingOut);
    EXPECT_EQ(Shown(sign), 1);
    EXPECT_GT(RunUntilChange(sign, 1.0f, 20), 0);
    EXPECT_EQ(sign.GetState(), Memento::kIdle);
    EXPECT_EQ(Shown(sign), -1);
}

TEST_F(TrainingMementoTest, NewSnapshotsInEachState) {
    Memento sign = Make();
    ASSERT_EQ(sign.Start(), 1u);
    sign.Show(Memento::kStored);
    RunUntilChange(sign, 1.0f, 20);
    ASSERT_EQ(sign.GetState(), Memento::kHolding);

    // Storing again within the hold keeps the sign and starts its hold again.
    RunUntilChange(sign, 1.0f, 100);
    ASSERT_GT(sign.GetElapsed(), 1.5f);
    sign.Show(Memento::kStored);
    EXPECT_EQ(sign.GetState(), Memento::kHolding);
    EXPECT_EQ(sign.GetElapsed(), 0.0f);
    EXPECT_EQ(Shown(sign), 0);

    // Restoring while it holds replaces it at once by the restored sign's fade-in.
    sign.Show(Memento::kRestored);
    EXPECT_EQ(sign.GetState(), Memento::kFadingIn);
    EXPECT_EQ(Shown(sign), 2);

    // A store while the sign fades out starts the stored sign's fade-in at once.
    RunUntilChange(sign, 1.0f, 20);
    RunUntilChange(sign, 1.0f, 200);
    ASSERT_EQ(sign.GetState(), Memento::kFadingOut);
    EXPECT_EQ(Shown(sign), 3);
    sign.Show(Memento::kStored);
    EXPECT_EQ(sign.GetState(), Memento::kFadingIn);
    EXPECT_EQ(Shown(sign), 0);

    // While battle time stands still the sign never fades out.
    RunUntilChange(sign, 1.0f, 20);
    ASSERT_EQ(sign.GetState(), Memento::kHolding);
    EXPECT_EQ(RunUntilChange(sign, 0.0f, 1000), -1);
    EXPECT_EQ(sign.GetElapsed(), 0.0f);
    // Half speed takes twice as long.
    const int32_t slow = RunUntilChange(sign, 0.5f, 400);
    EXPECT_GE(slow, 240);
    EXPECT_LE(slow, 241);
}

TEST_F(TrainingMementoTest, MissingSignsAndOtherModes) {
    Memento sign = Make();
    // Another mode before any sign was chosen has nothing to attach.
    sign.Show(7);
    EXPECT_EQ(sign.GetState(), Memento::kIdle);
    EXPECT_EQ(sign.GetFadeIn(), nullptr);
    // After a sign, another mode restarts the signs chosen last.
    sign.Show(Memento::kRestored);
    RunUntilChange(sign, 1.0f, 20);
    sign.Show(7);
    EXPECT_EQ(sign.GetState(), Memento::kFadingIn);
    EXPECT_EQ(Shown(sign), 2);
    // A package without the signs: Start answers 0, yet Show and Update run without them.
    Memento bare(packages_.factories[kPackageCockpit], &list_, kLayerMemento);
    EXPECT_EQ(bare.Start(), 0u);
    bare.Show(Memento::kStored);
    EXPECT_EQ(RunUntilChange(bare, 1.0f, 5), 1);
    EXPECT_EQ(bare.GetState(), Memento::kHolding);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Training
