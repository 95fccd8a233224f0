// The main pause menus of the arcade battle, the bonus stages and the offline replay playback
// (also the replays of the player's own list).
#pragma once

#include <cstdint>
#include <string>

#include "battle/hud/pause/menu_movie.h"

namespace Prelk::Game::Pause {

inline constexpr const char* kArcadeMenuArchive = "ui\\pause_menu\\arcade.emz";
inline constexpr const char* kBonusStageMenuArchive = "ui\\pause_menu\\bonus_stage.emz";
inline constexpr const char* kReplayMenuArchives[2] = {"ui\\pause_menu\\my_list.emz",
                                                       "ui\\pause_menu\\replay_off_line.emz"};

// Items "continue", "exit" (confirmed), "restart", "button_config", "command_list" and
// "off_fight_req" (confirmed: switches fight requests off).
class ArcadeMenu final : public MenuMovie {
public:
    void Draw() override;

protected:
    const char* GetArchive() const override { return kArcadeMenuArchive; }
    void CallStart() override;
    void AfterOpen() override;
    void Enter(const std::string& item) override;
    void Answer(int32_t answer) override;
};

// Items "continue", "restart", "character_change" and "exit" (each confirmed),
// "button_config" and "command_list"; the pads of player 0.
class BonusStageMenu final : public MenuMovie {
protected:
    const char* GetArchive() const override { return kBonusStageMenuArchive; }
    void CallStart() override;
    void Enter(const std::string& item) override;
    int32_t GetInputPlayer() const override { return 0; }
};

// Items "continue", "restart" (confirmed), "next_round" and "prev_round" while such a round
// exists, "replay_save_exit" (confirmed; the replay channel's variant only) and "exit"
// (confirmed); its display options follow training settings 8 and 9.
class ReplayOffLineMenu final : public MenuMovie {
public:
    // Variant 0 the player's own list, 1 the replay channel; any other value counts as 0.
    void LoadResources(int32_t variant);
    int32_t GetVariant() const { return variant_; }
    const char* OnSetOptions(double first, double second);

protected:
    const char* GetArchive() const override { return kReplayMenuArchives[variant_]; }
    void CallStart() override;
    void Enter(const std::string& item) override;
    void Answer(int32_t answer) override;
    void OnLoaded() override;
    void RegisterCallbacks() override;
    bool ForgetsDialogOnOpen() const override { return false; }
    int32_t GetInputPlayer() const override { return 0; }
    uint32_t GetInputs() const override { return kReplayMenuInputs; }

private:
    bool HasNextRound() const;
    bool HasPreviousRound() const;

    int32_t variant_ = 0;
};

// A movie number as a whole number: NaN is 0, values beyond the int range are its bounds, the
// rest truncated toward zero (converting them as they are would be undefined).
int32_t ClampMovieNumber(double value);

}  // namespace Prelk::Game::Pause
