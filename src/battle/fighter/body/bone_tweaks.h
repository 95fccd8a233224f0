// The bone tweaks: after the look-at, fighters that carry an item in one hand or have a moving
// core change their model's node world matrices: the item shown in the other hand when the
// fighter plays mirrored, a turned core, a core's visibility by fighting style.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

// Rows 0 and 2 of a 4x4 matrix (row 3 the translation) turned about y by `angle`, first three
// components.
void RotateAboutY(float* matrix, float angle);

// Whether the item goes to the other hand: mirrored, inverted while the fighter plays another
// fighter's script, inverted again by bit 5 of its second script-flag word.
bool ComputeBoneSwap(int32_t mirrored, bool playsOtherScript, uint32_t scriptFlags2);

// The nodes a tweak works on, in model order.
struct BoneTweakNodes {
    float (*matrices)[16] = nullptr;  // world matrices
    int32_t* visibility = nullptr;    // the current pose's visibility entries
    int32_t count = 0;
    // The visibility entries (a skeletal model shows its meshes, not its bones); -1: `count`.
    int32_t visibilityCount = -1;
    int32_t leftOption = -1;   // the node of part 20, "LHOPTION"
    int32_t rightOption = -1;  // the node of part 22, "RHOPTION"
    int32_t core = -1;         // `coreNodeIndex`
    // The animated record of the right option node has a non-zero second word (fighter 39).
    bool rightOptionAnimated = false;
};

struct BoneTweakContext {
    int32_t charaId = 0;
    bool swap = false;
    float coreAngle = 0.0f;  // fighter 16: the special look's third angle
    int32_t actionVariantSet = 0;
};

// Nodes outside the table are left alone.
void ApplyBoneTweaks(const BoneTweakContext& context, BoneTweakNodes& nodes);

}  // namespace Prelk::Game::Battle::Chara
