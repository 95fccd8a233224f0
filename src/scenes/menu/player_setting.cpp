// The player title and icon setting scenes (least form: the main movie and its guide).
#include "scenes/menu/player_setting.h"

#include <cstdio>

#include "scene/event_controller.h"
#include "scenes/menu/main_menu_item.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents::PlayerSetting {

namespace {

constexpr const char* kSettingMovie = "status_settings.gfx";
constexpr uint32_t kSettingPriority = 0x1000000;
constexpr uint32_t kMovieLayer = 16;
constexpr uint32_t kGuideDepth = 255;
constexpr const char* kGuideTextFolder = "ui\\common\\openavi\\localize";

}  // namespace

SettingScene::SettingScene(const Event::EventCreateParam* param, bool icons)
    : TimedExitEvent(param, kFrames), icons_(icons) {}

SettingScene::~SettingScene() {
    Finalize();
}

void SettingScene::Initialize() {
    resource_.AddLocalizedTextTable(kGuideTextFolder, "openavi.m4s");
    resource_.AddLocalizedTextTable(Game::kMainMenuLocalizeFolder, "menu_item_tu3.m4s");
    resource_.Load(kSettingArchive, nullptr, nullptr, nullptr);
    IRootServices* root = GetRootServices();
    guide_.Load(root != nullptr ? root->GetNavigationResource() : nullptr);
}

int SettingScene::IsInitialized() {
    if (movie_.IsValid()) return 1;
    if (resource_.HasFailed() || resource_.GetUtil() == nullptr) {
        // Without its movie the scene still runs its time and leaves.
        if (!failureLogged_) std::printf("scene: %s: %s did not load\n", GetName(), kSettingArchive);
        failureLogged_ = true;
        return 1;
    }
    if (!resource_.IsLoaded()) return 0;
    GFx::FileTableHandle files;
    GFx::TranslationHandle texts;
    resource_.GetFileTable(&files);
    resource_.GetTranslation(&texts);
    // The page hints show the guide's button icons: the movie loads them through the guide's
    // icon table.
    GFx::LoadOptions::Create(&loadOptions_);
    const GFx::FileTableHandle& icons = guide_.GetIconTable();
    if (icons) GFx::LoadOptions::SetFileTable(loadOptions_, &icons);
    GFx::MovieCreateParams params;
    params.translation = &texts;
    params.loadOptions = &loadOptions_;
    GFx::Manager::GetInstance()->CreateMovie(&movie_, kSettingMovie, files, &params,
                                             kNavigationLoaderSlot);
    Game::SetMovieTranslation(&movie_, &texts);
    if (!movie_.IsValid()) {
        std::printf("scene: %s: %s has no %s\n", GetName(), kSettingArchive, kSettingMovie);
        failureLogged_ = true;
    }
    return 1;
}

void SettingScene::Start() {
    TimedExitEvent::Start();
    resource_.Unload();
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddRenderTask(&renderTask_, kSettingPriority, 0, 0, "TITLE SETTING RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(
                new Eva::EmTaskFunctor<SettingScene>(this, &SettingScene::Render));
        owner->AddPostUpdateTask(&postUpdateTask_, kSettingPriority, 0, 0,
                                 "TITLE SETTING POSTUPDATE");
        if (!postUpdateTask_.IsNull())
            postUpdateTask_.SetFunctor(
                new Eva::EmTaskFunctor<SettingScene>(this, &SettingScene::PostUpdate));
    }
    if (movie_.IsValid()) movie_.Advance(0.0f);
    guide_.AddIcon(Navigation::kDecide);
    guide_.AddText("ID_NAV_0000");
    guide_.AddIcon(Navigation::kCancel);
    guide_.AddText("ID_NAV_0001");
    guide_.AddIcon(icons_ ? 3 : 2);
    guide_.AddText(icons_ ? "ID_NAV_0005" : "ID_NAV_0004");
    guide_.Apply();
    guide_.Fade(0);
    guide_.SetPageHints(&movie_, kPageHintClip);
}

void SettingScene::Stop() {
    TimedExitEvent::Stop();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

void SettingScene::Finalize() {
    guide_.Unload();
    movie_.Reset();
    resource_.Unload();
}

void SettingScene::Render(Eva::EmTaskHandle*) {
    Game::DrawMovie(&movie_, kMovieLayer);
    guide_.Render(kGuideDepth);
}

void SettingScene::PostUpdate(Eva::EmTaskHandle*) {
    Game::AdvanceMovie(&movie_);
    guide_.Update();
}

}  // namespace Prelk::GameEvents::PlayerSetting
