// The pre-battle scene the offline flows share.
#include "scenes/offline/pre_battle_scene.h"

#include <cstdio>
#include <cstring>

#include "data/menu/menu_resources.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

// Runs the select and versus scenes of an offline flow in a child controller while one background
// movie plays behind them. Initialize registers the child scenes and starts loading the archive,
// IsInitialized is polled until the movie is made or given up, and Start adds the tasks and enters
// the first child scene. From then on OnNotify turns the child scenes' events into the
// drawBackground_ flag and into requests to the parent controller. A missing background never
// stops the flow: the given flag reports the scene as ready and RenderTask draws nothing.
struct PreBattleScene::Background {
    Game::FlashResource resource;
    GFx::MovieHandle movie;
    bool given = false;  // the archive failed: the scene runs without its background
};

// The scene table is kept by reference, so it must outlive this scene.
PreBattleScene::PreBattleScene(const Event::EventCreateParam* param, const PreBattleScenes& scenes)
    : EventBaseWithEC(param), scenes_(scenes), background_(std::make_unique<Background>()) {}

// Defaulted here because unique_ptr needs the complete Background type to delete it, and the
// header only declares that type.
PreBattleScene::~PreBattleScene() = default;

void PreBattleScene::Initialize() {
    EventBaseWithEC::Initialize();
    if (Event::IEventController* child = GetChildController()) {
        // Start and OnNotify use these same name strings, so a name changed here must change there
        // too. Optional scenes are registered only when their creator is set.
        child->RegisterCreator("CharaSelect", scenes_.charaSelect);
        if (scenes_.stageSelect != nullptr)
            child->RegisterCreator("StageSelect", scenes_.stageSelect);
        child->RegisterCreator("VersusFromChr", scenes_.versus);
        if (scenes_.prologue != nullptr) child->RegisterCreator("Prologue", scenes_.prologue);
        if (scenes_.versusFromBattle != nullptr)
            child->RegisterCreator("VersusFromBtl", scenes_.versusFromBattle);
        PrepareModeController(child, scenes_.flowTable);
    }
    // A load that cannot even start is given up at once, so IsInitialized returns 1 on its first
    // call.
    if (!background_->resource.Load(kPreBattleArchive, nullptr, nullptr, nullptr))
        background_->given = true;
}

// Returns 0 only while the archive is still loading; success and failure both end in 1.
int PreBattleScene::IsInitialized() {
    Background& b = *background_;
    if (b.movie.IsValid() || b.given) return 1;
    if (b.resource.HasFailed()) {
        std::printf("scene: %s: the background %s did not load\n", GetName(), kPreBattleArchive);
        b.given = true;
        return 1;
    }
    if (!b.resource.IsLoaded()) return 0;
    GFx::FileTableHandle files;
    b.resource.GetFileTable(&files);
    GFx::Manager::GetInstance()->CreateMovie(&b.movie, kPreBattleMovie, files, nullptr, 0);
    if (!b.movie.IsValid()) {
        std::printf("scene: %s: no movie %s\n", GetName(), kPreBattleMovie);
        b.given = true;
    }
    // The archive is let go as soon as the movie has been tried, whether or not that worked. The
    // Unload in Finalize covers a scene that ends while still loading.
    b.resource.Unload();
    return 1;
}

void PreBattleScene::Start() {
    EventBaseWithEC::Start();
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, 0, 0, scenes_.taskNames[0]);
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, 0, 0, scenes_.taskNames[1]);
        InstallStep(&renderTask_, this, &PreBattleScene::RenderTask);
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, 0, 0,
                                 scenes_.taskNames[2]);
        InstallStep(&postUpdateTask_, this, &PreBattleScene::PostUpdateTask);
    }
    if (Event::IEventController* child = GetChildController()) {
        // Both conditions are needed: a user word of 3 without a versusFromBattle creator still
        // starts on CharaSelect, since VersusFromBtl was never registered.
        const bool fromBattle = scenes_.versusFromBattle != nullptr && GetUserWord1() != 0;
        child->ChangeEvent(fromBattle ? "VersusFromBtl" : "CharaSelect", 0, 0, 0);
        child->ActivateNext();
    }
}

void PreBattleScene::RenderTask(Eva::EmTaskHandle*) {
    if (!drawBackground_ || !background_->movie.IsValid()) return;
    const uint32_t key = kSelectRenderPriority;
    Game::DrawMovieWithKey(&background_->movie, &key);
}

// Advances the movie even while drawBackground_ is false, so its animation runs on behind a
// prologue.
void PreBattleScene::PostUpdateTask(Eva::EmTaskHandle*) {
    Game::AdvanceMovie(&background_->movie);
}

void PreBattleScene::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

void PreBattleScene::Finalize() {
    EventBaseWithEC::Finalize();
    // Killed here as well as in Stop, so no task can reach the movie once it is released below.
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    background_->movie.Reset();
    background_->resource.Unload();
    if (Game::Menu::Character* portraits = MenuPortraits()) portraits->Cancel();
}

int PreBattleScene::OnNotify(int32_t code, const char* eventName, const char*, intptr_t word1,
                          intptr_t word2) {
    // A notification without an event name matches nothing, and strcmp never sees a null pointer.
    const auto named = [eventName](const char* name) {
        return eventName != nullptr && std::strcmp(eventName, name) == 0;
    };
    Event::IEventController* mode = GetParentController();
    if (code == Event::kEventNotifyStarted && named("CharaSelect")) {
        drawBackground_ = true;
        // The scenes prepared from now on load behind the select screens, without a loading
        // screen of their own.
        if (Event::IEventController* child = GetChildController()) child->ClearIdleScenes();
    } else if (code == Event::kEventNotifyStarted && named("Prologue")) {
        drawBackground_ = false;
    } else if (code == Event::kEventNotifyStarted &&
               (named("VersusFromChr") || named("VersusFromBtl"))) {
        // The battle loads while the versus screen is shown.
        if (mode != nullptr) mode->ChangeEventByFlow(GetName(), 0, 0, 0);
    } else if (code == Event::kEventNotifyStopped &&
               (named("VersusFromChr") || named("VersusFromBtl"))) {
        drawBackground_ = false;
    } else if (code == Event::kEventNotifySignal && mode != nullptr) {
        // Two zero words mean the selects were completed; any other pair, such as 0 and 1, means
        // they were left.
        if (word1 == 0 && word2 == 0) {
            mode->ExitCurrent(0, 0, 0, 1, 1);
        } else {
            // The select was left: no battle follows, and the mode ends.
            mode->CancelNext();
            mode->Signal(0, 0);
        }
    }
    return 0;
}

}  // namespace Prelk::GameEvents
