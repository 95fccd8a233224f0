// The title screen's attract part.
#include "scenes/offline/game_title.h"

#include <cstdio>

#include "input/pad_system.h"
#include "scenes/offline/boot/game_logos.h"

namespace Prelk::GameEvents {

GameTitleWin32::GameTitleWin32(const Event::EventCreateParam* param) : EventBase(param) {}

void GameTitleWin32::Start() {
    std::printf("scene: %s\n", GetName());
    std::fflush(stdout);
    promptLeft_ = kTitlePromptFrames;
    attractLeft_ = kTitleAttractFrames;
    waitingForStart_ = false;
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddPostUpdateTask(&postUpdateTask_, kTitlePostUpdatePriority, 0, 0, "POSTUPDATE");
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameTitleWin32>(this, &GameTitleWin32::PostUpdate));
    // The demo battle is created now and loads while the title shows.
    owner->ChangeEventByFlow(GetName(), 1, 0, 0);
}

void GameTitleWin32::Stop() {
    postUpdateTask_.Kill();
}

void GameTitleWin32::PostUpdate(Eva::EmTaskHandle* handle) {
    Event::IEventController* owner = GetParentController();
    if (!waitingForStart_) {
        if (--promptLeft_ > 0) return;
        waitingForStart_ = true;
        return;
    }
    Pad::System* pads = Pad::System::GetInstance();
    const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : 0;
    if (AttractAnyTriggered(kTitleStartButtons | decide) != 0) {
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
