// The main menu scene.
#include "scenes/menu/main_menu.h"

#include "scene/event_controller.h"
#include "scenes/offline/boot/root_services.h"

namespace Prelk::GameEvents {

void MainMenu::Start() {
    TimedExitEvent::Start();
    IRootServices* root = GetRootServices();
    guide_.Load(root != nullptr ? root->GetNavigationResource() : nullptr);
    guide_.AddIcon(Navigation::kDecide);
    guide_.AddText("ID_NAV_0001");
    guide_.AddIcon(Navigation::kCancel);
    guide_.AddText("ID_NAV_0002");
    guide_.Apply();
    guide_.Fade(0);
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&guideUpdateTask_, kMainMenuPriority, 0, 0, "NAVI UPDATE");
    if (!guideUpdateTask_.IsNull())
        guideUpdateTask_.SetFunctor(new Eva::EmTaskFunctor<MainMenu>(this, &MainMenu::UpdateGuide));
    owner->AddRenderTask(&guideRenderTask_, kMainMenuPriority, 0, 0, "NAVI RENDER");
    if (!guideRenderTask_.IsNull())
        guideRenderTask_.SetFunctor(new Eva::EmTaskFunctor<MainMenu>(this, &MainMenu::RenderGuide));
}

void MainMenu::Stop() {
    guide_.Fade(1);
    guideUpdateTask_.Kill();
    guideRenderTask_.Kill();
    guide_.Unload();
    TimedExitEvent::Stop();
}

void MainMenu::UpdateGuide(Eva::EmTaskHandle*) {
    guide_.Update();
}

void MainMenu::RenderGuide(Eva::EmTaskHandle*) {
    guide_.Render(kMainMenuGuideDepth);
}

}  // namespace Prelk::GameEvents
