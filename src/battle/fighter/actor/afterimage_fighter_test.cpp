// A fighter as its afterimages' source: its afterimage modes, time scale and position reach
// the afterimage through the fighter's own answers.
#include "battle/fighter/actor/afterimage_fighter.h"

#include <gtest/gtest.h>

#include "battle/fighter/actor/chara_actor.h"

namespace Prelk::Game::Battle::Chara {
namespace {

TEST(FighterAfterimageSourceTest, AnUnboundFighterFeedsItsAfterimage) {
    Actor fighter(1);
    FighterAfterimageSource source(&fighter);
    Afterimage afterimage(&source, 0);
    EXPECT_EQ(afterimage.GetPlayerIndex(), 1);
    EXPECT_EQ(afterimage.GetBoxOwnerTag(), 2u);
    EXPECT_EQ(afterimage.GetPoseRing().GetNodeCount(), 0);  // no model bound

    fighter.Fields().afterimageModeA = 1;
    fighter.Fields().modeFlagC = 1;
    fighter.Fields().timeScale = kFixedOne;
    const float position[4] = {2.5f, 0.0f, 0.0f, 1.0f};
    fighter.SetPosition(position);
    EXPECT_TRUE(source.IsAfterimageModeWithFlagC());
    afterimage.Step(0);
    EXPECT_FALSE(afterimage.CaptureAndCheck());  // no pose without a model
    EXPECT_EQ(afterimage.GetState().writeIndex, 1);
    EXPECT_EQ(afterimage.GetState().frames[0].position[0], 2.5f);

    // A frozen fighter takes no further samples.
    fighter.Fields().timeScale = 0;
    afterimage.Step(0);
    afterimage.Step(0);
    EXPECT_EQ(afterimage.GetState().writeIndex, 1);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
