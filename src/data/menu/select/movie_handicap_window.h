// A player's handicap window of the character select, the last window a player sees: five
// levels, each standing for the handicap value the player's record keeps.
#pragma once

#include <cstdint>

#include "data/menu/select/movie_window.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {

inline constexpr int32_t kHandicapLevels = 5;

// The handicap value a level stands for (0 for a level outside 0..4), and the first level whose
// value is the handicap (0 when none is).
int32_t HandicapOfLevel(int32_t level);
int32_t LevelOfHandicap(int32_t handicap);

class MovieHandicapWindow final : public PlayerMovieWindow {
public:
    MovieHandicapWindow(const GFx::FileTableHandle& files,
                        const GFx::TranslationHandle* translation, int32_t side,
                        int32_t controller);

    bool Open(WindowContext* context) override;

    int32_t GetLevel() const { return level_; }

private:
    void ReadInput(uint32_t trigger, uint32_t repeat) override;
    // The handicap window also waits while its controller's menu input is switched off.
    bool WindowTakesInput() const override;
    void Step(const char* call, int32_t step);
    void Decide() override;
    void Cancel();

    int32_t level_ = 0;
};

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
