// A player's super-move window of the character select: the player picks one of the two or three
// variants of the fighter's strongest special move that its balance version offers. A side
// driven from elsewhere gets the same window, invisible and off screen, which takes the other
// side's choice, and then a stand-in window that only waits for that side's decision.
#pragma once

#include <cstdint>
#include <string>

#include "data/menu/select/movie_window.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {

inline constexpr int32_t kMaxSuperMoves = 3;

// How many super-move variants a balance version (regulation id) offers.
int32_t GetSuperMoveCount(int32_t regulation);
// The text identifier of a variant of the fighter's super move; empty when there is none (a
// fighter off the roster, a variant past the third).
std::string GetSuperMoveTextId(int32_t fighter, int32_t variant);

class MovieUCWindow final : public PlayerMovieWindow {
public:
    MovieUCWindow(const GFx::FileTableHandle& files, const GFx::TranslationHandle* translation,
                  int32_t side, int32_t controller);

    bool Open(WindowContext* context) override;
    bool Start() override;
    void SendCommand(int32_t id, const GFx::ValueArray& args) override;

    // ---- inspection ----
    int32_t GetVariantCount() const { return variants_; }
    int32_t GetFighter() const { return fighter_; }

private:
    void ReadInput(uint32_t trigger, uint32_t repeat) override;
    bool IsLocal() const;
    void RefreshCursor();
    void Decide() override;
    void Cancel();

    Game::FlashMethod gotoAndPlay_;
    Game::FlashMethod setPosition_;
    Game::FlashMethod decideUc_;
    Game::FlashMethod cancelUc_;
    Game::FlashMethod setCharaId_;
    Game::FlashMethod setText_;
    Game::FlashMethod setCursor_;
    int32_t variants_;
    int32_t fighter_ = -1;
};

// What follows a remote side's super-move window: it waits until that side's decision arrives.
class MovieUCDummyWindow final : public IMovieWindow {
public:
    explicit MovieUCDummyWindow(int32_t side) : side_(side) {}

    bool Open(WindowContext* context) override;
    bool IsReady() override { return true; }
    bool Start() override { return true; }
    bool Close() override { return true; }
    int32_t Render() override { return 0; }
    void Update() override {}
    int32_t ProcessInput() override { return 0; }
    int32_t GetState() override { return state_; }
    void PostUpdate() override {}
    void SetPosition(float /*x*/, float /*y*/) override {}
    void SendCommand(int32_t id, const GFx::ValueArray& args) override;

private:
    int32_t state_ = kWindowWaiting;
    WindowContext* context_ = nullptr;
    int32_t side_;
};

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
