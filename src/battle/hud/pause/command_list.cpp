// The command list panel.
#include "battle/hud/pause/command_list.h"

#include <cstdio>

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/fight_request.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "sound/sound_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::Game::Pause {

namespace {

constexpr int32_t kTrialBattleKind = 5;
constexpr int32_t kEditionLogoType = 1;
constexpr int32_t kViewSound = 20;
constexpr int32_t kBackSound = 3;
constexpr uint32_t kListLayer = 3;
constexpr uint32_t kViewLayer = 4;
constexpr uint32_t kGuideLayer = 5;
constexpr uint32_t kViewGuideLayer = 6;
constexpr int32_t kGuideViewButton = 9;

std::string ArgString(const GFx::ValueArray& args) {
    return !args.empty() && args[0].GetType() == GFx::Value::kString ? args[0].GetString()
                                                                      : std::string();
}

void SetAction(GFx::MovieHandle* movie, const char* action) {
    if (movie != nullptr && movie->IsValid())
        movie->Invoke("SetAction", GFx::ValueArray{GFx::Value(action)}, nullptr);
}

Pad::ISystem* Pads() {
    return GetPadQuerySource().GetPadSystem();
}

}  // namespace

CommandList::~CommandList() {
    ResetMovies();
}

CommandListEdition CommandList::CurrentEdition() {
    CommandListEdition edition;
    if (const OptionData* options = GetRootOptionData()) {
        edition.latest = options->IsLatestEditionEnabled() != 0;
        edition.previous = options->IsPreviousEditionEnabled() != 0;
    }
    edition.trial = GetBattleHost()->GetBattleKind() == kTrialBattleKind;
    if (const ProgressData* progress = GetMenuProgressData())
        edition.trialSet = progress->GetTrialSetFlag();
    return edition;
}

std::string CommandList::CommandListFileName(int32_t fighter) {
    return Pause::CommandListFileName(fighter, CurrentEdition());
}

void CommandList::Load(int32_t fighter) {
    Unload();
    fighter_ = fighter;
    failed_ = false;
    failureReported_ = false;
    const CommandListEdition edition = CurrentEdition();
    const std::string texts = Pause::CommandListFileName(fighter, edition);
    if (texts.empty()) {
        failed_ = true;
        std::fprintf(stderr, "pause: fighter %d has no command list\n", static_cast<int>(fighter));
    } else {
        const CommandListArchives archives = ChooseCommandListArchives(edition);
        resource_.Load(archives.movie, kCommandListTextFolder, texts.c_str(), archives.images);
        icons_.LoadCommandIcons();
    }
    guide_.Load(GetMenuGuides());
    viewGuide_.Load(GetMenuGuides());
}

bool CommandList::IsReady() {
    if (failed_ || made_) return true;
    if (resource_.HasFailed()) {
        failed_ = true;
        std::fprintf(stderr, "pause: the command list of fighter %d did not load\n",
                     static_cast<int>(fighter_));
        return true;
    }
    if (!resource_.IsLoaded() || !icons_.RegisterCommandIcons()) return false;
    // A movie that does not appear is tried again the next time.
    if (!listMovie_.IsValid())
        listMovie_ = MakeResourceMovie(resource_, kCommandListMovie, kCommandListLoaderSlot,
                                       &icons_.GetLoadOptions());
    if (!viewMovie_.IsValid())
        viewMovie_ = MakeResourceMovie(resource_, kCommandViewMovie, kCommandListLoaderSlot);
    if (!keyViewMovie_.IsValid())
        keyViewMovie_ = MakeResourceMovie(resource_, kCommandKeyViewMovie, kCommandListLoaderSlot);
    if (!listMovie_.IsValid() || !viewMovie_.IsValid() || !keyViewMovie_.IsValid()) return false;
    RegisterCallbacks();
    return true;
}

void CommandList::AdoptMovies(const GFx::MovieHandle& list, const GFx::MovieHandle& view,
                              const GFx::MovieHandle& keyView) {
    ResetMovies();
    listMovie_ = list;
    viewMovie_ = view;
    keyViewMovie_ = keyView;
    failed_ = false;
    if (listMovie_.IsValid() && viewMovie_.IsValid() && keyViewMovie_.IsValid()) RegisterCallbacks();
}

void CommandList::RegisterCallbacks() {
    listMovie_.AddCallback("onCancel", [this](const GFx::ValueArray&) { return GFx::Value(OnCancel()); });
    listMovie_.AddCallback("onStart", [this](const GFx::ValueArray&) { return GFx::Value(OnStart()); });
    listMovie_.AddCallback("onEndAction", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnListEndAction(ArgString(args)));
    });
    for (GFx::MovieHandle* view : {&viewMovie_, &keyViewMovie_})
        view->AddCallback("onEndAction", [this](const GFx::ValueArray& args) {
            return GFx::Value(OnViewEndAction(ArgString(args)));
        });
    for (GFx::MovieHandle* movie : {&listMovie_, &viewMovie_, &keyViewMovie_}) movie->Advance(0.0f);
    made_ = true;
}

void CommandList::Open(int32_t player, PauseMenuObserver* observer) {
    if (failed_) {
        player_ = player;
        observer_ = observer;
        opened_ = true;
        return;
    }
    if (!listMovie_.IsValid()) return;
    player_ = player;
    observer_ = observer;
    selection_ = -1;
    listMovie_.Invoke("Start", GFx::ValueArray{GFx::Value::Number(fighter_)}, nullptr);
    SendUiSignal(&listMovie_, "BACK_IN");
    step_ = kCommandStepList;
    guide_.Clear();
    guide_.AddIcon(kGuideViewButton);
    guide_.AddText("ID_NAV_0051");
    guide_.AddIcon(GameEvents::Navigation::kCancel);
    guide_.AddText("ID_NAV_0001");
    guide_.Apply();
    guide_.Fade(0);
    viewGuide_.Clear();
    viewGuide_.AddIcon(GameEvents::Navigation::kCancel);
    viewGuide_.AddText("ID_NAV_0001");
    viewGuide_.Apply();
    ShowEditionMark(kEditionLogoType);
    opened_ = true;
}

void CommandList::SendPadSignal(const char* signal) {
    listMovie_.Invoke("SetPadSignal", GFx::ValueArray{GFx::Value(signal)}, nullptr);
}

void CommandList::SetView(bool keyboard) {
    const int32_t wanted = keyboard ? 1 : 0;
    if (wanted == keyView_ && currentView_ != nullptr) return;
    keyView_ = wanted;
    if (!viewMovie_.IsValid() || !keyViewMovie_.IsValid()) return;
    SetAction(currentView_, "FADE_OUT");
    currentView_ = keyboard ? &keyViewMovie_ : &viewMovie_;
    SetAction(currentView_, "FADE_IN");
}

void CommandList::Update(bool hasInput) {
    if (failed_) {
        // A list that cannot load goes back to the fighter-select window at once.
        if (opened_ && !failureReported_ && observer_ != nullptr) {
            failureReported_ = true;
            observer_->Notify(kNotifyOpenFighterSelect, 0);
            observer_->Notify(kNotifyCommandListClosed, 0);
        }
        return;
    }
    if (!listMovie_.IsValid()) return;
    Pad::ISystem* pads = Pads();
    if (hasInput && pads != nullptr) {
        const uint32_t pressed = pads->GetTrigger(player_);
        const uint32_t cursor = pads->GetRepeat(player_);
        const uint32_t cancel = pads->GetCancelMask();
        const bool keyboard = pads->GetDeviceKind(player_) == Pad::kPadKindKeyboard;
        if (step_ == kCommandStepList) {
            if ((pressed & cancel) != 0)
                SendPadSignal("CANCEL");
            else if ((pressed & kCommandStartButton) != 0)
                SendPadSignal("START");
            if ((cursor & Pad::Up) != 0)
                SendPadSignal("CURSOR_UP");
            else if ((cursor & Pad::Down) != 0)
                SendPadSignal("CURSOR_DOWN");
            if ((cursor & Pad::Left) != 0)
                SendPadSignal("PREV_TYPE");
            else if ((cursor & Pad::Right) != 0)
                SendPadSignal("NEXT_TYPE");
        }
        // A signal above may have left the list already (cancel, start): the view waits.
        // Each step is taken before the movie is told, so an end action it sends at once
        // finds the step it ends.
        if (step_ == kCommandStepList && (pressed & kCommandViewButton) != 0) {
            step_ = kCommandStepListToView;
            SendUiSignal(&listMovie_, "FADE_OUT");
            currentView_ = nullptr;
            SetView(keyboard);
            guide_.Fade(1);
            viewGuide_.Fade(0);
            Sound::PlayGameSe(kViewSound, 0);
        } else if (step_ == kCommandStepView) {
            // The view follows the device in the player's hand.
            SetView(keyboard);
            if ((pressed & cancel) != 0) {
                step_ = kCommandStepViewToList;
                SendUiSignal(&listMovie_, "FADE_IN");
                SetAction(currentView_, "FADE_OUT");
                guide_.Fade(0);
                viewGuide_.Fade(1);
                Sound::PlayGameSe(kBackSound, 0);
                currentView_ = nullptr;
            } else if ((pressed & kCommandStartButton) != 0 && currentView_ != nullptr) {
                step_ = kCommandStepLeaving;
                selection_ = 0;
                SetAction(currentView_, "FADE_OUT");
                viewGuide_.Fade(1);
                Sound::PlayGameSe(kBackSound, 0);
                FadeOutEditionMark();
                currentView_ = nullptr;
            }
        }
    }
    for (GFx::MovieHandle* movie : {&listMovie_, &viewMovie_, &keyViewMovie_}) AdvanceMovie(movie);
    guide_.Update();
    viewGuide_.Update();
}

void CommandList::Draw() {
    DrawMovie(&listMovie_, kListLayer);
    DrawMovie(&viewMovie_, kViewLayer);
    DrawMovie(&keyViewMovie_, kViewLayer);
    guide_.Render(kGuideLayer);
    viewGuide_.Render(kViewGuideLayer);
}

void CommandList::CancelLogo() {
    CancelEditionMark();
}

void CommandList::ResetMovies() {
    // The callbacks hold this object: they go with the movies.
    for (GFx::MovieHandle* movie : {&listMovie_, &viewMovie_, &keyViewMovie_}) {
        if (movie->IsValid()) movie->RemoveCallback(nullptr);
        movie->Reset();
    }
    currentView_ = nullptr;
    made_ = false;
}

void CommandList::Unload() {
    CancelLogo();
    ResetMovies();
    resource_.Unload();
    icons_.Release();
    guide_.Unload();
    viewGuide_.Unload();
    opened_ = false;
}

void CommandList::Report() {
    if (observer_ == nullptr) return;
    if (selection_ != -1) observer_->Notify(selection_, 0);
    observer_->Notify(kNotifyCommandListClosed, 0);
}

void CommandList::LeaveList() {
    step_ = kCommandStepLeaving;
    SendUiSignal(&listMovie_, "BACK_OUT");
    guide_.Fade(1);
    Sound::PlayGameSe(kBackSound, 0);
    FadeOutEditionMark();
}

const char* CommandList::OnCancel() {
    // The fighter-select window opens again at once; it takes the input once the list is gone.
    if (observer_ != nullptr) observer_->Notify(kNotifyOpenFighterSelect, 0);
    LeaveList();
    return "cancel";
}

const char* CommandList::OnStart() {
    selection_ = 0;
    FightRequestPause = kFightRequestResume;
    LeaveList();
    return "start";
}

const char* CommandList::OnListEndAction(const std::string& action) {
    if (step_ == kCommandStepListToView)
        step_ = kCommandStepView;
    else if (step_ == kCommandStepLeaving && action == "back_out")
        Report();
    return "end_action";
}

const char* CommandList::OnViewEndAction(const std::string& action) {
    if (step_ == kCommandStepViewToList) {
        step_ = kCommandStepList;
    } else if (step_ == kCommandStepLeaving && action == "fade_out") {
        Report();
        FightRequestPause = kFightRequestResume;
    }
    return "end_action";
}

}  // namespace Prelk::Game::Pause
