// A player's costume-and-colour window of the character select: costume, colour, appeal,
// comment and, when the scene allows it, the balance version the fighter plays with. It starts
// from the player's record and writes the final values back to it.
#pragma once

#include <cstdint>

#include "data/menu/select/movie_window.h"
#include "ui/movie_functions.h"

namespace Prelk::Game {
class UnlockData;
}

namespace Prelk::GameEvents::CharaSelect::DLC4 {

inline constexpr int32_t kCostumes = 8;
inline constexpr int32_t kColours = 22;
inline constexpr int32_t kVersions = 7;

// Cursor rows.
inline constexpr int32_t kRowCostume = 0;
inline constexpr int32_t kRowColour = 1;
inline constexpr int32_t kRowAppeal = 2;
inline constexpr int32_t kRowComment = 3;
inline constexpr int32_t kRowVersion = 4;

// The fighter's costumes in this window (8 or 7; 0 off the roster) and whether the movie shows
// the costume's colours with its alternative flag.
int32_t GetCustomCostumeCount(int32_t fighter);
bool IsCustomCostumeFlagged(int32_t fighter, int32_t costume);
// Whether the fighter offers the balance version (0..6): 5 always, 3 never.
bool IsVersionAvailable(int32_t fighter, int32_t version);
// A version's regulation id, and the version a stored regulation id opens on (0 for values that
// name none).
int32_t VersionToRegulation(int32_t version);
int32_t RegulationToVersion(int32_t regulation);

class MovieCustomWindow final : public PlayerMovieWindow {
public:
    MovieCustomWindow(const GFx::FileTableHandle& files, const GFx::TranslationHandle* translation,
                      int32_t side, int32_t controller, bool editionSelectable);

    bool Open(WindowContext* context) override;
    // The unlock data the colour and appeal rows follow; null: nothing earned.
    void SetUnlockData(const Game::UnlockData* unlock) { unlock_ = unlock; }

    // ---- inspection ----
    bool IsColourAvailable(int32_t costume, int32_t colour) const;
    bool IsAppealAvailable(int32_t appeal) const { return appeals_[appeal + 1]; }
    int32_t GetFighter() const { return fighter_; }
    int32_t GetRow() const { return row_; }
    int32_t GetCostume() const { return costume_; }
    int32_t GetColour() const { return colour_; }
    int32_t GetAppeal() const { return appeal_; }
    int32_t GetComment() const { return comment_; }
    int32_t GetVersion() const { return version_; }

private:
    void BindMethods();
    void ReadInput(uint32_t trigger, uint32_t repeat) override;
    // The costume window also waits while the update information is open.
    bool WindowTakesInput() const override;
    bool SetColour(int32_t colour);
    void StepCostume(int32_t step);
    void StepColour(int32_t step);
    void StepAppeal(int32_t step);
    void StepComment(int32_t step);
    void StepVersion(int32_t step);
    bool OffersVersion(int32_t version) const;
    void SendVersion() const;
    void Decide() override;
    void Cancel();
    void WriteBack() const;

    Game::FlashMethod setCursor_;
    Game::FlashMethod setCostume_;
    Game::FlashMethod setVersion_;
    Game::FlashMethod setColour_;
    Game::FlashMethod setAppeal_;
    Game::FlashMethod setComment_;
    Game::FlashMethod visibleColour_;
    Game::FlashMethod invisibleColour_;
    int32_t fighter_ = -1;
    int32_t costumeCount_ = 0;
    bool costumes_[kCostumes] = {};
    bool colours_[kCostumes][kColours] = {};
    bool appeals_[11] = {};
    int32_t row_ = kRowCostume;
    int32_t costume_ = 0;
    int32_t colour_ = 0;
    int32_t appeal_ = -1;
    int32_t comment_ = -1;
    int32_t version_ = 0;
    bool editionSelectable_;
    const Game::UnlockData* unlock_ = nullptr;
};

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
