// What the player has earned: the flags of the unlock items. Least form: the flags and the two
// questions the character select asks (colours and appeals); nothing is stored in the save data
// yet and nothing unlocks items.
#pragma once

#include <bitset>
#include <cstdint>

namespace Prelk::Game {

class UnlockData {
public:
    static constexpr int32_t kItems = 1265;

    bool IsItemSet(int32_t item) const {
        return item >= 0 && item < kItems && items_.test(static_cast<size_t>(item));
    }
    void SetItem(int32_t item, bool on) {
        if (item >= 0 && item < kItems) items_.set(static_cast<size_t>(item), on);
    }
    // Colour slots 2 to 9 of the original roster are earned; the others come with the fighter.
    bool IsColorUnlocked(int32_t fighter, int32_t slot) const;
    // Appeals 1 to 9 of the original roster are earned; appeal 0 and the later fighters' come
    // with the fighter.
    bool IsAppealUnlocked(int32_t fighter, int32_t slot) const;
    void Reset() { items_.reset(); }

private:
    std::bitset<kItems> items_;
};

}  // namespace Prelk::Game
