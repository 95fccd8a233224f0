// The bone tweaks: the item hand under the swap, fighter 39's mirrored nodes, fighter 16's
// turning core and fighter 25's core visibility.
#include "battle/fighter/body/bone_tweaks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Prelk::Game::Battle::Chara {
namespace {

// Eight nodes: 1 to 3 the left option and the two after it, 4 to 6 the right ones, 7 the core.
struct Nodes {
    Nodes() {
        // Every element is non-zero and differs from the others, so a lost sign or a wrong row
        // shows up. Node 7, for instance, starts at 701.
        for (int n = 0; n < 8; ++n)
            for (int k = 0; k < 16; ++k) matrices[n][k] = static_cast<float>(n * 100 + k + 1);
        // The view points into this object's own arrays. A copied Nodes keeps a view of the
        // original's arrays, so a copy serves as a snapshot and not as something to tweak.
        view.matrices = matrices;
        view.visibility = visibility;
        view.count = 8;
        view.leftOption = 1;
        view.rightOption = 4;
        view.core = 7;
    }
    bool Same(int a, int b) const {
        return std::memcmp(matrices[a], matrices[b], sizeof matrices[0]) == 0;
    }
    float matrices[8][16];
    int32_t visibility[8] = {};
    BoneTweakNodes view;
};

TEST(BoneTweaksTest, TheSwapFollowsMirrorScriptAndFlag) {
    EXPECT_FALSE(ComputeBoneSwap(0, false, 0));
    EXPECT_TRUE(ComputeBoneSwap(1, false, 0));
    // Two toggles cancel here, and the third in the next check restores the swap.
    EXPECT_FALSE(ComputeBoneSwap(1, true, 0));
    EXPECT_TRUE(ComputeBoneSwap(1, true, 0x20));
    EXPECT_TRUE(ComputeBoneSwap(0, false, 0x20));
    // The bit next to the tested one must have no effect.
    EXPECT_FALSE(ComputeBoneSwap(0, false, 0x10));
}

TEST(BoneTweaksTest, TheItemGoesToTheOtherHandUnderTheSwap) {
    for (int32_t id : {9, 41, 28}) {
        Nodes n;
        const Nodes before = n;
        // Without the swap no matrix may change, which lets the same nodes serve for the swapped
        // call below.
        ApplyBoneTweaks({id, false, 0.0f, 0}, n.view);
        EXPECT_EQ(std::memcmp(n.matrices, before.matrices, sizeof n.matrices), 0) << id;
        ApplyBoneTweaks({id, true, 0.0f, 0}, n.view);
        if (id != 28) {
            EXPECT_TRUE(n.Same(4, 1)) << id;
            continue;
        }
        // Fighter 28: turned half round about y; row 1 and the translation kept.
        const float* l = n.matrices[1];
        const float* r = n.matrices[4];
        // The sine of a float pi is not exactly zero, so the turned components need a tolerance.
        // The fourth component of each row takes no part in the turn and is compared exactly.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r[k], -l[k], 1e-4f);
            EXPECT_NEAR(r[8 + k], -l[8 + k], 1e-4f);
        }
        EXPECT_EQ(r[3], l[3]);
        for (int k = 4; k < 8; ++k) EXPECT_EQ(r[k], l[k]);
        for (int k = 12; k < 16; ++k) EXPECT_EQ(r[k], l[k]);
    }
}

TEST(BoneTweaksTest, Fighter39MirrorsThreeNodes) {
    for (bool animated : {true, false}) {
        Nodes n;
        n.view.rightOptionAnimated = animated;
        ApplyBoneTweaks({39, true, 0.0f, 0}, n.view);
        for (int i = 0; i < 3; ++i) {
            const float* l = n.matrices[1 + i];
            const float* r = n.matrices[4 + i];
            // Copies and sign changes lose no precision, so exact comparison holds for both the
            // animated and the still variant.
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(r[k], -l[k]);
                EXPECT_EQ(r[4 + k], animated ? l[4 + k] : -l[4 + k]);
                EXPECT_EQ(r[8 + k], animated ? -l[8 + k] : l[8 + k]);
                EXPECT_EQ(r[12 + k], l[12 + k]);
            }
        }
        EXPECT_EQ(n.matrices[7][0], 701.0f);  // the node after them untouched
    }
}

TEST(BoneTweaksTest, CoreTurnAndCoreVisibility) {
    Nodes n;
    // An identity rotation at (5, 6, 7): the quarter turn moves row 1 into row 0 and minus row 0
    // into row 1, while the translation stays.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    std::memcpy(n.matrices[7], m, sizeof m);
    ApplyBoneTweaks({16, false, 1.5707964f, 0}, n.view);  // a quarter turn about z
    const float* r = n.matrices[7];
    EXPECT_NEAR(r[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r[1], 1.0f, 1e-6f);
    EXPECT_NEAR(r[4], -1.0f, 1e-6f);
    EXPECT_NEAR(r[5], 0.0f, 1e-6f);
    EXPECT_EQ(r[12], 5.0f);

    // visibilityCount is still -1, so the limit is the node count of 8 and index 7 is the last one
    // accepted.
    ApplyBoneTweaks({25, false, 0.0f, 1}, n.view);
    EXPECT_EQ(n.visibility[7], 1);
    ApplyBoneTweaks({25, true, 0.0f, 0}, n.view);  // whatever the swap
    EXPECT_EQ(n.visibility[7], 0);
    n.view.core = -1;
    // 3 is a value the call would not write, so finding it afterwards proves that a core of -1
    // skips the entry.
    n.visibility[7] = 3;
    ApplyBoneTweaks({25, false, 0.0f, 1}, n.view);
    EXPECT_EQ(n.visibility[7], 3);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
