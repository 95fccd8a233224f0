// The title screen: its movie and the attract part.
#include "scenes/offline/game_title.h"

#include <cstdio>
#include <iterator>

#include "data/menu/menu_resources.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "battle/system/battle_system.h"
#include "data/save/save_data_controller.h"
#include "data/tables/game_helpers.h"
#include "input/pad_system.h"
#include "scene/scene_announce.h"
#include "services/cs_sys.h"
#include "scenes/offline/boot/game_logos.h"
#include "scenes/offline/boot/root_services.h"
#include "sound/sound_manager.h"
#include "ui/message_box_util.h"
#include "ui/font_file_util.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/ui_language.h"
#include "video/video_controllers.h"

namespace Prelk::GameEvents {

namespace {
constexpr const char* kPressStartCodes[] = {"JPN", "ENG", "FRA", "ITA", "GER", "SPA",
                                            "KOR", "RUS", "POL", "DUT", nullptr, "NOR",
                                            "DAN", "FIN", "CHI", "CZE", "SWE", "BRA"};
constexpr uint32_t kTitleUiLayer = 0;
constexpr float kTitleTextSize = 24.0f;
constexpr int32_t kTitleTextStyle = 1;  // bold
constexpr uint32_t kTitleTextColor = 0xFFEB6ADC;
constexpr uint32_t kBuildInfoTextColor = 0xFFFFFFFF;
constexpr float kBuildInfoRect[4] = {50, 100, 1074, 300};

// The hidden sequence: up, up, down, down, left, right, then L1 and R1 pressed together.
Game::ButtonSequenceRecognizer MakeTitleSequence() {
    Game::ButtonSequenceRecognizer r;
    for (const Game::ButtonSequenceRecognizer::Step& step :
         {Game::ButtonSequenceRecognizer::Step{0x1}, {0x1}, {0x2}, {0x2}, {0x4}, {0x8},
          {0x100, 0x400}})
        r.GetSequence().push_back(step);
    r.Reset();
    return r;
}
Game::ButtonSequenceRecognizer titleSequence = MakeTitleSequence();
bool titleSequenceEntered = false;

// The main menu starts again from its first items after every visit to the title.
void ClearMenuCursors() {
    if (Game::ProgressData* progress = Game::GetRootProgressData()) progress->ClearMenuCursors();
}

MessageBoxUtil* OverlayDialogs() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetOverlayMessageBox() : nullptr;
}

// A draw-text manager over the loaded font movies with the title's text parameters.
void MakeTitleTextManager(GFx::TextManager* out, uint32_t color) {
    GFx::FontConfigHandle fonts;
    Game::FontFileUtil4GFx::GetInstance()->GetTranslation(&fonts);
    GFx::Manager::GetInstance()->CreateTextManager(out, fonts, 0, nullptr);
    GFx::TextParams params;
    params.Clear();
    out->GetDefaultTextParams(&params);
    params.SetFont(TitleTextFont(Game::GetUiLanguageIndex()))
        .SetFontSize(kTitleTextSize)
        .SetFontStyle(kTitleTextStyle)
        .SetColor(color);
    out->SetDefaultTextParams(params);
}
}  // namespace

const char* TitleTextFont(int32_t languageIndex) {
    switch (languageIndex) {
        case 0:
            return "FOT-RodinNTLG Pro B";
        case 6:
            return "TRS_WKRGothic";
        case 14:
            return "DFHeiW9-GB";
        default:
            return "TRS Rodin Latin B";
    }
}

const char* TitlePressStartCode(int32_t languageIndex) {
    if (languageIndex < 0 || languageIndex >= static_cast<int32_t>(std::size(kPressStartCodes)))
        return "ENG";
    return kPressStartCodes[languageIndex];
}

Game::ButtonSequenceRecognizer& TitleSequenceRecognizer() {
    return titleSequence;
}

bool IsTitleSequenceEntered() {
    return titleSequenceEntered;
}

void ResetTitleSequence() {
    titleSequence = MakeTitleSequence();
    titleSequenceEntered = false;
}

GameTitleWin32::GameTitleWin32(const Event::EventCreateParam* param) : EventBase(param) {
    // Whoever presses start next claims a device: none is anybody's yet.
    if (Pad::System* pads = Pad::System::GetInstance()) {
        pads->ReleaseDeviceClaims();
        pads->SetAssignmentRecord(1);
    }
}

GameTitleWin32::~GameTitleWin32() {
    Finalize();
}

void GameTitleWin32::Initialize() {
    ClearMenuCursors();
    // The menu music stops here and loads again with the main menu.
    IRootServices* root = GetRootServices();
    if (Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr)
        sounds->GetMenuBgm()->Unload();
    resource_.Load(kTitleMoviePath, nullptr, nullptr, nullptr);
}

int GameTitleWin32::IsInitialized() {
    return resource_.IsLoaded() || resource_.HasFailed() || resource_.GetUtil() == nullptr ? 1 : 0;
}

void GameTitleWin32::Start() {
    Event::AnnounceSceneStart(GetName());
    promptLeft_ = kTitlePromptFrames;
    attractLeft_ = kTitleAttractFrames;
    waitingForStart_ = false;
    if (resource_.IsLoaded()) {
        GFx::FileTableHandle table;
        resource_.GetFileTable(&table);
        GFx::Manager::GetInstance()->CreateMovie(&movie_, "title.gfx", table, nullptr, 0);
    }
    if (movie_.IsValid()) {
        const char* logo = AttractUsEnglishLocale() ? "vrim_r" : "vrim_tm";
        movie_.Invoke("SetTitleLogo", GFx::ValueArray{GFx::Value(logo), GFx::Value("disc")},
                      nullptr);
        // The rating mark is always shown on this platform.
        movie_.Invoke("SetESRB", GFx::ValueArray{GFx::Value("visible")}, nullptr);
        const char* code = TitlePressStartCode(Game::GetUiLanguageIndex());
        GFx::ValueArray args;
        if (code != nullptr) args.emplace_back(code);
        movie_.Invoke("SetLanguagePressStart", args, nullptr);
    } else {
        std::printf("scene: %s: no title movie\n", GetName());
        std::fflush(stdout);
    }
    ClearMenuCursors();
    MakeTitleTextManager(&textManagers_[0], kTitleTextColor);
    MakeTitleTextManager(&textManagers_[1], kBuildInfoTextColor);
    textManagers_[1].CreateText(&buildInfoText_, " ", kBuildInfoRect);
    buildInfoHold_ = kTitleBuildInfoHoldFrames;
    signInStep_ = 0;
    signInDialog_ = 0;
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kTitleUpdatePriority, 0, 0, "UPDATE");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::UpdateFirst));
    owner->AddPostUpdateTask(&postUpdateTask_, kTitlePostUpdatePriority, 0, 0, "POSTUPDATE");
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::PostUpdate));
    owner->AddRenderTask(&renderTask_, kTitleRenderPriority, 0, 0, "RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::Render));
    // The demo battle is created now and loads while the title shows.
    owner->ChangeEventByFlow(GetName(), 1, 0, 0);
    // No invitation is taken before the player is signed in.
    CsSys::SetInvitationAcceptable(0);
    CsSys::SetPresenceState(0, 0);
    owner->AddUpdateTask(&buildInfoTask_, 0, 0, 0, "BUILD INFO CHECK INPUT");
    if (!buildInfoTask_.IsNull())
        buildInfoTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::CheckBuildInfo));
    owner->AddUpdateTask(&sequenceTask_, 0, 0, 0, "ORVEX MODE CHECK INPUT");
    if (!sequenceTask_.IsNull())
        sequenceTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::CheckSequence));
}

void GameTitleWin32::CheckBuildInfo(Eva::EmTaskHandle*) {
    Pad::System* pads = Pad::System::GetInstance();
    const uint32_t held = pads != nullptr ? pads->GetAnyHold(Pad::kInputLayerFree) : 0;
    if ((held & kTitleBuildInfoButtons) == kTitleBuildInfoButtons) {
        if (buildInfoHold_ > 0) --buildInfoHold_;
    } else {
        buildInfoHold_ = kTitleBuildInfoHoldFrames;
    }
}

void GameTitleWin32::CheckSequence(Eva::EmTaskHandle* handle) {
    if (!titleSequence.Update()) return;
    titleSequenceEntered = true;
    std::printf("scene: %s: the hidden sequence was entered\n", GetName());
    std::fflush(stdout);
    // The acknowledgement is a cue of the battle's common sheet: it sounds once the demo battle
    // prepared behind the title has built its sound unit, and not before.
    Game::Battle::System::GetInstance()->PlaySystemSound(kTitleSequenceCue);
    handle->SetFunctor(nullptr);
}

void GameTitleWin32::Stop() {
    buildInfoTask_.Kill();
    if (titleSequenceEntered) {
        if (Game::ProgressData* progress = Game::GetRootProgressData()) {
            progress->SetBalanceSwitch(1);
            Game::SaveDataController::GetInstance().MarkDirty();
        }
    }
    sequenceTask_.Kill();
    titleSequence.Reset();
    titleSequence.SetStepWindow(Game::ButtonSequenceRecognizer::kStepWindow);
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
}

void GameTitleWin32::Finalize() {
    movie_.Reset();
    buildInfoText_.reset();
    for (GFx::TextManager& m : textManagers_) m.Reset();
    resource_.Unload();
}

void GameTitleWin32::Render(Eva::EmTaskHandle*) {
    Game::DrawMovie(&movie_, kTitleUiLayer);
    const uint32_t textKey = ((kTitleUiLayer + 1) & 0xFFFFF) | Game::kUiLayerKeyBase;
    textManagers_[0].Draw(textKey);
    if (buildInfoHold_ == 0) textManagers_[1].Draw(textKey);
}

void GameTitleWin32::PostUpdate(Eva::EmTaskHandle* handle) {
    // The movie hears the pads as named inputs (its prompt reacts to them).
    Game::SendUiInput(&movie_, kTitleUiInputs, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    Event::IEventController* owner = GetParentController();
    if (!waitingForStart_) {
        if (--promptLeft_ > 0) return;
        waitingForStart_ = true;
        Game::Sound::PlayGameSe(kTitlePromptSe, 1);
        return;
    }
    Pad::System* pads = Pad::System::GetInstance();
    const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : 0;
    // An accepted invitation counts as the press; otherwise the pressing device becomes player
    // 1's and the active pad.
    if (CsSys::AcceptInvitation() || AttractClaimByButton(0, kTitleStartButtons | decide) != 0) {
        if (movie_.IsValid()) movie_.InvokeNoArgs("SendDecide", nullptr);
        Game::Sound::PlayGameSe(kTitleStartSe, 0);
        // The demo prepared behind the title is not wanted any more.
        if (owner != nullptr) owner->CancelNext();
        handle->SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::PostUpdateAdvance));
        signInStep_ = 1;
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::SignIn));
        return;
    }
    if (attractLeft_ > 0) --attractLeft_;
    if (attractLeft_ > 0 || !GameDemo::GetBattle()->IsLoadSettled()) return;
    handle->SetFunctor(nullptr);
    // The prepared demo is the next scene: no new change request.
    if (owner != nullptr) owner->ExitCurrent(1, 0, 0, 1, 1);
}

void GameTitleWin32::UpdateFirst(Eva::EmTaskHandle* handle) {
    CsSys::ResetPadAssignment();
    // Saving stays off until the save files have been loaded.
    Game::SaveDataController::GetInstance().SetSaveEnabled(0);
    handle->SetFunctor(new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::UpdateIdle));
}

void GameTitleWin32::SignIn(Eva::EmTaskHandle* handle) {
    Game::SaveDataController& saveData = Game::SaveDataController::GetInstance();
    switch (signInStep_) {
        case 1:
            CsSys::RefreshSignIn(1, 0);
            signInStep_ = 2;
            return;
        case 2:
            if (CsSys::IsSignInUIClosed() == 0) return;
            if (CsSys::IsSignedIn(-1) != 0) {
                if (Pad::System* pads = Pad::System::GetInstance()) pads->LoadKeyConfig();
                signInStep_ = 4;
            } else {
                // Above everything: sign in (yes) or go on without save data (no).
                MessageBoxUtil* overlay = OverlayDialogs();
                signInDialog_ =
                    overlay != nullptr ? overlay->Open(MessageBoxFlags::YesNo, "ID_DLG_0000") : 0;
                signInStep_ = 3;
            }
            return;
        case 3: {
            MessageBoxUtil* overlay = OverlayDialogs();
            // Without a dialog service nobody can answer: the game goes on without save data.
            int32_t answer = 1;
            if (overlay != nullptr && signInDialog_ != 0) {
                answer = overlay->GetResult(signInDialog_);
                const bool there = overlay->GetRequestHandle() == signInDialog_ ||
                                   overlay->GetCurrentHandle() == signInDialog_;
                if (answer < 0 && there) return;
                // Closed from outside without a choice: as "no".
                if (answer < 0) answer = 1;
            }
            signInDialog_ = 0;
            if (answer != 0) {
                // The game goes on without save data, with saving switched off; the content
                // folders the save load would have mounted are mounted here.
                saveData.ResetData();
                Game::MountContentFolders();
                signInStep_ = 6;
            } else if (CsSys::GetSignInPad() == -1 ||
                       CsSys::IsSignedIn(CsSys::GetSignInPad()) == 0) {
                signInStep_ = 1;
            } else {
                signInStep_ = 4;
            }
            return;
        }
        case 4:
            saveData.RequestLoad(0);
            signInStep_ = 5;
            return;
        case 5:
            if (saveData.GetState() == Game::kSaveStateBusy) return;
            signInStep_ = 6;
            return;
        case 6:
            if (Game::RecordToFileController* recorder = Game::RecordToFileController::GetInstance())
                recorder->StartStorageCleanup();
            signInStep_ = 7;
            return;
        case 7:
            if (Game::RecordToFileController* recorder = Game::RecordToFileController::GetInstance();
                recorder != nullptr && recorder->IsBusy())
                return;
            signInStep_ = 8;
            return;
        case 8:
            // The options just loaded (or their defaults) take effect: pads, volumes, gamma.
            if (Game::OptionData* options = Game::GetRootOptionData()) options->ApplySettings();
            ++signInStep_;
            return;
        default:
            break;
    }
    signInStep_ = 9;
    handle->SetFunctor(nullptr);
    if (CsSys::TestSystemStatus(CsSys::kStatusInvitation) != 0) {
        if (Event::IEventController* owner = GetParentController()) {
            owner->ChangeEvent("Invitation", 0, 0, 0);
            owner->ActivateNext();
        }
    } else if (!postUpdateTask_.IsNull()) {
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::PostUpdateEndWait));
    }
    CsSys::SetInvitationAcceptable(1);
}

void GameTitleWin32::PostUpdateAdvance(Eva::EmTaskHandle*) {
    Game::AdvanceMovie(&movie_);
}

void GameTitleWin32::PostUpdateEndWait(Eva::EmTaskHandle* handle) {
    Game::AdvanceMovie(&movie_);
    MessageBoxUtil* overlay = OverlayDialogs();
    if (signInDialog_ != 0 && overlay != nullptr && overlay->IsActive(signInDialog_)) return;
    // A movie that cannot answer (none, or one without the function) is not waited for.
    GFx::Value message;
    if (movie_.IsValid() && movie_.InvokeNoArgs("GetMessage", &message) &&
        message.GetString() != "MSG_END")
        return;
    handle->SetFunctor(
        new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::PostUpdateAdvance));
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 0);
}

}  // namespace Prelk::GameEvents
