// The fighter grid of the character select: one movie shared by both players, one cursor per
// player over 3 rows of 16 cells. It moves the cursors from the pads, decides fighters (the
// random cell and locked cells resolved to a real fighter), keeps the portraits in step with
// the movie and reports the players' progress to the control through its result.
#pragma once

#include <cstdint>

#include "data/menu/select/movie_window.h"
#include "ui/movie_functions.h"

namespace Prelk::Game::Menu {
class ICharacter;
}

namespace Prelk::GameEvents::CharaSelect::DLC4 {

inline constexpr int32_t kGridRows = 3;
inline constexpr int32_t kGridColumns = 16;
inline constexpr int32_t kGridCells = kGridRows * kGridColumns;

// The code of a cell ("RND" the random cell, "NUL" an empty one); null off the grid.
const char* GetGridCode(int32_t row, int32_t column);

// Cursor states, per player.
inline constexpr int32_t kCursorSelecting = 2;
inline constexpr int32_t kCursorRemoteMoved = 3;
inline constexpr int32_t kCursorDecisionDue = 4;
inline constexpr int32_t kCursorDecided = 5;
inline constexpr int32_t kCursorFinished = 7;

// Selector results beyond the common window states.
inline constexpr int32_t kSelectorRunning = 2;
inline constexpr int32_t kSelectorBothDecided = 3;
inline constexpr int32_t kSelectorPlayer0Decided = 8;
inline constexpr int32_t kSelectorPlayer1Decided = 9;
inline constexpr int32_t kSelectorPlayer0Leaves = 10;
inline constexpr int32_t kSelectorPlayer1Leaves = 11;
inline constexpr int32_t kSelectorSharedBack = 12;

// Portrait slots beyond the fighters.
inline constexpr int32_t kRandomPortrait = 44;
inline constexpr int32_t kNoPortrait = 46;

class MovieSelectorWindow final : public IMovieWindow {
public:
    MovieSelectorWindow(const GFx::FileTableHandle& files,
                        const GFx::TranslationHandle* translation,
                        Game::Menu::ICharacter* portraits);
    ~MovieSelectorWindow() override;
    MovieSelectorWindow(const MovieSelectorWindow&) = delete;
    MovieSelectorWindow& operator=(const MovieSelectorWindow&) = delete;

    bool Open(WindowContext* context) override;
    bool IsReady() override { return true; }
    bool Start() override;
    bool Close() override;
    int32_t Render() override;
    void Update() override {}
    int32_t ProcessInput() override;
    int32_t GetState() override { return result_; }
    void PostUpdate() override;
    void SetPosition(float /*x*/, float /*y*/) override {}
    void SendCommand(int32_t id, const GFx::ValueArray& args) override;
    void BindSoundRequest(const GFx::MovieCallback& function) override;
    void SetFrozen(bool frozen) override { frozen_ = frozen; }

    // ---- inspection ----
    const GFx::MovieHandle& GetMovie() const { return movie_; }
    int32_t GetCursorState(int32_t player) const { return cursorState_[player]; }
    int32_t GetCursorRow(int32_t player) const { return row_[player]; }
    int32_t GetCursorColumn(int32_t player) const { return column_[player]; }
    bool IsRevealed(int32_t player) const { return revealed_[player]; }

private:
    void Construct(const GFx::FileTableHandle& files, const GFx::TranslationHandle* translation);
    uint32_t Flags() const;
    bool IsMasked(const char* code) const;
    int32_t PortraitOf(int32_t player) const;
    void PlayerInput(int32_t player, int32_t controller);
    bool MoveBy(int32_t player, int32_t rows, int32_t columns);
    void MoveCursor(int32_t player, bool withSound);
    void Decide(int32_t player, bool force);
    void Back(int32_t player);
    void Refresh();
    void SetCursorState(int32_t player, int32_t display);
    void SetCharaMask(int32_t player);
    void PlaySound(int32_t id, int32_t variant) const;
    void Call(const char* name, const GFx::ValueArray& args) const;
    void InitializeTimer() const;
    GFx::Value OnSelectEvent(const GFx::ValueArray& args);
    GFx::Value OnImage(const GFx::ValueArray& args);

    Game::FlashClip clip_;
    Game::FlashMethod timer_;
    Game::Menu::ICharacter* portraits_;
    GFx::MovieHandle movie_;
    WindowContext* context_ = nullptr;
    int32_t result_ = 0;
    bool revealed_[2] = {};
    int32_t lastPortrait_[2] = {kNoPortrait, kNoPortrait};
    int32_t row_[2] = {};
    int32_t column_[2] = {};
    int32_t cellKinds_[kGridRows][kGridColumns] = {};
    int32_t cursorState_[2] = {kCursorSelecting, kCursorSelecting};
    int32_t savedState_[2] = {};
    int32_t fadeRequest_ = kFadeNone;
    bool frozen_ = false;
};

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
