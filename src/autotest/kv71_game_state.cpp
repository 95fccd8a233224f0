// The game state the test queries read, and the name tables.
#include "autotest/kv71_game_state.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "battle/action/action_file.h"
#include "battle/base/battle_setup.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/pause/panel_pause_menu_manager.h"
#include "battle/hud/pause/pause_menu_manager.h"
#include "battle/hud/pause/pause_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/training_manager.h"
#include "battle/world/stage/stage_unit.h"
#include "data/menu/select/chara_select_control.h"
#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "data/tables/fighter_table.h"
#include "input/pad_system.h"
#include "online/session/session_holder.h"
#include "platform/afx_system.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"
#include "scenes/menu/game_manual.h"
#include "scenes/menu/game_option.h"
#include "scenes/menu/option_menu.h"
#include "platform/afx_system.h"
#include "ui/movie_functions.h"
#include "scenes/menu/main_menu.h"
#include "data/menu/simple_chara_select_window.h"
#include "scenes/menu/player_data.h"
#include "scenes/menu/player_setting.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/bonus_mode.h"
#include "scenes/offline/trial_mode.h"
#include "scenes/offline/boot/game_boot.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "scenes/offline/chara_select_scene.h"
#include "scenes/offline/game_benchmark.h"
#include "scenes/offline/credit.h"
#include "scenes/offline/movie_scenes.h"
#include "scenes/offline/training_mode.h"
#include "scenes/offline/versus_scene.h"
#include "scenes/offline/vs_battle.h"
#include "scenes/offline/vs_mode.h"
#include "services/cs_sys.h"
#include "services/software_keyboard.h"
#include "services/utf_text.h"
#include "sound/sound_manager.h"
#include "ui/message_box_util.h"
#include "ui/update_info.h"

namespace Prelk::Yorn::Test {

namespace {

// The position in this list is the flow state number, so the order must match the battle's
// numbering: 0 is START_DEMO, 6 is DRAW_RESULT and 17 is RESTART. A name inserted in the middle
// would shift all later states.
constexpr const char* kFlowStateNames[] = {
    "START_DEMO",  "READY",        "FIGHT",       "FINISH",     "ROUND_RESULT", "MATCH_RESULT",
    "DRAW_RESULT", "BONUS_RESULT", "CONTINUE",    "GAME_OVER",  "BTL_START",    "BTL_OVER",
    "MATCH_START", "MATCH_OVER",   "ROUND_START", "ROUND_OVER", "IDLE",         "RESTART",
};

// The blanks inside the transition names line the arrows up.
constexpr const char* kStateKindNames[] = {
    "STAND",         "CROUCH",        "JUMP",          "STAND ->CROUCH", "CROUCH->STAND",
    "STAND ->JUMP",  "JUMP  ->STAND", "TURN(STAND)",   "TURN(CROUCH)",   "TURN(WALK)",
    "FORWARD",       "BACKWARD",      "FRONTDASH",     "BACKDASH",       "GUARD(STAND)",
    "GUARD(CROUCH)", "SKILL",         "STUN",          "BOUND",          "DOWN",
    "RISE",          "DAMAGE",        "DAMAGE(GUARD)", "DAMAGE(BLOW)",   "SEQUENCE",
};

// Indexed by stage number, so 0 gives TRN, 10 gives SCO and 29 gives JUR. New stages belong at the
// end, in number order.
constexpr const char* kStageNames[] = {
    "TRN", "CHN", "USA", "RUS", "BRA", "AFR", "VIE", "EUR", "RVR", "VCN",
    "SCO", "JPN", "LAB", "IND", "KOR", "BLD", "CNX", "BRX", "VNX", "JPX",
    "AFX", "LBX", "GAS", "SCX", "DET", "ELV", "HFP", "MAD", "BFU", "JUR",
};

// Indexed by character id, eleven to a row, so id 11 is the first name of the second row, KOJ, and
// id 43 is the last, HOV.
constexpr const char* kCharacterNames[] = {
    "ZEB", "VAQ", "ZOR", "ZUM", "MUR", "POQ", "BIX", "VUK", "LOQ", "SIV", "BEZ",
    "KOJ", "TEV", "NUV", "NAJ", "WIQ", "KAZ", "SUL", "VEP", "LOJ", "WOJ", "MIK",
    "RAQ", "DUV", "TAQ", "PEJ", "FIP", "ROV", "PEX", "TUQ", "RUZ", "YOM", "QOR",
    "DEQ", "MAV", "LUF", "LUB", "ZEK", "NOZ", "ZIK", "TOZ", "JOV", "KEZ", "HOV",
};

// N is deduced from the array itself, so the bound follows a table when names are added. The
// tables passed here hold string literals, so the returned pointer stays valid for the whole run,
// provided the fallback is a literal too.
template <size_t N>
const char* Lookup(const char* const (&table)[N], int32_t index, const char* fallback) {
    // Index N is already outside: with the 18 flow states, 17 is the last one found and 18 gives
    // the fallback.
    if (index < 0 || static_cast<size_t>(index) >= N) return fallback;
    return table[index];
}

// The fighter node whose position the queries report.
constexpr int32_t kPositionNode = 25;

// Header bytes of the action script file that the name lookup reads.
constexpr size_t kActionCountOffset = 12;
// The four bytes here hold the file offset of a table with one 4-byte entry per action; a zero
// entry marks an index that has no action.
constexpr size_t kActionTableOffset = 20;
// The four bytes here hold the offset of a second table, parallel to the action table: the same
// index picks the action in one and the offset of its name in the other.
constexpr size_t kActionNameTableOffset = 28;

// Copies the bytes instead of casting the pointer, because the offsets come from file data and
// need not be aligned to four. The value is taken in the machine's own byte order.
uint32_t ReadU32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Null until SetRootSceneView installs a view. The pointer is borrowed and never deleted here, so
// the view must stay alive for as long as it is installed.
IRootSceneView* g_rootView = nullptr;

// Answers the queries from the live game. The class has no data members: a query looks its objects
// up again when it is called, so scenes may come and go between calls. Missing objects are
// reported in the answer, either as false with an out parameter or as a stand-alone value such as
// -1, 0 or an empty string. Many scene queries start at GetRootController and walk down through
// current events and child controllers; others ask a scene class for its active instance.
class RunningGame final : public IGameStateSource {
public:
    // Null means that no view is installed or that the view has no controller yet. The methods
    // that start their walk here test for it and then give their empty answer.
    Event::IEventController* GetRootController() override {
        return g_rootView != nullptr ? g_rootView->GetRootController() : nullptr;
    }

    // Needs an existing battle system, as do the other queries that go straight to its instance.
    bool HasFighterUnit() override {
        const auto* battle = Game::Battle::System::GetInstance();
        // The cast gives null both for a missing unit and for a unit of another type, so one
        // comparison covers the two cases.
        return dynamic_cast<Game::Battle::Chara::IUnit*>(
                   battle->GetUnit(Game::Battle::kUnitChara)) != nullptr;
    }

    // False means only that the side has no actor. True does not promise a full view, because an
    // actor that is not the concrete fighter class fills in just its state kind.
    bool GetFighter(int32_t side, FighterView* out) override {
        Game::Battle::Chara::IActor* actor = Game::Battle::System::GetInstance()->GetActor(side);
        // On this path the caller's view is left untouched; after it, the view is reset, so
        // nothing from an earlier query survives in it.
        if (actor == nullptr) return false;
        *out = FighterView{};
        // The state kind is available through the actor interface, so it is read before the cast
        // that the remaining values depend on.
        out->stateKind = actor->GetStateKind();
        const auto* fighter = dynamic_cast<const Game::Battle::Chara::Actor*>(actor);
        // Still a success: the view has its state kind, and the other fields keep the defaults of
        // a fresh FighterView.
        if (fighter == nullptr) return true;
        out->facingRight = fighter->GetFacing() != 0;
        // A fighter without a position for this node leaves x and y at their defaults. Only the
        // first two components are reported.
        if (const float* position = fighter->GetPartPosition(kPositionNode)) {
            out->x = position[0];
            out->y = position[1];
        }
        fighter->GetLastDamage(&out->damage);
        fighter->GetComboDamage(&out->comboDamage);
        out->frame = fighter->GetCurrentFrame();
        out->charaId = fighter->GetCharaId();
        fighter->GetVitality(&out->vitality);
        // The fighter shows its revenge gauge as a ratio to its maximum.
        fighter->GetLevelGaugeRatio(&out->revenge);
        // Since the gauge above is already a ratio, the maximum is the fixed-point one and not the
        // fighter's own gauge size. Dividing revenge by revengeMax gives the filled share.
        out->revengeMax = Game::kFixedOne;
        out->actionIndex = fighter->GetCurrentAction();
        // Data and size are set together, because ActionNameFromFile needs the size to bound its
        // reads. Without a file both keep their defaults.
        if (const Game::Battle::Action::ActionFile* file = fighter->GetActionFile()) {
            out->actionData = file->GetBytes();
            out->actionSize = file->GetSize();
        }
        // The fighter's colour fade ("1p.fade", "2p.fade").
        out->fadeActive = fighter->Fields().members.colourFadeActive != 0;
        // The tint is copied whether or not a fade is running, so it must be read together with
        // fadeActive.
        for (int c = 0; c < 4; ++c) out->fadeTint[c] = fighter->Fields().colourFade[c];
        return true;
    }

    // The raw number; FlowStateName turns it into text.
    int32_t GetFlowState() override { return Game::Battle::System::GetInstance()->GetFlowState(); }

    // The query speaks of status flags, but what it tests are the battle's stop flags. How a mask
    // with several bits is judged is up to TestStopFlags.
    bool TestStatusFlags(uint32_t mask) override {
        return Game::Battle::System::GetInstance()->TestStopFlags(mask);
    }

    // Both out parameters are written together, and only when a stage unit exists; on false they
    // keep what the caller had in them.
    bool GetStage(int32_t* stageIndex, float* roundFrame) override {
        Game::Battle::Stage::Unit* stage = Game::Battle::GetStageUnit();
        if (stage == nullptr) return false;
        *stageIndex = stage->GetStage();
        *roundFrame = stage->GetRoundFrame();
        return true;
    }

    // A box counts from either of two services, the ordinary one and the top one. Before the root
    // scene has a current event the answer is false without asking them.
    bool IsMessageBoxShown() override {
        Event::IEventController* root = GetRootController();
        // A root controller comes only from an installed view.
        if (root == nullptr || root->GetCurrentEvent() == nullptr) return false;
        const GameEvents::MessageBoxUtil* main = g_rootView->GetDialogService();
        const GameEvents::MessageBoxUtil* top = g_rootView->GetTopDialogService();
        return (main != nullptr && main->IsActive(0)) || (top != nullptr && top->IsActive(0));
    }

    // Asks whether a service waits for input, while IsMessageBoxShown asks whether it is active. A
    // true answer there therefore does not guarantee a text here.
    std::string GetShownDialog() override {
        Event::IEventController* root = GetRootController();
        if (root == nullptr || root->GetCurrentEvent() == nullptr) return std::string();
        // The order decides which text is given when both services wait: the ordinary one is asked
        // first and the top one only after it.
        for (const GameEvents::MessageBoxUtil* service :
             {g_rootView->GetDialogService(), g_rootView->GetTopDialogService()})
            if (service != nullptr && service->IsWaitingInput(0)) return service->GetShownTextId();
        return std::string();
    }

    int32_t GetSaveState() override { return Game::SaveDataController::GetInstance().GetState(); }
    bool IsSaveEnabled() override {
        return Game::SaveDataController::GetInstance().IsSaveEnabled();
    }
    // Only a slot in state 1 counts as used. Slots in states 1, 0, 1 give 2.
    int32_t GetUsedReplaySlots() override {
        const Game::ReplayInfoList& list = Game::SaveDataController::GetInstance().GetReplayInfoList();
        int32_t used = 0;
        for (int32_t slot = 0; slot < list.GetSlotCount(); ++slot)
            if (list.GetSlot(slot)->state == 1) ++used;
        return used;
    }
    // Zero stands both for a record with no time in it and for no record at all.
    int64_t GetPlayTime() override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        // Read as the last save or page left it: the harness takes no clock into the record.
        return progress != nullptr
                   ? static_cast<int64_t>(progress->GetPlayerRecord().GetSampledPlayTime())
                   : 0;
    }
    float GetAppliedGamma() override { return Game::GetLastAppliedGamma(); }
    // Page numbers are passed on as the menu gives them, and -1 says that the current scene is not
    // the main menu.
    int32_t GetMenuPage() override {
        GameEvents::MainMenu* menu = CurrentMainMenu();
        return menu != nullptr ? menu->GetCurrentPage() : -1;
    }
    int32_t GetMenuList() override {
        GameEvents::MainMenu* menu = CurrentMainMenu();
        // The item movie's list: the versus pages open inside the scene's versus list.
        return menu != nullptr ? menu->GetItem()->GetCurrentList() : -1;
    }
    // A missing record reads as 0, the same as a word that holds zero.
    int32_t GetVersusWord(int32_t record, int32_t word) override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        return progress != nullptr ? progress->GetVersusWord(record, word) : 0;
    }
    // Taken from the running versus mode's status, not from the saved record, so it falls back to
    // 0 once no mode is active.
    int32_t GetVersusBattles(int32_t player) override {
        const GameEvents::VsMode* mode = GameEvents::VsMode::GetActive();
        return mode != nullptr ? mode->GetPlayerStatus(player).battles : 0;
    }
    // ---- bonus stages ----
    int32_t GetBonusBest(int32_t kind) override {
        // Two sources are needed: the running mode tells which selection was made, and the
        // progress record holds the best result for it.
        const GameEvents::BonusMode* mode = GameEvents::BonusMode::GetActive();
        const Game::ProgressData* progress = Game::GetRootProgressData();
        // The selection's valid mark must be tested before its bytes are used, since byte 0
        // becomes the key of the lookup below. Only selection 0 is consulted.
        if (mode == nullptr || progress == nullptr || mode->GetSelection(0).valid == 0) return -1;
        return GameEvents::BonusBestOf(progress, mode->GetSelection(0).bytes[0], kind);
    }
    // The conditional operator binds last, so this is 1 when a battle exists and shows its result,
    // and 0 otherwise. The other "shown" queries returning a number use the same form.
    int32_t IsBonusResultShown() override {
        const GameEvents::BonusBattle* battle = GameEvents::BonusBattle::GetActive();
        return battle != nullptr && battle->IsResultShown() ? 1 : 0;
    }
    // ---- end of bonus stages ----
    // ---- trials ----
    int32_t GetTrialLevel() override {
        // Level 0 can be told apart from no running trial mode, which gives -1.
        GameEvents::TrialMode* mode = GameEvents::TrialMode::GetActive();
        return mode != nullptr ? mode->GetTrialData().level : -1;
    }
    int32_t GetTrialStep() override {
        // The step belongs to the battle and not to the mode, so it reads -1 while the trial mode
        // is active without a battle.
        const GameEvents::TrialBattle* battle = GameEvents::TrialBattle::GetActive();
        return battle != nullptr ? battle->GetLastStep() : -1;
    }
    // Zero covers both a trial not yet cleared and a missing progress record.
    int32_t IsTrialCleared(int32_t fighter, int32_t level) override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        return progress != nullptr && progress->IsTrialCleared(fighter, level) ? 1 : 0;
    }
    int32_t IsTrialResultShown() override {
        const GameEvents::TrialBattle* battle = GameEvents::TrialBattle::GetActive();
        return battle != nullptr && battle->IsResultShown() ? 1 : 0;
    }
    std::string GetTrialPercentage() override { return GameEvents::ShownTrialPercentage(); }
    // ---- end of trials ----
    int32_t IsVersusResultShown() override {
        const GameEvents::VsMode* mode = GameEvents::VsMode::GetActive();
        return mode != nullptr && mode->IsResultShown() ? 1 : 0;
    }
    // Zero wins is a real answer; -1 means that no result screen is shown or that the player is
    // neither 0 nor 1.
    int32_t GetVersusResultWins(int32_t player) override {
        const GameEvents::Result::VsPlayerInfo* info = ShownVersusResult(player);
        return info != nullptr ? static_cast<int32_t>(info->Wins) : -1;
    }
    int32_t GetVersusResultWinMark(int32_t player, int32_t kind) override {
        const GameEvents::Result::VsPlayerInfo* info = ShownVersusResult(player);
        // The kind indexes an array, so it is limited to 0 through 6 before the read. The player
        // number has already been checked by ShownVersusResult.
        if (info == nullptr || kind < 0 || kind >= 7) return -1;
        return static_cast<int32_t>(info->WinMarks[kind]);
    }
    int32_t GetVersusScreenProgress() override {
        const GameEvents::VersusScene* screen = GameEvents::VersusScene::GetShown();
        // A shown screen may still lack its control, so both steps are tested and either gap gives
        // -1.
        const GameEvents::Versus::Control* control = screen != nullptr ? screen->GetControl() : nullptr;
        return control != nullptr ? control->GetProgress() : -1;
    }
    int32_t GetCharaSelectState() override {
        GameEvents::CharaSelect::Control* control = ShownCharaSelect();
        return control != nullptr ? control->GetState() : -1;
    }
    // The value is the state of the window this player has open; -1 covers no screen, no control
    // and no open window alike.
    int32_t GetCharaSelectWindow(int32_t player) override {
        // The static cast does no check at run time. It relies on ShownCharaSelect returning only
        // controls of this kind, so another kind of control would need a checked cast here and in
        // GetCharaSelectStep. A null control stays null through the cast.
        auto* control = static_cast<GameEvents::CharaSelect::ControlDLC4*>(ShownCharaSelect());
        GameEvents::CharaSelect::IMovieWindow* window =
            control != nullptr ? control->GetCurrentWindow(player) : nullptr;
        return window != nullptr ? window->GetState() : -1;
    }
    int32_t GetCharaSelectStep(int32_t player) override {
        auto* control = static_cast<GameEvents::CharaSelect::ControlDLC4*>(ShownCharaSelect());
        return control != nullptr ? control->GetStepIndex(player) : -1;
    }
    // On false the out parameter is not written. That happens without a progress record, without a
    // custom record for this list and fighter, or with a byte position outside the record.
    bool GetCharaCustomByte(int32_t list, int32_t fighter, int32_t byte, int32_t* out) override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        const Game::CharaCustomData* record =
            progress != nullptr ? progress->GetCharaCustomData(list, fighter) : nullptr;
        // The bound comes from the array in the record, so it follows a change of its size. The
        // null test comes first because the read below goes through the record.
        if (record == nullptr || byte < 0 || byte >= static_cast<int32_t>(sizeof record->bytes))
            return false;
        *out = record->bytes[byte];
        return true;
    }
    bool GetFighterUse(int32_t fighter, int32_t* out) override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        // The fighter number is checked before it reaches the record lookup: 0 is the first
        // accepted value and kFighters the first one refused.
        if (progress == nullptr || fighter < 0 || fighter >= Game::PlayerRecord::kFighters)
            return false;
        *out = progress->GetPlayerRecord().GetFighterWord(fighter, Game::PlayerRecord::kUseCount);
        return true;
    }
    // False means there is no record to ask. An item that is still locked gives true with 0 in the
    // out parameter.
    bool GetItemUnlocked(int32_t item, int32_t* out) override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        if (progress == nullptr) return false;
        *out = progress->IsItemUnlocked(item) ? 1 : 0;
        return true;
    }
    // Only the versus character select has a join state. With the training select on screen the
    // cast fails and the answer is -1, the same as with no select at all.
    int32_t GetCharaSelectJoined() override {
        const auto* scene =
            dynamic_cast<const GameEvents::VsCharaSelect*>(GameEvents::CharaSelectScene::GetShown());
        return scene != nullptr ? scene->GetJoinState() : -1;
    }
    int32_t GetTrainingSetting(int32_t n) override {
        return Game::Battle::Training::Manager::GetInstance()->GetSetting(n);
    }
    int32_t GetTrainingRecordState() override {
        return Game::Battle::Training::Manager::GetInstance()->GetRecordState();
    }
    // This is the battle system's life cycle, a different number from the one GetFlowState
    // reports, so FlowStateName does not apply to it.
    int32_t GetBattleState() override {
        return Game::Battle::System::GetInstance()->GetLifeCycleState();
    }
    int32_t GetPauseFocus() override {
        auto* pause = dynamic_cast<Game::Battle::Pause::Unit*>(
            Game::Battle::System::GetInstance()->GetUnit(Game::Battle::kUnitPause));
        Game::Pause::IPauseMenuManager* manager = pause != nullptr ? pause->GetManager() : nullptr;
        // Testing the manager is enough before using pause, because a manager is only obtained
        // from a pause unit that exists. A closed menu may still have a manager, hence the
        // separate question whether it is open.
        return manager != nullptr && pause->IsOpen() ? manager->GetFocus() : -1;
    }
    int32_t GetPauseListStep() override {
        const Game::Pause::CommandList* list = OpenCommandList();
        return list != nullptr ? list->GetStep() : -1;
    }
    // Gives 1 while the list shows its key view, 0 for another view, and -1 when no list is open
    // or it has no view yet.
    int32_t GetPauseListView() override {
        Game::Pause::CommandList* list = OpenCommandList();
        // The null test must precede the comparison below: if the current view and the key view
        // were both null, they would compare equal and be reported as 1.
        if (list == nullptr || list->GetCurrentView() == nullptr) return -1;
        return list->GetCurrentView() == list->GetKeyViewMovie() ? 1 : 0;
    }
    // The session holder, its session and the finder are expected to exist; only the root services
    // and their icon are treated as optional.
    SessionView GetSession() override {
        SessionView view;
        const Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
        view.state = session->GetState();
        view.host = session->IsHost();
        view.members = session->GetMemberCount();
        const uint32_t searches = Ssnsys::GetEmbeddedSessionFinder()->GetSearchCount();
        // The count is unsigned and the view's field signed, so large counts are held at the top:
        // 3000000000 is reported as 2147483647 and does not turn negative.
        view.searches = searches > INT32_MAX ? INT32_MAX : static_cast<int32_t>(searches);
        GameEvents::IRootServices* root = GameEvents::GetRootServices();
        const GameEvents::NetIcon* icon = root != nullptr ? root->GetNetIcon() : nullptr;
        // An icon object may exist while nothing is shown; only a state other than 0 counts as
        // shown.
        view.netIconShown = icon != nullptr && icon->GetState() != 0;
        return view;
    }
    // ---- the boot, the edition mark and the network icon ----
    MarksView GetMarks() override {
        MarksView view;
        // The boot values are asked from the class itself, so they are filled in even when the
        // root services do not exist.
        view.bootStep = GameEvents::GameBoot::GetLastStep();
        view.bootFonts = GameEvents::GameBoot::GetLastFontsReady();
        GameEvents::IRootServices* root = GameEvents::GetRootServices();
        // The mark and the icon are tested separately, so one can be reported while the other is
        // missing. The fields of a missing one keep the defaults of MarksView.
        if (const GameEvents::EditionMark* mark = root != nullptr ? root->GetEditionMark() : nullptr) {
            view.editionCall = mark->GetLastCall();
            view.editionType = mark->GetType();
        }
        if (const GameEvents::NetIcon* icon = root != nullptr ? root->GetNetIcon() : nullptr) {
            view.netIconState = icon->GetState();
            view.netIconY = icon->GetSentY();
        }
        return view;
    }
    // The arcade mode's status, notice and runs.
    ArcadeView GetArcade() override {
        ArcadeView view;
        GameEvents::ArcadeMode* mode = GameEvents::ArcadeMode::GetActive();
        // Without an active arcade mode the caller gets a default view, so the defaults of
        // ArcadeView are what "no arcade" looks like.
        if (mode == nullptr) return view;
        GameEvents::Arcade::ModeStatus& status = mode->GetModeStatus();
        // State and countdown are read for both sides, while stage and wins depend on that side
        // having a run. A side without a run keeps the default stage and wins beside a real state.
        for (int32_t side = 0; side < 2; ++side) {
            view.state[side] = status.GetState(side);
            view.countdown[side] = status.GetContinueCountdown(side);
            const GameEvents::Arcade::PlayerEntry* entry = mode->GetPlayerEntry(side);
            // An entry may exist without a run, so both pointers are tested before the progress is
            // read.
            if (entry != nullptr && entry->run != nullptr) {
                view.stage[side] = entry->run->progress.GetStageNumber();
                view.wins[side] = entry->run->progress.wins;
            }
        }
        // The kind is taken only while a notice is on screen; otherwise the field keeps its
        // default.
        if (mode->IsShowingNotice()) view.notice = mode->GetNotifier().GetKind();
        return view;
    }
    bool GetFighterRecordWord(int32_t fighter, int32_t word, int32_t* out) override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        // Only the best carry and best difficulty words can be read through this query. Another
        // word number is refused even if the record has it, and the out parameter is left alone.
        if (progress == nullptr || fighter < 0 || fighter >= Game::PlayerRecord::kFighters ||
            (word != Game::PlayerRecord::kBestCarry && word != Game::PlayerRecord::kBestDifficulty))
            return false;
        *out = progress->GetPlayerRecord().GetFighterWord(fighter, word);
        return true;
    }
    std::vector<uint8_t> GetBattleSetupImage() override {
        // The buffer gets its full size before the write, because WriteBattleSetup is handed only
        // a pointer and cannot see how much room there is.
        std::vector<uint8_t> image(Game::kBattleSetupBytes);
        Game::WriteBattleSetup(*Game::Battle::System::GetInstance()->GetSetup(), image.data());
        return image;
    }

    // The benchmark and the manual.
    int32_t GetBenchStep() override {
        // The step is valid from the start of the run, unlike rank and average, which wait for
        // kStepShowing.
        const GameEvents::GameBenchmark* bench = GameEvents::GameBenchmark::GetRunning();
        return bench != nullptr ? bench->GetStep() : -1;
    }
    std::string GetBenchRank() override {
        const GameEvents::GameBenchmark* bench = GameEvents::GameBenchmark::GetRunning();
        // Results are handed out only from the showing step on; earlier the rank is an empty
        // string, which keeps it apart from a real one-letter rank.
        if (bench == nullptr || bench->GetStep() < GameEvents::GameBenchmark::kStepShowing)
            return {};
        // The rank is a single character, so the string is built from a count of one and that
        // character.
        return std::string(1, bench->GetResults().rank);
    }
    float GetBenchAverage() override {
        const GameEvents::GameBenchmark* bench = GameEvents::GameBenchmark::GetRunning();
        // The same gate as for the rank. Here an early call gives 0, so a caller who must tell the
        // cases apart should look at GetBenchStep first.
        if (bench == nullptr || bench->GetStep() < GameEvents::GameBenchmark::kStepShowing)
            return 0.0f;
        return bench->GetResults().average;
    }
    // A running manual may not have its pages yet; that case and no manual both give -1, here and
    // in GetManualPage.
    int32_t GetManualView() override {
        GameEvents::GameManual* manual = GameEvents::GameManual::GetRunning();
        return manual != nullptr && manual->GetPages() != nullptr
                   ? manual->GetPages()->GetViewState()
                   : -1;
    }
    int32_t GetManualPage() override {
        GameEvents::GameManual* manual = GameEvents::GameManual::GetRunning();
        return manual != nullptr && manual->GetPages() != nullptr ? manual->GetPages()->GetPage()
                                                                  : -1;
    }

private:
    // The command list of the open pause menu while that panel runs.
    static Game::Pause::CommandList* OpenCommandList() {
        // Gets the list in three steps: the pause unit must exist and be open, its manager must be
        // the panel kind, and the layout must have a command list that is running. Failing one of
        // them gives null, which GetPauseListStep and GetPauseListView report as -1.
        auto* pause = dynamic_cast<Game::Battle::Pause::Unit*>(
            Game::Battle::System::GetInstance()->GetUnit(Game::Battle::kUnitPause));
        // A closed or missing menu passes null into the cast, which gives null again, so the
        // single test below covers these cases and a manager of another kind.
        auto* manager = dynamic_cast<Game::Pause::PanelPauseMenuManager*>(
            pause != nullptr && pause->IsOpen() ? pause->GetManager() : nullptr);
        if (manager == nullptr) return nullptr;
        // A negative panel number means this layout has no command list. It is ruled out before
        // the number is used to ask for a panel's step.
        const int32_t panel = manager->GetLayout().commandList;
        return panel >= 0 && manager->GetPanelStep(panel) == Game::Pause::kStepRunning
                   ? &manager->GetCommandList()
                   : nullptr;
    }
    // The control of the character select on screen (the versus or the training one); its only
    // kind is this edition's.
    // The numbers the running versus mode's result screen shows of a player (the summary's, as
    // handed over by the battle scene), null while no result screen is shown.
    static const GameEvents::Result::VsPlayerInfo* ShownVersusResult(int32_t player) {
        GameEvents::VsMode* mode = GameEvents::VsMode::GetActive();
        // The player number is checked here for both callers, since GetInfo returns a reference
        // and so has no way to report a missing player.
        if (mode == nullptr || !mode->IsResultShown() || (player != 0 && player != 1))
            return nullptr;
        Event::IEventController* scenes = mode->GetChildController();
        // The result flag belongs to the mode, but the numbers belong to the battle scene. The
        // mode's current child must therefore still be that scene, or null is returned.
        const auto* battle = dynamic_cast<const GameEvents::VsBattle*>(
            scenes != nullptr ? scenes->GetCurrentEvent() : nullptr);
        const GameEvents::Result::Vs* summary = battle != nullptr ? battle->GetSummary() : nullptr;
        // The pointer refers to data reached through the scene's summary, so callers read it at
        // once and do not keep it for a later frame.
        return summary != nullptr ? &summary->GetInfo(player) : nullptr;
    }
    // Gives the control under its base type. GetCharaSelectState needs no more than that; the
    // window and step queries cast it down.
    static GameEvents::CharaSelect::Control* ShownCharaSelect() {
        const GameEvents::CharaSelectScene* select = GameEvents::CharaSelectScene::GetShown();
        return select != nullptr ? select->GetControl() : nullptr;
    }
    // ---- the options (the option screens and the mix) ----
    bool GetOptionValue(const char* name, float* out) override {
        // The name is offered to one group after another, and a false from a helper only means
        // that the search goes on. Thus "pd.state" away from the player data scene passes through
        // the later groups and finally fails the "option." prefix test, giving false.
        if (GetPlayerDataValue(name, out)) return true;
        // ---- what the presents show (the input latency): "frame.update" (the updates begun, this
        // one counted), "frame.presents" (the presents made), "frame.shown" (the update whose
        // lists the last present showed), "frame.threaded" (1 while a rendering thread draws) ----
        if (std::strncmp(name, "frame.", 6) == 0) {
            const Afx::System* platform = Afx::System::GetInstance();
            if (std::strcmp(name, "frame.update") == 0) {
                *out = static_cast<float>(platform->GetUpdateCount());
                return true;
            }
            if (std::strcmp(name, "frame.presents") == 0) {
                *out = static_cast<float>(platform->GetPresentedFrames());
                return true;
            }
            if (std::strcmp(name, "frame.shown") == 0) {
                *out = static_cast<float>(platform->GetShownUpdate());
                return true;
            }
            if (std::strcmp(name, "frame.threaded") == 0) {
                *out = platform->IsRenderThreadEnabled() != 0 ? 1.0f : 0.0f;
                return true;
            }
        }
        // ---- end of what the presents show ----
        // ---- the movie scenes and the credits: the movie on screen ----
        if (std::strcmp(name, "movie.subtitle") == 0) {
            *out = static_cast<float>(GameEvents::GetMovieSceneStatus().subtitle);
            return true;
        }
        if (std::strcmp(name, "movie.volume") == 0) {
            *out = GameEvents::GetMovieSceneStatus().volume;
            return true;
        }
        // The records the credits have sent to their roll.
        if (std::strcmp(name, "credit.records") == 0) {
            *out = static_cast<float>(GameEvents::GetCreditRecordsSent());
            return true;
        }
        // ---- end of the movie scenes ----
        int index = 0;
        // Receives the number of characters read through %n, which sscanf does not include in its
        // return value.
        int used = 0;
        if (GetKeyConfigValue(name, out)) return true;
        // Must come before the "option." part below. The names "option.youtube." and
        // "option.menu.row" share that prefix but are not fields of the settings read there, so
        // without this call they would end as false.
        if (GetDevicePagesValue(name, out)) return true;
        // The test on name[used] refuses trailing text. For "audio.category.3" used is 16 and
        // name[16] is the terminator; for "audio.category.3x" it is the x, and the name is not
        // accepted.
        if (std::sscanf(name, "audio.category.%d%n", &index, &used) == 1 && name[used] == '\0') {
            // Categories run from 0 to 7. A number outside fails at once, because no later group
            // could match the name.
            if (index < 0 || index >= 8) return false;
            *out = Game::Sound::GetCategoryVolume(index);
            return true;
        }
        // While the option screens run this is their working copy, so a test sees a changed value
        // before it is saved.
        const Game::OptionData* options = ShownOptions();
        if (options == nullptr || std::strncmp(name, "option.", 7) != 0) return false;
        // Seven characters are the length of "option.", so the comparisons below see only the rest
        // of the name.
        const char* field = name + 7;
        // Each part of the options may be null, so the branches test their own part and a missing
        // one makes just its own names fail.
        const auto* sound = options->GetSoundSetting();
        const auto* display = options->GetDisplaySetting();
        const auto* voice = options->GetVoiceSetting();
        const auto* hud = options->GetHUDPositionSetting();
        const auto* flags = options->GetEditionFlags();
        if (std::strcmp(field, "flags") == 0 && flags != nullptr) {
            *out = static_cast<float>(flags->GetFlagByte());
            return true;
        }
        if (hud != nullptr && field[0] == 'h' && std::strncmp(field, "hud.", 4) == 0 &&
            field[5] == '\0') {
            const char axis = field[4];
            // The axis must be a lower-case x, y or z, as in "option.hud.y"; another letter ends
            // the search with false.
            if (axis != 'x' && axis != 'y' && axis != 'z') return false;
            *out = static_cast<float>(axis == 'x' ? hud->GetX() : axis == 'y' ? hud->GetY()
                                                                              : hud->GetZ());
            return true;
        }
        // The checks run from left to right: index holds this name's number only after sscanf
        // returned 1, and the range test must pass before the array below is indexed.
        if (std::sscanf(field, "sound.%d%n", &index, &used) == 1 && field[used] == '\0' &&
            sound != nullptr && index >= 0 && index < Game::OptionSoundSetting::kBytes) {
            // The position in this list is the number in the name, and the last two are not in the
            // order of their getters: "option.sound.4" reads GetParam6 and "option.sound.5" reads
            // GetParam5.
            const int8_t bytes[] = {sound->GetParam1(), sound->GetParam2(), sound->GetParam3(),
                                    sound->GetParam4(), sound->GetParam6(), sound->GetParam5()};
            *out = bytes[index];
            return true;
        }
        if (std::sscanf(field, "display.%d%n", &index, &used) == 1 && field[used] == '\0' &&
            display != nullptr && index >= 0 && index < Game::OptionDisplaySetting::kBytes) {
            // As with the sound values, the place in the list is the number in the name, so
            // "option.display.0" reads GetParam1.
            const int values[] = {display->GetParam1(), display->GetParam2(),
                                  display->GetParam3(), display->GetParam4()};
            *out = static_cast<float>(values[index]);
            return true;
        }
        // The first two numbers are the general voice settings and the rest are one flag per
        // fighter, shifted by two. "option.voice.1" reads GetParam2, and "option.voice.7" reads
        // the flag of fighter 5.
        if (std::sscanf(field, "voice.%d%n", &index, &used) == 1 && field[used] == '\0' &&
            voice != nullptr && index >= 0 && index < 2 + Game::OptionVoiceSetting::kFighters) {
            *out = static_cast<float>(index == 0   ? voice->GetParam1()
                                      : index == 1 ? voice->GetParam2()
                                                   : voice->GetFlagByte(index - 2));
            return true;
        }
        return false;
    }
    // ---- the device option pages: "option.menu.row" (the option menu's cursor row, -1 off
    // the menu), "gfx.width|height|samples|vsync|framerate" (the platform's display settings
    // and frame-rate mode), "option.youtube.size|linked" (the video-upload page) ----
    bool GetDevicePagesValue(const char* name, float* out) {
        // The video-upload page: "option.youtube.size" (1: 640 x 360, 2: 1280 x 720) and
        // "option.youtube.linked" (1 while both account tokens are held; never the tokens).
        if (std::strncmp(name, "option.youtube.", 15) == 0) {
            const Game::OptionData* options = ShownOptions();
            const Game::OptionYoutubeSetting* account =
                options != nullptr ? options->GetYoutubeSetting() : nullptr;
            // Also reached when there are no options at all, since account is null in that case
            // too.
            if (account == nullptr) return false;
            if (std::strcmp(name + 15, "size") == 0) {
                *out = static_cast<float>(account->GetState());
            } else if (std::strcmp(name + 15, "linked") == 0) {
                // Looks only at whether the first character of each token is there. One token
                // alone does not count as linked.
                const bool linked = account->GetAuthorization()[0] != '\0' &&
                                    account->GetRefreshToken()[0] != '\0';
                *out = linked ? 1.0f : 0.0f;
            } else {
                return false;
            }
            return true;
        }
        // This name is answered with true even when the option menu is not on screen; the row is
        // then -1.
        if (std::strcmp(name, "option.menu.row") == 0) {
            GameEvents::GameOption* option = CurrentOption();
            Event::IEventController* screens =
                option != nullptr ? option->GetChildController() : nullptr;
            // The cast accepts only the menu itself. On one of the other option screens it gives
            // null, and the row stays -1.
            auto* menu = dynamic_cast<GameEvents::OptionMenuEvent*>(
                screens != nullptr ? screens->GetCurrentEvent() : nullptr);
            GameEvents::OptionUIMenu* page = menu != nullptr ? menu->GetPage() : nullptr;
            GFx::Value row;
            // Preset to the answer for no menu, because the movie is asked only if the page
            // exists, its movie is valid and the call into it succeeds.
            int32_t index = -1;
            if (page != nullptr && page->GetMovie()->IsValid() &&
                page->GetMovie()->InvokeNoArgs("GetDynWndItemIndex", &row))
                Game::MovieArgToInt(GFx::ValueArray{row}, 0, &index);
            *out = static_cast<float>(index);
            return true;
        }
        if (std::strncmp(name, "gfx.", 4) != 0) return false;
        Afx::System* system = Afx::System::GetInstance();
        const Afx::DisplaySettings* d =
            system != nullptr ? system->GetDisplaySettings() : nullptr;
        // Covers both a missing platform system and one without display settings, so the field
        // reads below need no further test.
        if (d == nullptr) return false;
        // Width, height, samples and vsync come from the display settings, while the frame-rate
        // mode comes from the system object. For vsync any present interval other than 0 becomes
        // 1, so the interval itself cannot be read here.
        const char* field = name + 4;
        if (std::strcmp(field, "width") == 0) {
            *out = static_cast<float>(d->width);
        } else if (std::strcmp(field, "height") == 0) {
            *out = static_cast<float>(d->height);
        } else if (std::strcmp(field, "samples") == 0) {
            *out = static_cast<float>(d->multiSampleCount);
        } else if (std::strcmp(field, "vsync") == 0) {
            *out = d->presentInterval != 0 ? 1.0f : 0.0f;
        } else if (std::strcmp(field, "framerate") == 0) {
            *out = static_cast<float>(system->GetFrameRateMode());
        } else {
            return false;
        }
        return true;
    }
    // ---- end of the device option pages ----
    // ---- the controller options: the live key configuration ----
    // "keyconfig.<device>.<mask>": of the device at that place of the pad system's device list,
    // the key code a keyboard gives the game mask (0 none), or the pad button giving it in its
    // battle table (-1 none; an XInput pad's d-pad entries, which follow its stick, left out).
    static bool GetKeyConfigValue(const char* name, float* out) {
        int device = 0;
        unsigned mask = 0;
        int used = 0;
        // Two conversions must succeed, and %n is not counted among them. "keyconfig.0.16" gives
        // device 0 and mask 16, with used at 14, where the name ends.
        if (std::sscanf(name, "keyconfig.%d.%u%n", &device, &mask, &used) != 2 ||
            name[used] != '\0')
            return false;
        Pad::System* pads = Pad::System::GetInstance();
        if (device < 0 || device >= pads->GetDeviceCount()) return false;
        const int kind = pads->GetDeviceKindAt(device);
        // The place in the device list and the device index are different numbers. The kind is
        // asked by place, but the bindings need the index, so the place is translated first.
        const Pad::DeviceBindings* b = pads->GetDeviceBindings(pads->GetDeviceIndexAt(device));
        if (b == nullptr) return false;
        if (kind == Pad::kPadKindKeyboard) {
            *out = static_cast<float>(b->FindBattleKey(mask));
            return true;
        }
        *out = -1.0f;
        // For an XInput pad the search starts at entry 4, past the d-pad entries. If entries 2 and
        // 6 both held the mask, the answer would be 6 on such a pad and 2 on another pad.
        for (int j = kind == Pad::kPadKindXInput ? 4 : 0; j < Pad::kButtonTableSize; ++j) {
            // The whole value is compared, not single bits, so an entry combining two masks does
            // not match either of them. The first match wins, and without one the -1 set above
            // remains.
            if (b->battleButtons[j] == mask) {
                *out = static_cast<float>(j);
                break;
            }
        }
        return true;
    }
    bool GetOptionText(const char* name, std::string* out) override {
        // A false here may mean another name or that the player data scene is not running. In the
        // second case "pd.text" matches nothing below and the result is false.
        if (GetPlayerDataText(name, out)) return true;
        // ---- the movie scenes: the path of the movie on screen ("" for none) ----
        if (std::strcmp(name, "movie.path") == 0) {
            *out = GameEvents::GetMovieSceneStatus().path;
            return true;
        }
        // ---- end of the movie scenes ----
        if (std::strcmp(name, "option.scene") != 0) return false;
        // Unlike an unknown name, "option.scene" is answered with true even when no option screen
        // runs; the text is then empty.
        GameEvents::GameOption* option = CurrentOption();
        Event::IEventController* screens = option != nullptr ? option->GetChildController() : nullptr;
        Event::EventBase* screen = screens != nullptr ? screens->GetCurrentEvent() : nullptr;
        *out = screen != nullptr ? screen->GetName() : "";
        return true;
    }
    // Walks two levels down: the root controller's current event is the game, and the current
    // event of the game's child controller is the scene. Each step may be missing during a scene
    // change, so each is tested, and the final cast gives null for a null or different scene.
    GameEvents::GameOption* CurrentOption() {
        Event::IEventController* root = GetRootController();
        Event::EventBase* game = root != nullptr ? root->GetCurrentEvent() : nullptr;
        Event::IEventController* scenes = game != nullptr ? game->GetChildController() : nullptr;
        Event::EventBase* scene = scenes != nullptr ? scenes->GetCurrentEvent() : nullptr;
        return dynamic_cast<GameEvents::GameOption*>(scene);
    }
    // The working copy while the option screens run, else the game's options.
    const Game::OptionData* ShownOptions() {
        // A null working copy while the option scene runs falls back to the game's own options.
        // Those may be missing as well, so callers test the result.
        GameEvents::GameOption* option = CurrentOption();
        if (option != nullptr && option->GetWorkingCopy() != nullptr) return option->GetWorkingCopy();
        return Game::GetRootOptionData();
    }

    // ---- the player data scene: "pd.state" (0 menu, 1 player record, 2 select, 3 character
    // record), "pd.window" (the record window shown, -1 off the record pages), "pd.fighter" (the
    // fighter shown, or the one the select opened on), "pd.cursor" (the menu item kept),
    // "pd.text" (the record window's last page text), "record.F.W" (a fighter's record word)
    GameEvents::PlayerData* CurrentPlayerData() {
        // The same walk as in CurrentOption, ending in a cast to the player data scene; another
        // current scene gives null.
        Event::IEventController* root = GetRootController();
        Event::EventBase* game = root != nullptr ? root->GetCurrentEvent() : nullptr;
        Event::IEventController* scenes = game != nullptr ? game->GetChildController() : nullptr;
        Event::EventBase* scene = scenes != nullptr ? scenes->GetCurrentEvent() : nullptr;
        return dynamic_cast<GameEvents::PlayerData*>(scene);
    }
    bool GetPlayerDataValue(const char* name, float* out) {
        // "record.F.W": word W of fighter F's record, as the record pages read it.
        int fighter = 0, word = 0, used = 0;
        // "record.5.2" gives fighter 5 and word 2, with used at 10, where the name ends. This
        // group needs only the progress record, so it works outside the player data scene, unlike
        // the "pd." names.
        if (std::sscanf(name, "record.%d.%d%n", &fighter, &word, &used) == 2 && name[used] == '\0') {
            const Game::ProgressData* progress = Game::GetRootProgressData();
            if (progress == nullptr) return false;
            *out = static_cast<float>(progress->GetPlayerRecord().GetFighterWord(fighter, word));
            return true;
        }
        if (std::strncmp(name, "pd.", 3) != 0) return false;
        GameEvents::PlayerData* scene = CurrentPlayerData();
        if (scene == nullptr) return false;
        GameEvents::IPlayerDataUI* main = scene->GetMainWindow();
        // Only the record pages have page parameters. Off them page is null, and "pd.window" is
        // answered with -1 instead of failing.
        const GameEvents::PlayerDataPageParam* page = main != nullptr ? main->GetPageParam() : nullptr;
        if (std::strcmp(name, "pd.state") == 0) {
            *out = static_cast<float>(scene->GetPageState());
        } else if (std::strcmp(name, "pd.window") == 0) {
            *out = page != nullptr ? static_cast<float>(page->window) : -1.0f;
        } else if (std::strcmp(name, "pd.fighter") == 0) {
            // On the select: the fighter it opened on.
            const int32_t key = scene->GetShownSortKey();
            // The fighter is chosen in three steps. A shown sort key of 0 or more is turned into
            // the fighter number; otherwise, in page state 2 with a select window, the fighter
            // that window was opened with is used; otherwise the answer is -1.
            const GameEvents::SimpleCharaSelectWindow* select = scene->GetSelectWindow();
            *out = static_cast<float>(key >= 0 ? Game::FindFighterBySortKey(key)
                                      : scene->GetPageState() == 2 && select != nullptr
                                          ? select->GetParam().fighter
                                          : -1);
        } else if (std::strcmp(name, "pd.cursor") == 0) {
            *out = static_cast<float>(GameEvents::GetPlayerDataMenuCursor());
        } else {
            return false;
        }
        return true;
    }
    bool GetPlayerDataText(const char* name, std::string* out) {
        if (std::strcmp(name, "pd.text") != 0) return false;
        GameEvents::PlayerData* scene = CurrentPlayerData();
        if (scene == nullptr) return false;
        *out = scene->GetShownText();
        return true;
    }

    // The root scene's current scene when it is the main menu.
    GameEvents::MainMenu* CurrentMainMenu() {
        // The same two-level walk as CurrentOption, but the scene is recognised by its name and
        // not by its type.
        Event::IEventController* root = GetRootController();
        Event::EventBase* game = root != nullptr ? root->GetCurrentEvent() : nullptr;
        Event::IEventController* scenes = game != nullptr ? game->GetChildController() : nullptr;
        Event::EventBase* scene = scenes != nullptr ? scenes->GetCurrentEvent() : nullptr;
        // This comparison is the only guard for the static cast below, so the name must stay
        // reserved for the main menu scene. If the scene were renamed, GetMenuPage and GetMenuList
        // would give -1 without any error.
        if (scene == nullptr || std::strcmp(scene->GetName(), "MainMenu") != 0) return nullptr;
        return static_cast<GameEvents::MainMenu*>(scene);
    }

    // ---- icon and title settings ----
    bool GetSettingValue(const char* name, int32_t* out) override {
        // The "progress." names need only this record. Without it they still return true with -1,
        // so false is left for names this method does not know.
        const Game::ProgressData* progress = Game::GetRootProgressData();
        if (std::strcmp(name, "progress.icon") == 0) {
            *out = progress != nullptr ? progress->GetSelectedIcon() : -1;
            return true;
        }
        if (std::strcmp(name, "progress.title") == 0) {
            *out = progress != nullptr ? progress->GetSelectedTitle() : -1;
            return true;
        }
        // Whether the player card shows on the menus (1) or not (0).
        if (std::strcmp(name, "progress.status_panel") == 0) {
            *out = progress != nullptr ? progress->GetStatusPanelFlag() : -1;
            return true;
        }
        const bool page = std::strcmp(name, "setting.page") == 0;
        const bool cue = std::strcmp(name, "setting.cue") == 0;
        // Past this line a name that is neither page nor cue can only be "setting.busy", which the
        // choice at the end relies on.
        if (!page && !cue && std::strcmp(name, "setting.busy") != 0) return false;
        Event::IEventController* root = GetRootController();
        Event::EventBase* game = root != nullptr ? root->GetCurrentEvent() : nullptr;
        Event::IEventController* scenes = game != nullptr ? game->GetChildController() : nullptr;
        // The three "setting." names give -1 unless the player setting scene is the current one,
        // so -1 for busy means "not there" and not "idle".
        const auto* setting = dynamic_cast<const GameEvents::PlayerSetting::SettingScene*>(
            scenes != nullptr ? scenes->GetCurrentEvent() : nullptr);
        if (setting == nullptr)
            *out = -1;
        else
            *out = page ? setting->GetPage() : cue ? setting->GetLastCue() : setting->IsBusy() ? 1 : 0;
        return true;
    }

    // ---- text entry and update notices ----
    int32_t GetKeyboardResult() override {
        // While an entry runs its result (0); once it ended, how it ended.
        auto* keyboard = dynamic_cast<CsSys::SoftwareKeyboard_PC*>(CsSys::GetSoftwareKeyboard());
        // The result calls below need the PC keyboard class, so another kind of keyboard is
        // answered like a missing one.
        if (keyboard == nullptr) return -1;
        // The two results come from different calls because an entry that has ended keeps its
        // outcome apart from the current one. A caller can therefore still read how it ended after
        // the keyboard has closed.
        return keyboard->IsOpen() ? keyboard->GetResult() : keyboard->GetLastResult();
    }
    std::string GetKeyboardText() override {
        // The text is available through the base class, so no cast to the PC keyboard is needed
        // here, unlike in GetKeyboardResult.
        CsSys::SoftwareKeyboard* keyboard = CsSys::GetSoftwareKeyboard();
        const char16_t* text = keyboard != nullptr ? keyboard->GetText() : nullptr;
        // The keyboard holds 16-bit characters and the queries use UTF-8, so the text is
        // converted. A keyboard without a text gives an empty string.
        return text != nullptr ? CsSys::WideToUtf8(text) : std::string();
    }
    int32_t GetUpdateInfoState() override {
        const GameEvents::UpdateInfo::UpdateInfo* info = RootUpdateInfo();
        // With no update window the state is 0, while GetUpdateInfoKind uses -1 for the same
        // situation.
        return info != nullptr ? info->GetWindowState() : 0;
    }
    int32_t GetUpdateInfoKind() override {
        const GameEvents::UpdateInfo::UpdateInfo* info = RootUpdateInfo();
        return info != nullptr ? info->GetLastKind() : -1;
    }
    // Reads the mask kept in the progress record, so it does not depend on the update window
    // existing.
    int32_t GetUpdateInfoSeen() override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        return progress != nullptr
                   ? static_cast<int32_t>(progress->GetExtensionInfo().GetUpdateInfoMask())
                   : 0;
    }

private:
    // Fetched again for each query, because the root services may not exist yet when a test starts
    // to ask.
    static GameEvents::UpdateInfo::UpdateInfo* RootUpdateInfo() {
        GameEvents::IRootServices* root = GameEvents::GetRootServices();
        return root != nullptr ? root->GetUpdateInfo() : nullptr;
    }
};

// One shared instance is enough, since the class keeps no state between calls.
RunningGame g_runningGame;
// Null means that no replacement is set and the running game answers.
IGameStateSource* g_source = nullptr;

}  // namespace

// Never returns null. The choice is made at each call, so a caller that keeps the pointer does not
// notice a later SetGameStateSource.
IGameStateSource* GetGameStateSource() {
    return g_source != nullptr ? g_source : &g_runningGame;
}

// Passing null goes back to the running game. The source is borrowed, so whoever sets it must
// reset it before destroying it.
void SetGameStateSource(IGameStateSource* source) {
    g_source = source;
}

// Passing null detaches the view, after which the queries that start from the root controller give
// their empty answers. This should be done before the view is destroyed.
void SetRootSceneView(IRootSceneView* view) {
    g_rootView = view;
}

const char* FlowStateName(int32_t state) {
    return Lookup(kFlowStateNames, state, "Unknown");
}

// Takes the number found in FighterView::stateKind. The names carry inner blanks, as in "STAND
// ->JUMP", so a comparison has to include them.
const char* StateKindName(int32_t kind) {
    return Lookup(kStateKindNames, kind, "Unknown");
}

const char* StageName(int32_t stage) {
    return Lookup(kStageNames, stage, "Unknown");
}

// The fallback here is in capitals, unlike the "Unknown" of the other name functions, which
// matters to code comparing the text.
const char* CharacterName(int32_t id) {
    return Lookup(kCharacterNames, id, "UNKNOWN");
}

// Converts a fixed-point number with 16 whole and 16 fraction bits. 98304 is 0x00018000, a whole
// part of 1 and a fraction of 32768 / 65536, giving 1.5.
float FixedToFloat(int32_t value) {
    // Working on the unsigned bits keeps the shift free of the sign; the cast of the upper half to
    // int16_t brings the sign back. For -32768 the bits are 0xFFFF8000, so the whole part is -1
    // and the fraction 0.5, giving -0.5.
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<float>(bits & 0xFFFFu) / 65536.0f +
           static_cast<float>(static_cast<int16_t>(bits >> 16));
}

// Reads the two tables named in the file's header and follows the index to a name. The offsets
// come from the data, so each one is checked against size before it is used, and a failed check
// gives "Unknown".
std::string ActionNameFromFile(const uint8_t* data, size_t size, int32_t index) {
    const std::string unknown = "Unknown";
    // The last header field read starts at byte 28 and is four bytes long, so a file needs at
    // least 32 bytes. This one test covers the reads at 12 and 20 as well.
    if (index < 0 || data == nullptr || size < kActionNameTableOffset + 4) return unknown;
    int16_t count;
    std::memcpy(&count, data + kActionCountOffset, sizeof(count));
    // The count is a signed 16-bit value, so a zero or negative count refuses all indexes.
    if (index >= count) return unknown;
    const uint32_t table = ReadU32(data + kActionTableOffset);
    const uint32_t names = ReadU32(data + kActionNameTableOffset);
    // Held in 64 bits so that the sums below cannot wrap. A table offset of 0xFFFFFFFC plus 4
    // would become 0 in 32 bits and pass the size check; here it stays 4294967296 and is refused.
    const uint64_t entry = static_cast<uint64_t>(index) * 4;
    // An offset of zero means the table is absent. The + 4 demands room for the whole entry: with
    // a size of 100 and a table at 40, index 14 ends exactly at 100 and is accepted, while index
    // 15 ends at 104 and is refused.
    if (table == 0 || names == 0 || table + entry + 4 > size || names + entry + 4 > size)
        return unknown;
    // An index below the count may still have no action. The name table is not consulted for it.
    if (ReadU32(data + table + entry) == 0) return unknown;
    // With the name table at 64, index 3 reads the four bytes at 76; they hold the name's offset
    // from the start of the file.
    const uint32_t name = ReadU32(data + names + entry);
    // Zero means the action has no name. Requiring an offset below size also keeps size - name in
    // the search below from wrapping.
    if (name == 0 || name >= size) return unknown;
    // The name must end inside the file.
    const void* end = std::memchr(data + name, '\0', size - name);
    if (end == nullptr) return unknown;
    // The terminator was found inside the data, so the string constructor stops there. It makes a
    // copy, and the result stays valid after the file data is released.
    return std::string(reinterpret_cast<const char*>(data + name));
}

}  // namespace Prelk::Yorn::Test
