// The offline versus mode: two players, a player against the computer, or two computers fight
// one battle after another. The mode runs a pre-battle scene (character select, stage select and
// the versus screen in a nested controller) and the battle scene in its own controller, and
// keeps the players' choices, battle counts and carried battle data from one battle to the next.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/battle_setup.h"
#include "data/menu/select/chara_select_control.h"
#include "data/menu/select/stage_select_control.h"
#include "data/menu/select/versus_control.h"
#include "data/records/progress_data.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/offline/chara_select_scene.h"
#include "scenes/offline/mode_scene.h"
#include "scenes/offline/pre_battle_scene.h"
#include "scenes/offline/versus_scene.h"

namespace Prelk::GameEvents {

class MessageBoxUtil;
class VsMode;

// The later phases' group masks (the character select's is kCharaSelectGroup), so that a
// challenger could suspend them.
inline constexpr uint32_t kVsStageSelectGroup = 2;
inline constexpr uint32_t kVsVersusGroup = 4;

// The character select's settings flags before the edition and kind bits: both players take
// part, the costume, super-move and handicap windows are shown, and a player may back out.
inline constexpr uint32_t kVsCharaSelectFlags = 0xB803;
// The join step: the buttons that claim a side, and the prompts in turn.
inline constexpr uint32_t kVsJoinButtons = 0x1040;
inline constexpr uint32_t kVsJoinDialogFlags = 0x4020;
inline constexpr const char* kVsJoinDialogs[2] = {"ID_DLG_PLAYER1_PRESS_START_OR_LK",
                                                  "ID_DLG_PLAYER2_PRESS_START_OR_LK"};
inline constexpr int32_t kVsJoinSe = 20;
inline constexpr int32_t kVsPresenceVersus = 3;

extern const char kVsModeFlowTable[];
extern const char kVsPreBattleFlowTable[];

// One player's confirmed choice: nine selection bytes (fighter, costume, colour, kept, value 4,
// music, value 6, handicap, balance version), the fighter the next select's cursor starts on
// (-2 random, -1 none) and whether the choice applies to the next battle.
struct PlayerSelection {
    int8_t bytes[9] = {-1, 0, 0, 0, 0, -1, 0, 0, 14};
    int32_t cursorFighter = -1;
    int32_t valid = 0;
    void Clear() { *this = PlayerSelection{}; }
};

// What the mode carries for one player from battle to battle.
struct VsPlayerStatus {
    // The win streak the battle hands back, passed into the next battle.
    int32_t tally = 0;
    int32_t battles = 0;
    // The player's records from the last battle, passed into the next.
    int32_t info[Game::kExtraWordCount] = {};
    PlayerSelection selection;
    // Battles won since the mode was entered.
    uint32_t wins = 0;
};

// The character select's record of one player rebuilt as the mode's selection; a fighter code
// that names no fighter 0..43 is kept as fighter 0.
void WriteSelection(const CharaSelect::PlayerSelection& record, PlayerSelection* out);
// The settings block of a character select: flags and the players' starting codes.
void FillCharaSelectInfo(CharaSelect::SelectInfo* info, const VsMode& mode, int32_t versusKind,
                         int previousEdition, int latestEdition, int32_t regulation);
// The players' part of it: each side's balance version, the fighter its cursor starts on (with
// its handicap when asked) and the choices the progress data remembers for every fighter.
void FillCharaSelectPlayers(CharaSelect::SelectInfo* info,
                            const PlayerSelection* const (&selections)[2], bool presetHandicap,
                            int32_t regulation);
// The input word the stage select takes: player 1's new presses (player 2's when player 1 has
// none) of the buttons, with player 1's (else player 2's) repeating directions.
uint32_t StageSelectInputWord(uint32_t trigger1, uint32_t trigger2, uint32_t repeat1,
                              uint32_t repeat2);

class VsMode final : public ModeScene {
public:
    explicit VsMode(const Event::EventCreateParam* param);
    ~VsMode() override;

    void Initialize() override;
    void Finalize() override;

    VsPlayerStatus& GetPlayerStatus(int32_t player) { return status_[player & 1]; }
    const VsPlayerStatus& GetPlayerStatus(int32_t player) const { return status_[player & 1]; }
    const char* GetStageCode() const { return stageCode_; }
    void SetStageCode(const char* code);
    int32_t GetStageCursor() const { return stageCursor_; }
    void SetStageCursor(int32_t stage) { stageCursor_ = stage; }
    // Set by the battle scene while its result screen is shown.
    bool IsResultShown() const { return resultShown_; }
    void SetResultShown(bool shown) { resultShown_ = shown; }

    // The mode that runs, null when none (the harness reads it).
    static VsMode* GetActive();
    // The mode that owns a scene of its controllers (the battle: depth 1; the selects: depth 2).
    static VsMode* FromScene(const Event::EventBase* scene, int depth);

private:
    void AfterStart() override;

    VsPlayerStatus status_[2];
    char stageCode_[StageSelect::kCodeBytes] = "TRN";
    int32_t stageCursor_ = -1;
    bool resultShown_ = false;
};

class VsPreBattle final : public PreBattleScene {
public:
    explicit VsPreBattle(const Event::EventCreateParam* param);
};

class VsCharaSelect final : public CharaSelectScene {
public:
    explicit VsCharaSelect(const Event::EventCreateParam* param);
    ~VsCharaSelect() override;

    void Initialize() override;
    void Finalize() override;

    int32_t GetJoinState() const { return joinState_; }

private:
    void AfterStart() override;
    void BeforeControlUpdate() override;
    void WriteSelections() override;
    void JoinStep();

    int32_t dialog_ = 0;
    int32_t joinState_ = 0;
    int32_t versusKind_ = 0;
};

class VsStageSelect final : public Event::EventBase {
public:
    explicit VsStageSelect(const Event::EventCreateParam* param);
    ~VsStageSelect() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const StageSelect::SelectInfo& GetSelectInfo() const { return info_; }
    StageSelect::Control* GetControl() const { return control_; }

private:
    void UpdateTask(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    StageSelect::SelectInfo info_;
    StageSelect::Control* control_ = nullptr;
};

class VsVersus final : public VersusScene {
public:
    explicit VsVersus(const Event::EventCreateParam* param);

private:
    bool MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) override;
};

// The match info the versus screen is handed: each valid selection's fighter and choices, the
// stage, and the edition flags with the current settings' first four words.
Versus::MatchInfo MakeVersusMatchInfo(const VsMode& mode, int previousEdition, int latestEdition,
                                      const Game::VersusSettings& settings, uint32_t* flags);
// The players' part of it: each valid selection's fighter and choices, the stage with side 0.
void FillMatchPlayers(Versus::MatchInfo* info, const PlayerSelection* const (&selections)[2],
                      const char* stageCode);

}  // namespace Prelk::GameEvents
