// The menus' questions, answered from the battle system and the root scene.
#include "app/game_menu_hooks.h"

#include "app/root_event.h"
#include "battle/resource/hud_resource.h"
#include "battle/resource/resource_manager.h"
#include "battle/sound/sound_loader.h"
#include "battle/system/battle_system.h"
#include "ui/message_box_util.h"
#include "ui/update_info.h"

namespace Prelk {

namespace {

// Portraits are read like every other picture of the menus: ahead of the rest.
constexpr uint32_t kPortraitFileFlags = 0xC000;

// The battle's frame step is 16.16 fixed point.
float FrameStep() {
    return static_cast<float>(Game::Battle::System::GetInstance()->GetFrameStep()) / 65536.0f;
}

// The common sheet: the question also steps its load, as every poll of the loader does.
int32_t BattleCueSheet() {
    Game::Battle::Sound::Loader* loader = Game::Battle::Sound::Loader::GetInstance();
    if (loader->GetCueSheetId(0, 0) < 0) return -1;
    return loader->GetCueSheetHandle(0, 0);
}

// A portrait's texture list from the battle resource manager, shared through its texture cache;
// the menus own this view of it and deleting the view hands the resource back to the manager.
class PortraitTexture final : public Game::Sprite::ITextureResource {
public:
    explicit PortraitTexture(const char* path)
        : resource_(Game::Battle::Hud::TextureResource::Create(path, kPortraitFileFlags)) {
        Game::Battle::ResourceManager::GetInstance()->Add(resource_);
    }
    ~PortraitTexture() override { resource_->Release(); }
    PortraitTexture(const PortraitTexture&) = delete;
    PortraitTexture& operator=(const PortraitTexture&) = delete;

    Eva::EmTextureList* GetTextureList() const override { return resource_->GetTextureList(); }
    Eva::EmTextureList* GetTextures() const override { return resource_->GetTextures(); }
    bool IsReady() const override { return resource_->IsReady(); }
    bool IsError() const override { return resource_->IsError(); }

private:
    Game::Battle::Hud::TextureResource* resource_;
};

Game::Sprite::ITextureResource* CreatePortraitTexture(const char* path) {
    return new PortraitTexture(path);
}

// The battle behind a versus screen is ready once it has loaded (or runs already). Only a battle
// being set up or loading is waited for: a load that failed, and a battle that was never set up,
// have nothing left to load, and their screen must still end (the battle scene then reports the
// failure and leaves).
bool IsBattleLoaded() {
    const Game::Battle::System* battle = Game::Battle::System::GetInstance();
    const int32_t state = battle->GetLifeCycleState();
    const bool loading =
        state == Game::Battle::kSystemSetUp || state == Game::Battle::kSystemLoading;
    return !loading || battle->IsLoadFailed();
}

// The root scene's dialog service holds a window that waits for an answer. (The overlay's own
// dialog service is not built; the root scene's is the only one.)
bool IsDialogWaitingInput() {
    const GameEvents::MessageBoxUtil* box = GameEvents::RootEvent::GetMessageBox();
    return box != nullptr && box->IsWaitingInput(0);
}

// The update information's window is closed (or there is no root scene to show one).
bool IsUpdateInfoIdle() {
    const GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    const GameEvents::UpdateInfo::UpdateInfo* info =
        root != nullptr ? root->GetUpdateInfo() : nullptr;
    return info == nullptr || info->GetWindowState() == 0;
}

GameEvents::MessageBoxUtil* RootDialogs() {
    return GameEvents::RootEvent::GetMessageBox();
}

void CloseUpdateInfo() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (GameEvents::UpdateInfo::UpdateInfo* info = root != nullptr ? root->GetUpdateInfo() : nullptr)
        info->RequestClose();
}

}  // namespace

Game::Menu::MenuHooks GameMenuHooks() {
    Game::Menu::MenuHooks hooks;
    hooks.getFrameStep = &FrameStep;
    hooks.getBattleCueSheetId = &BattleCueSheet;
    hooks.createPortraitTexture = &CreatePortraitTexture;
    hooks.isBattleLoaded = &IsBattleLoaded;
    hooks.isDialogWaitingInput = &IsDialogWaitingInput;
    hooks.isUpdateInfoIdle = &IsUpdateInfoIdle;
    hooks.getRootDialogs = &RootDialogs;
    hooks.closeUpdateInfo = &CloseUpdateInfo;
    // No online match runs in this build yet: online play keeps the neutral answer (off).
    return hooks;
}

}  // namespace Prelk
