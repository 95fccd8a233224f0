// The pause unit (battle unit 11). Least form: opening it records the side and form and its
// result is "resume" (2) at once, so a pause without menus closes in the next frame and the
// battle's rendering is never suspended; the pause menus are left out.
#pragma once

#include <cstdint>

#include "battle/base/unit.h"

namespace Prelk::Game::Battle::Pause {

// Pause results: 2 resume; 3, 4, 5 and 7 end the battle with that code; 6 rematch; 8 and 9 the
// next and the previous replay round.
inline constexpr int32_t kResultNone = 0;
inline constexpr int32_t kResultResume = 2;

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    // Not 0 while the open menu suspends the battle's rendering.
    virtual int32_t GetRenderAnswer() { return 0; }
    // The menu for the side that paused, in its trial form when asked.
    virtual void Open(int32_t side, bool trial) {
        openSide_ = side;
        trial_ = trial;
    }
    virtual void Close() { openSide_ = -1; }
    // The player's choice so far (kResultNone while choosing).
    virtual int32_t GetResult() { return openSide_ >= 0 ? kResultResume : kResultNone; }

    int32_t GetOpenSide() const { return openSide_; }
    bool IsTrialForm() const { return trial_; }

private:
    int32_t openSide_ = -1;
    bool trial_ = false;
};

}  // namespace Prelk::Game::Battle::Pause
