// The mode scenes' shared helpers.
#include "scenes/offline/mode_helpers.h"

#include <cstdio>

#include "data/menu/menu_resources.h"
#include "data/records/option_data.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"

namespace Prelk::GameEvents {
namespace {

// The regulation id of the latest edition, used without option data.
constexpr int32_t kLatestRegulation = 14;

}  // namespace

// Both controllers a mode makes use the root scene's fades and loading screen.
void PrepareModeController(Event::IEventController* controller, const char* flow) {
    if (controller == nullptr) return;
    // The flow is loaded before the root scene is looked up, so a controller made without one
    // still gets its rows.
    if (Event::IEventFlow* table = controller->GetEventFlow()) table->Load(flow);
    IRootServices* root = GetRootServices();
    if (root == nullptr) return;
    // Each fade keeps the name it has in the root scene; one the root lacks is skipped and the
    // others are still registered.
    for (const char* name : {"NOP", "BLACK", "WHITE"})
        if (Event::ITransition* fade = root->GetTransition(name))
            controller->RegisterTransition(name, fade);
    if (Event::IEventIdleScene* idle = root->GetIdleScene()) controller->SetIdleScene(0, idle);
}

Game::Menu::SoundPlayer* MenuSoundPlayer(int32_t index) {
    IRootServices* root = GetRootServices();
    Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr;
    return sounds != nullptr ? sounds->GetPlayer(index) : nullptr;
}

Game::Menu::Character* MenuPortraits() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetMenuPortraits() : nullptr;
}

void CurrentEditionOptions(int* previousEdition, int* latestEdition, int32_t* regulation) {
    *previousEdition = 1;
    *latestEdition = 1;
    *regulation = kLatestRegulation;
    // The outputs already hold 1, 1 and 14 here, so a caller reads set values whether or not there
    // is option data.
    if (const Game::OptionData* options = Game::GetRootOptionData()) {
        *previousEdition = options->IsPreviousEditionEnabled();
        *latestEdition = options->IsLatestEditionEnabled();
        *regulation = options->GetEditionRegulationId();
    }
}

void AnnounceScene(const char* name) {
    Event::AnnounceSceneStart(name);
}

Event::EventBase* SceneAbove(const Event::EventBase* scene, int depth) {
    const Event::EventBase* event = scene;
    // Each turn goes from a scene to its controller and on to that controller's owner. Depth 0
    // gives back the scene itself, depth 2 the owner's owner; a missing controller or owner ends
    // the walk with null.
    for (int i = 0; i < depth && event != nullptr; ++i) {
        Event::IEventController* controller = event->GetParentController();
        event = controller != nullptr ? controller->GetOwner() : nullptr;
    }
    return const_cast<Event::EventBase*>(event);
}

void SuspendChain(Event::IEventController* top, uint32_t groups, bool suspend) {
    Event::IEventController* controller = top;
    // Scenes nest a few levels at most; the bound keeps a cycle from hanging the frame.
    for (int32_t depth = 0; controller != nullptr && depth < 8; ++depth) {
        // A controller may lack either list, so each is tested on its own.
        for (Eva::IEmTaskList* list :
             {controller->GetUpdateTaskList(), controller->GetPostUpdateTaskList()}) {
            if (list == nullptr) continue;
            if (suspend)
                list->PauseTasks(groups, 0, Eva::kEmTaskFilterAllFlags, 0);
            else
                list->ResumeTasks(groups, 0, Eva::kEmTaskFilterAllFlags, 0);
        }
        // Resuming only lets the tasks go on: a scene cancelled here has to be asked for again.
        if (suspend) {
            controller->HoldTransition();
            controller->CancelNext();
        }
        // The way down leads through the current scene; one without its own controller ends the
        // chain. Depths 0 to 7 are reached.
        Event::EventBase* running = controller->GetCurrentEvent();
        controller = running != nullptr ? running->GetChildController() : nullptr;
    }
}

}  // namespace Prelk::GameEvents
