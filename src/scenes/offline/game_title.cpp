// The title screen: its movie and the attract part.
#include "scenes/offline/game_title.h"

#include <cstdio>
#include <iterator>

#include "input/pad_system.h"
#include "scenes/offline/boot/game_logos.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents {

namespace {
constexpr const char* kPressStartCodes[] = {"JPN", "ENG", "FRA", "ITA", "GER", "SPA",
                                            "KOR", "RUS", "POL", "DUT", nullptr, "NOR",
                                            "DAN", "FIN", "CHI", "CZE", "SWE", "BRA"};
constexpr uint32_t kTitleUiLayer = 0;
}  // namespace

const char* TitlePressStartCode(int32_t languageIndex) {
    if (languageIndex < 0 || languageIndex >= static_cast<int32_t>(std::size(kPressStartCodes)))
        return "ENG";
    return kPressStartCodes[languageIndex];
}

GameTitleWin32::GameTitleWin32(const Event::EventCreateParam* param) : EventBase(param) {}

GameTitleWin32::~GameTitleWin32() {
    Finalize();
}

void GameTitleWin32::Initialize() {
    resource_.Load(kTitleMoviePath, nullptr, nullptr, nullptr);
}

int GameTitleWin32::IsInitialized() {
    return resource_.IsLoaded() || resource_.HasFailed() || resource_.GetUtil() == nullptr ? 1 : 0;
}

void GameTitleWin32::Start() {
    std::printf("scene: %s\n", GetName());
    std::fflush(stdout);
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
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddPostUpdateTask(&postUpdateTask_, kTitlePostUpdatePriority, 0, 0, "POSTUPDATE");
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::PostUpdate));
    owner->AddRenderTask(&renderTask_, kTitleRenderPriority, 0, 0, "RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::Render));
    // The demo battle is created now and loads while the title shows.
    owner->ChangeEventByFlow(GetName(), 1, 0, 0);
}

void GameTitleWin32::Stop() {
    postUpdateTask_.Kill();
    renderTask_.Kill();
}

void GameTitleWin32::Finalize() {
    movie_.Reset();
    resource_.Unload();
}

void GameTitleWin32::Render(Eva::EmTaskHandle*) {
    Game::DrawMovie(&movie_, kTitleUiLayer);
}

void GameTitleWin32::PostUpdate(Eva::EmTaskHandle* handle) {
    Game::AdvanceMovie(&movie_);
    Event::IEventController* owner = GetParentController();
    if (!waitingForStart_) {
        if (--promptLeft_ > 0) return;
        waitingForStart_ = true;
        return;
    }
    Pad::System* pads = Pad::System::GetInstance();
    const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : 0;
    if (AttractAnyTriggered(kTitleStartButtons | decide) != 0) {
        if (movie_.IsValid()) movie_.InvokeNoArgs("SendDecide", nullptr);
        handle->SetFunctor(nullptr);
        if (owner != nullptr) {
            owner->CancelNext();
            owner->ExitCurrent(0, 0, 0, 0, 0);
        }
        return;
    }
    if (attractLeft_ > 0) --attractLeft_;
    if (attractLeft_ > 0 || !GameDemo::GetBattle()->IsLoadSettled()) return;
    handle->SetFunctor(nullptr);
    // The prepared demo is the next scene: no new change request.
    if (owner != nullptr) owner->ExitCurrent(1, 0, 0, 1, 1);
}

}  // namespace Prelk::GameEvents
