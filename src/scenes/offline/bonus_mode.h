// The bonus stage mode: one player picks a fighter and breaks the objects of one of the two
// bonus stages, level after level, and each fighter's best per bonus stage is kept in the
// progress data. The mode runs a pre-battle scene (character select and versus screen in a
// nested controller) and the bonus battle with its result menu in its own controller, on the
// pattern of the versus mode. Both of the root flow's names make this one scene: the bonus kind
// the main menu stored before it left decides the stage and the record.
#pragma once

#include <cstdint>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"
#include "battle/hud/pause/arcade_pause_menu_manager.h"
#include "battle/system/battle_system.h"
#include "data/menu/select/chara_select_control.h"
#include "data/records/progress_data.h"
#include "engine/em_task.h"
#include "input/pad_system.h"
#include "scene/event_base.h"
#include "scenes/offline/chara_select_scene.h"
#include "scenes/offline/mode_scene.h"
#include "scenes/offline/pre_battle_scene.h"
#include "scenes/offline/result_screens.h"
#include "scenes/offline/versus_scene.h"
#include "scenes/offline/vs_mode.h"

namespace Prelk::Game {
class Request;
}

namespace Prelk::GameEvents {

extern const char kBonusModeFlowTable[];
extern const char kBonusPreBattleFlowTable[];

inline constexpr int32_t kBonusPresence = 10;
// The character select's settings flags before the edition bits: player 1 alone takes part,
// with the costume window, and may back out.
inline constexpr uint32_t kBonusCharaSelectFlags = 0x8801;
// The versus screen's layout of a bonus stage, and the later phases' group masks.
inline constexpr uint32_t kBonusVersusLayout = 4;
inline constexpr uint32_t kBonusVersusGroup = 2;
inline constexpr uint32_t kBonusBattleGroup = 4;
// The bonus stages of kinds 0 and 1.
inline constexpr int32_t kBonusStages[2] = {22, 23};
// The battle's variant of a bonus stage, and the finish kind of a stage cleared in full.
inline constexpr int32_t kBonusVariant = 3;
inline constexpr int32_t kBonusClearFinish = 9;
// The pause's exit request that leads back to the character select.
inline constexpr int32_t kBonusExitToSelect = 4;
inline constexpr float kBonusSoundFadeFrames = 60.0f;

// The bonus kind the main menu stored: 0 or 1 (any other value counts as 0).
int32_t CurrentBonusKind();
// The stage of a kind: 23 for kind 1, else 22.
int32_t BonusStageOf(int32_t kind);
// The best result a fighter keeps for a kind; 0 without progress data or for a fighter outside
// the roster.
int32_t BonusBestOf(const Game::ProgressData* progress, int32_t fighter, int32_t kind);

// What the bonus battle's request is built from besides the mode's selections.
struct BonusRequestInputs {
    int32_t kind = 0;
    // The first player's fighter's best for the kind.
    int32_t best = 0;
    int32_t regulation = 14;
    int32_t language = 0;
    Game::BattleDisplayOptions display;
    int32_t (*voiceFlag)(int32_t fighter) = nullptr;
    Game::Battle::IUiLayer* uiLayer = nullptr;
    Game::Pause::IPauseMenuManager* pauseMenu = nullptr;
};
// Fills the request of a bonus battle (the request is reset first): one round without a time
// limit, battle kind 6, the kind's stage and music, player 1 the chosen fighter with the
// fighter's best, player 2 nobody. False (nothing set up) without a valid player-1 selection
// naming a fighter of the roster.
bool FillBonusRequest(Game::Request* request, const PlayerSelection (&players)[2],
                      const BonusRequestInputs& in);

// A player's preset in the character select: the fighter under the cursor and the choices the
// mode remembers for it. A selection whose fighter is outside the roster presets nothing.
void PresetBonusPlayer(const PlayerSelection& selection, CharaSelect::PlayerSelection* record);
// The confirmed choice written into the mode's selection: as versus, but a random menu music
// and bytes 3, 7 and 8 (the kept word, the handicap, the balance version) keep their values.
void WriteBonusSelection(const CharaSelect::PlayerSelection& record, PlayerSelection* selection);
// The versus screen's match info: the edition flags (0x1400 with the previous edition, 0x2000
// with the latest), each valid player without a balance version, the kind's stage.
Versus::MatchInfo MakeBonusMatchInfo(const PlayerSelection (&players)[2], int32_t kind,
                                     int previousEdition, int latestEdition);
// A finished bonus battle into the progress data: the main player's fighter, its result word
// 21 and whether the stage was cleared in full (finish kind 9).
void RecordBonusBattle(Game::ProgressData* progress, const Game::BattleSetup& setup,
                       const Game::Battle::BattleResult& result, int32_t kind,
                       int32_t finishKind);
// The next level's restart record: no context, no pair, the fighter's best.
Game::Battle::RestartRecord BonusRestartRecord(int32_t best);

class BonusMode final : public ModeScene {
public:
    explicit BonusMode(const Event::EventCreateParam* param);
    ~BonusMode() override;

    void Initialize() override;
    void Finalize() override;

    PlayerSelection& GetSelection(int32_t player) { return selections_[player & 1]; }
    const PlayerSelection& GetSelection(int32_t player) const { return selections_[player & 1]; }

    // The mode that runs, null when none (the harness reads it).
    static BonusMode* GetActive();
    // The mode that owns a scene of its controllers (the battle: depth 1; the selects: depth 2).
    static BonusMode* FromScene(const Event::EventBase* scene, int depth);

private:
    void AfterStart() override;

    PlayerSelection selections_[2];
};

class BonusPreBattle final : public PreBattleScene {
public:
    explicit BonusPreBattle(const Event::EventCreateParam* param);
};

class BonusCharaSelect final : public CharaSelectScene {
public:
    explicit BonusCharaSelect(const Event::EventCreateParam* param);

    void Initialize() override;

private:
    void AfterStart() override;
    void WriteSelections() override;
};

class BonusVersus final : public VersusScene {
public:
    explicit BonusVersus(const Event::EventCreateParam* param);

private:
    bool MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) override;
};

class BonusBattle final : public Event::EventBase {
public:
    explicit BonusBattle(const Event::EventCreateParam* param);
    ~BonusBattle() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const Game::Request* GetRequest() const { return request_; }
    int32_t GetKind() const { return kind_; }
    bool IsResultShown() const { return resultShown_; }
    Result::SingleResultMenu& GetResultMenu() { return menu_; }
    Game::Pause::BonusStagePauseMenuManager& GetPauseMenu() { return pause_; }
    // The bonus battle that runs, null when none (the harness reads it).
    static BonusBattle* GetActive();

private:
    void BattleUpdate(Eva::EmTaskHandle* handle);
    void BattleRender(Eva::EmTaskHandle* handle);
    void PauseUpdate(Eva::EmTaskHandle* handle);
    void ResultUpdate(Eva::EmTaskHandle* handle);
    void ResultRender(Eva::EmTaskHandle* handle);
    void MenuUpdate(Eva::EmTaskHandle* handle);
    void WaitRestart(Eva::EmTaskHandle* handle);
    void AfterLeaving(Eva::EmTaskHandle* handle);
    void InstallBattleTasks();
    void ShowResult();
    void LeaveToSelect();
    void LeaveMode();
    int32_t MainFighter() const;

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Game::Request* request_ = nullptr;
    Game::Pause::BonusStagePauseMenuManager pause_;
    Result::SingleResultMenu menu_;
    Pad::BattleKeys battleKeys_;
    int32_t kind_ = 0;
    bool selected_ = false;  // player 1 had a valid selection
    bool pauseLoaded_ = false;
    bool menuLoaded_ = false;
    bool setUp_ = false;
    bool started_ = false;
    bool resultShown_ = false;
};

}  // namespace Prelk::GameEvents
