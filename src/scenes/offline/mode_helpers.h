// What the offline mode scenes share: a step installed on a task, the fades and loading screen
// every mode's controller takes from the root scene, the menus' sound players and portraits,
// the edition options, the scene's line on the console, the way between a mode and the scenes
// of its controllers, and the hold a challenger puts on the scenes down a mode's chain.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"

namespace Prelk::Game::Menu {
class SoundPlayer;
class Character;
}  // namespace Prelk::Game::Menu

namespace Prelk::GameEvents {

// Installs the scene's member as the task's work (nothing on a null task).
template <class T>
void InstallStep(Eva::EmTaskHandle* handle, T* scene, void (T::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull()) handle->SetFunctor(new Eva::EmTaskFunctor<T>(scene, step));
}

// Loads the flow table and registers the root scene's fades and loading screen.
void PrepareModeController(Event::IEventController* controller, const char* flow);
// The menus' sound player of that index and the portraits; null without a root scene.
Game::Menu::SoundPlayer* MenuSoundPlayer(int32_t index);
Game::Menu::Character* MenuPortraits();
// Whether the previous and the latest editions are on and the edition's regulation id (all on,
// 14, without option data).
void CurrentEditionOptions(int* previousEdition, int* latestEdition, int32_t* regulation);
// "scene: <name>" on the console.
void AnnounceScene(const char* name);
// The scene that owns the controller `depth` levels up from a scene (1: the owner of the
// scene's own controller); null above the top.
Event::EventBase* SceneAbove(const Event::EventBase* scene, int depth);
// Stops (or lets go on) the tasks of the given groups in the update and post-update lists of
// every controller from `top` down through each current scene's own controller; a stop also
// holds the running fade and cancels a scene asked for but not yet committed. A challenger
// freezes what runs this way before the mode changes to the scene it leads into.
void SuspendChain(Event::IEventController* top, uint32_t groups, bool suspend);

}  // namespace Prelk::GameEvents
