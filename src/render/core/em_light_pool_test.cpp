// The light-node pool and the animation player's frames.
#include "render/core/em_light_pool.h"

#include <gtest/gtest.h>

#include "render/assets/em_animation.h"

namespace Prelk::Eva {
namespace {

TEST(EmLightPool, NodesAreTakenAndGivenBackOnlyOnce) {
    EmLightPool* pool = EmLightPool::Create(2);
    ASSERT_NE(pool, nullptr);
    EmLightNode* a = pool->Acquire();
    EmLightNode* b = pool->Acquire();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool->Acquire(), nullptr);
    a->range = 3.0f;
    pool->Release(a);
    pool->Release(a);  // twice: ignored
    EmLightNode stranger;
    pool->Release(&stranger);
    EXPECT_EQ(pool->GetUsedCount(), 1);
    EmLightNode* again = pool->Acquire();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->range, 10.0f);  // handed out with the defaults
    EmLightPool::Destroy(pool);
    EXPECT_EQ(EmLightPool::Create(0), nullptr);
}

TEST(EmAnimation, FramesClampToTheLastKeyAndIndicesAreChecked) {
    EmAnimationData data;
    EmAnimationClip clip;
    clip.name = "glow";
    for (int k = 0; k < 3; ++k)
        clip.lightKeys.push_back(EmLightKey{{static_cast<float>(k), 0.0f, 0.0f, 1.0f}, {}});
    data.clips.push_back(clip);
    EmAnimation* player = EmAnimation::Create();
    EXPECT_EQ(player->GetAnimationCount(), -1);
    EXPECT_FALSE(player->SetData(&(const EmAnimationData&)EmAnimationData{}));
    ASSERT_TRUE(player->SetData(&data));
    EXPECT_EQ(player->GetAnimationCount(), 1);
    EXPECT_FALSE(player->SelectAnimation(1));
    EXPECT_EQ(data.FindAnimation("glow"), 0);
    EXPECT_EQ(data.FindAnimation("GLOW"), -1);
    ASSERT_TRUE(player->SelectAnimation(0));
    EXPECT_EQ(player->GetFrameCount(), 3);
    player->SetFrame(0x18000);  // 1.5: the key of frame 1
    EmLightNode node;
    player->ApplyToLightNode(&node);
    EXPECT_EQ(node.position.x, 1.0f);
    player->SetFrame(0x70000);
    EXPECT_EQ(player->GetFrame(), 0x20000);
    player->SetFrame(-5);
    EXPECT_EQ(player->GetFrame(), 0);
    EmAnimation::Destroy(player);
}

}  // namespace
}  // namespace Prelk::Eva
