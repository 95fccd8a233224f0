// The root scene "Game": started by the boot in the application's root controller, it lives
// until the program ends. It runs every scene of the game in its child controller (the scene
// creators, the flow table, the fades and the loading scene) and owns the services the scenes
// share, updating and drawing them every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_movie.h"

// The services the scenes reach through IRootServices are declared with it.
namespace Prelk {
namespace Game {
class OptionData;
class ProgressData;
class SaveDataController;
class RootRecordSource;
class RecordToFileController;
class YoutubeUploadController;
class LoadedResource;
class FlashResource;
}  // namespace Game
namespace GameEvents {
class MessageBoxQueue;
class NetIcon;
class EditionMark;

// The loading scene: shown only when a scene takes more than 60 frames to load.
class EventIdleScene_Gfx final : public Event::IEventIdleScene {
public:
    EventIdleScene_Gfx();
    ~EventIdleScene_Gfx() override;
    // Starts loading "ui\\now_loading\\now_loading.emz".
    void LoadResource();
    Game::FlashResource* GetResource() const { return resource_.get(); }
    // Whether the loading movie has arrived, or will not (a failed load is not waited for).
    bool IsResourceSettled() const;
    // Creates the loading movie "now_loading.gfx" from the loaded resource.
    void CreateMovie();
    GFx::MovieHandle* GetMovie() { return &movie_; }
    void Start() override;
    void Stop() override {}
    void Render(int32_t arg) override;
    void Update() override;

    int32_t GetCountdown() const { return countdown_; }

private:
    GFx::MovieHandle movie_;
    dtl::shared_ptr<Game::FlashResource> resource_;
    uint8_t countdown_ = 0;
};


// The scene names and creators the root scene registers, in registration order.
struct RootSceneEntry {
    const char* name;
    Event::EventCreator creator;
};
extern const RootSceneEntry kRootScenes[29];
// The root flow table in the flow text format.
extern const char kRootFlowTable[];

class RootEvent final : public Event::EventBaseWithEC {
public:
    static Event::EventBase* Create(const char* sourceTag, int line,
                                    Event::EventCreateParam* param);
    // The current event of the application's root controller when it is "Game"; else null.
    static RootEvent* GetInstance();
    static RootEvent* Find() { return GetInstance(); }
    // Makes GetInstance look at this controller (the application's root; null: none).
    static void SetApplicationController(Event::IEventController* controller);
    // The battle system's record callback (record id, amount): the mode counts of the progress
    // data, when present.
    static void RecordBattleResult(int32_t id, int32_t amount);
    static MessageBoxUtil* GetMessageBox();

    explicit RootEvent(const Event::EventCreateParam* param);
    ~RootEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    int IsReadyToFinalize() override;
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    EventIdleScene_Gfx* GetIdleScene() const { return idleScene_.get(); }
    Game::OptionData* GetOptionData() const { return optionData_.get(); }
    MessageBoxUtil* GetDialogService() const { return dialog_.get(); }
    MessageBoxUtil* GetTopDialogService() const { return topDialog_.get(); }
    UpdateInfo::UpdateInfo* GetUpdateInfo() const { return updateInfo_.get(); }
    Game::ProgressData* GetProgressData() const { return progressData_.get(); }
    Game::UserResource* GetUserResource() const { return userResource_.get(); }
    Game::Menu::SoundPlayerManager* GetMenuSounds() const { return menuSounds_.get(); }
    Game::Menu::Character* GetMenuPortraits() const { return menuPortraits_.get(); }
    MessageBoxQueueWrapper* GetDialogQueueFrontEnd() const { return queueFrontEnd_.get(); }
    MessageBoxResource* GetDialogResource() const { return dialogResource_.get(); }
    NetIcon* GetNetIcon() const { return netIcon_.get(); }
    NavigationResource* GetNavigationResource() const { return navigation_.get(); }
    NetUtil::MatchValidator* GetMatchValidator() const { return matchValidator_.get(); }
    NetUtil::TitleStorageConf* GetTitleStorage() const { return titleStorage_.get(); }
    EditionMark* GetEditionMark() const { return editionMark_.get(); }
    Game::SaveDataController* GetSaveDataController() const { return saveData_.get(); }
    Game::RecordToFileController* GetRecordToFile() const { return recordToFile_.get(); }
    Game::YoutubeUploadController* GetVideoUpload() const { return videoUpload_.get(); }
    bool IsNavigationLoaded() const;

    // Hands the match validator the online match record kept in the progress data.
    void SyncMatchValidator();
    // Takes the validator's record (each kind's points, fighter entries, state and fighter)
    // into the progress data.
    void UpdateOnlinePoints();
    void GetBattleDisplayOptions(BattleDisplayOptions* out) const;
    // 1 when the fighter's voice plays (fighters 0 to 43), else 0.
    int32_t GetFighterVoiceFlag(int32_t fighter) const;
    // Loads the dialog movies and texts again (after a language change).
    void ReloadMessageBox();
    // Loads the button guide again with its localised texts and icons.
    void ReloadOpenAvi();

    // Records, for tests, each resource as it is created ("+name") and released ("-name").
    // The language code of the font folder ("ui\\fonts\\<code>\\"), given by the application.
    static void SetLanguageCodeSource(const char* (*source)());
    static void SetResourceTrace(std::vector<std::string>* trace);

private:
    void UpdateFirst(Eva::EmTaskHandle* handle);
    void UpdateFrame(Eva::EmTaskHandle* handle);
    void PostUpdateFirst(Eva::EmTaskHandle* handle);
    void PostUpdateFrame(Eva::EmTaskHandle* handle);
    void RenderFrame(Eva::EmTaskHandle* handle);
    void HandleSignOut();
    void ReleaseResources();
    void PollLoads();

    dtl::shared_ptr<Game::ProgressData> progressData_;
    dtl::shared_ptr<Game::UserResource> userResource_;
    dtl::shared_ptr<Game::Menu::SoundPlayerManager> menuSounds_;
    dtl::shared_ptr<MessageBoxQueueWrapper> queueFrontEnd_;
    dtl::shared_ptr<MessageBoxResource> dialogResource_;
    dtl::shared_ptr<NetIcon> netIcon_;
    dtl::shared_ptr<NavigationResource> navigation_;
    dtl::shared_ptr<NetUtil::MatchValidator> matchValidator_;
    dtl::shared_ptr<NetUtil::TitleStorageConf> titleStorage_;
    dtl::shared_ptr<Game::Menu::Character> menuPortraits_;
    dtl::shared_ptr<EditionMark> editionMark_;
    dtl::shared_ptr<Game::RootRecordSource> saveRecords_;
    dtl::shared_ptr<Game::SaveDataController> saveData_;
    dtl::shared_ptr<Game::RecordToFileController> recordToFile_;
    dtl::shared_ptr<Game::YoutubeUploadController> videoUpload_;

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    dtl::shared_ptr<EventIdleScene_Gfx> idleScene_;
    dtl::shared_ptr<Game::OptionData> optionData_;
    dtl::shared_ptr<MessageBoxUtil> dialog_;
    dtl::shared_ptr<MessageBoxQueue> dialogQueue_;
    dtl::shared_ptr<MessageBoxUtil> topDialog_;
    dtl::shared_ptr<MessageBoxQueue> topDialogQueue_;
    dtl::shared_ptr<UpdateInfo::UpdateInfo> updateInfo_;
};

}  // namespace GameEvents
}  // namespace Prelk
