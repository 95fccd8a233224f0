// The root scene "Game": started by the boot in the application's root controller, it lives
// until the program ends. It runs every scene of the game in its child controller (the scene
// creators, the flow table, the fades and the loading scene) and owns the services the scenes
// share, updating and drawing them every frame.
#pragma once

#include <cstdint>

#include "engine/dtl_pointers.h"
#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk {
namespace Game {
class OptionData;
}
namespace GameEvents {
class MessageBoxUtil;
class MessageBoxQueue;
namespace UpdateInfo {
class UpdateInfo;
}

// The loading scene: shown only when a scene takes more than 60 frames to load.
class EventIdleScene_Gfx final : public Event::IEventIdleScene {
public:
    void Start() override;
    void Stop() override {}
    void Render(int32_t arg) override;
    void Update() override;

    int32_t GetCountdown() const { return countdown_; }
    bool IsShowing() const { return countdown_ == 0 && started_; }

private:
    uint8_t countdown_ = 0;
    bool started_ = false;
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
    // The battle system's result-record callback: forwards to the progress data when present.
    static void RecordBattleResult(int32_t a, int32_t b);
    static MessageBoxUtil* GetMessageBox();

    explicit RootEvent(const Event::EventCreateParam* param);
    ~RootEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    int IsReadyToFinalize() override { return 1; }
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    EventIdleScene_Gfx* GetIdleScene() const { return idleScene_.get(); }
    Game::OptionData* GetOptionData() const { return optionData_.get(); }
    MessageBoxUtil* GetDialogService() const { return dialog_.get(); }
    MessageBoxUtil* GetTopDialogService() const { return topDialog_.get(); }
    UpdateInfo::UpdateInfo* GetUpdateInfo() const { return updateInfo_.get(); }

private:
    void UpdateFirst(Eva::EmTaskHandle* handle);
    void UpdateFrame(Eva::EmTaskHandle* handle);
    void PostUpdateFirst(Eva::EmTaskHandle* handle);
    void PostUpdateFrame(Eva::EmTaskHandle* handle);
    void RenderFrame(Eva::EmTaskHandle* handle);
    void HandleSignOut();
    void ReleaseResources();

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
