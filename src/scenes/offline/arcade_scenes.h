// The arcade's pre-battle scenes: the pre-battle scene over the shared one with its flow table
// (character select, the prologue of a new run, the two versus screens), the arcade character
// select, which turns the choices into the sides' entries and runs, and the arcade versus
// screen, which waits for the sides, shows the run's opponent and stage and opens the run to a
// challenger. The rules they follow are free functions, so that they can be tested alone.
#pragma once

#include <cstdint>

#include "data/menu/select/select_info.h"
#include "data/menu/select/versus_control.h"
#include "data/records/progress_data.h"
#include "engine/em_task.h"
#include "online/session/session_holder.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/chara_select_scene.h"
#include "scenes/offline/pre_battle_scene.h"
#include "scenes/offline/versus_scene.h"

namespace Prelk::GameEvents {

class IMatchmakingHost;

extern const char kArcadePreBattleFlowTable[];

// The character select's flags before the sides' bits: the costume and super-move windows, a
// player may back out, and the leave question of the arcade.
inline constexpr uint32_t kArcadeCharaSelectFlags = 0x19800;
// The versus screen's load flags.
inline constexpr uint32_t kArcadeVersusPreviousEdition = 5120;
inline constexpr uint32_t kArcadeVersusLatestEdition = 0x2000;
inline constexpr uint32_t kArcadeVersusSideRun[2] = {256, 512};
inline constexpr uint32_t kArcadeVersusFirstStage = 8;
// The join of a found session is given up after this many frames.
inline constexpr int32_t kArcadeJoinFrames = 1200;
inline constexpr const char* kArcadeFightRequestDisabled = "ID_DLG_FIGHT_REQUEST_DISABLED";
inline constexpr uint32_t kArcadeFightRequestDisabledFlags = 4098;

// Fills the select's settings from the mode status and the entries: the flags, each playing
// side's preset choices and fighter, and every fighter's remembered choices. Answers whether
// the run needs its prologue: not for a side that already has a fighter (a returning player),
// nor when both sides play.
bool FillArcadeSelectInfo(CharaSelect::SelectInfo* info, Game::ModeStatus& status,
                          const Arcade::PlayerEntry (&entries)[2], int previousEdition,
                          int latestEdition, int32_t regulation,
                          const Game::ProgressData* progress);
// The fighter a decided select gives from the index its code names: an index outside the
// roster's 0..43 (no fighter, the random cell) becomes fighter 0.
int32_t ArcadeDecidedFighter(int32_t found);
// Applies the decided choices to the entries of the sides that took part: the selection (a
// fighter code that names no fighter 0..43 becomes fighter 0), entered, the fighter-use count
// of side 0, the rival choice of a run on its rival stage and, for a changed fighter, a new
// default route (a running run keeps its wins and history on it; side 1 only when it had not
// played before).
void ApplyArcadeSelection(const CharaSelect::SelectInfo& info, Arcade::PlayerEntry (&entries)[2],
                          Game::ProgressData* progress);
// Whether the versus screen knows its sides: with a side not playing, one entry entered; with
// both playing, both.
bool ArcadeVersusSidesReady(Game::ModeStatus& status, const Arcade::PlayerEntry (&entries)[2]);
// The versus control's load flags: the editions, and with a side not playing each entered run's
// side and the kind of its stage.
uint32_t ArcadeVersusLoadFlags(Game::ModeStatus& status, const Arcade::PlayerEntry (&entries)[2],
                               int previousEdition, int latestEdition);
// What the versus screen shows: an entered side's own choices, a side without entry the
// opponent of the other side's run, and the stage of the run (the intruder's home stage in a
// challenger battle).
Versus::MatchInfo MakeArcadeMatchInfo(const Arcade::PlayerEntry (&entries)[2], int32_t intruder);

// Whether a found lobby may be joined: its member value (its slot count) reaches 4 for a team
// battle, else 2.
bool ArcadeRoomQualifies(const Ssnsys::Room& room, int32_t matchType);

class ArcadePreBattle final : public PreBattleScene {
public:
    explicit ArcadePreBattle(const Event::EventCreateParam* param);
    void Start() override;
};

class ArcadeCharaSelect final : public CharaSelectScene {
public:
    explicit ArcadeCharaSelect(const Event::EventCreateParam* param);
    ~ArcadeCharaSelect() override;

    void Initialize() override;
    bool NeedsPrologue() const { return needsPrologue_; }

private:
    bool PreparesNextAtStart() override { return !needsPrologue_; }
    void ChooseExit(int32_t* code, intptr_t* value, bool* keepNext) override;
    void WriteSelections() override;

    bool needsPrologue_ = true;
};

class ArcadeVersus final : public VersusScene {
public:
    explicit ArcadeVersus(const Event::EventCreateParam* param);
    ~ArcadeVersus() override;

    void Initialize() override;
    void Stop() override;

    bool IsOnline() const { return online_; }
    // The online step: 0 waiting for the search, 1 hosting, 2 trying the found sessions, 3
    // joining one, 4 waiting for the screen's end.
    int32_t GetOnlineStep() const { return onlineStep_; }
    int32_t GetJoinFrames() const { return joinFrames_; }
    // Where the online hook reads the fight-request settings; null restores the game's.
    static void SetMatchmakingHost(IMatchmakingHost* host);

private:
    bool HoldsLoad() const override { return true; }
    bool GetLoadFlags(uint32_t* flags) override;
    bool MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) override;
    void AfterStart() override;
    bool MayEnd() override { return !online_ || onlineStep_ == kStepEnd; }

    void OfflineStart();
    void OnlineStart();
    void OnlineTask(Eva::EmTaskHandle* handle);
    void Host();
    void TryNext();
    void Joined();
    IMatchmakingHost* MatchHost() const;

    static constexpr int32_t kStepSearch = 0;
    static constexpr int32_t kStepHosting = 1;
    static constexpr int32_t kStepTry = 2;
    static constexpr int32_t kStepJoining = 3;
    static constexpr int32_t kStepEnd = 4;

    Eva::EmTaskHandle onlineTask_;
    bool online_ = false;
    int32_t onlineStep_ = kStepSearch;
    int32_t iconState_ = 1;
    int32_t nextResult_ = 0;
    int32_t joinFrames_ = 0;
};

}  // namespace Prelk::GameEvents
