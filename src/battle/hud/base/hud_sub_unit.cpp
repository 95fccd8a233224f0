// The HUD sub-unit pattern.
#include "battle/hud/base/hud_sub_unit.h"

#include "battle/base/system_link.h"
#include "battle/hud/base/hud_messages.h"

namespace Prelk::Game::Battle::Hud {
namespace {

// Leaves `out` untouched when there is no system or no such list, so callers learn the outcome
// from the handle's IsNull.
void AddTask(int32_t list, uint32_t priority, uint32_t flags, const char* name,
             Eva::EmTaskHandle* out, SubUnit* unit, void (SubUnit::*method)(Eva::EmTaskHandle*)) {
    ISystem* system = ISystem::GetInstance();
    Eva::EmTaskList* tasks = system != nullptr ? system->GetTaskList(list) : nullptr;
    if (tasks == nullptr) return;
    tasks->AddTask(out, priority, kHudTaskGroup, flags);
    // A handle still null here means no task was made, so there is nothing to name or bind.
    if (out->IsNull()) return;
    out->SetName(name);
    out->SetFunctor(new Eva::EmTaskFunctor<SubUnit>(unit, method));
}

}  // namespace

SubUnit::~SubUnit() {
    // A sub-unit deleted with live tasks must not leave them calling into freed memory.
    if (!updateTask_.IsNull()) updateTask_.Kill();
    if (!renderTask_.IsNull()) renderTask_.Kill();
}

void SubUnit::Receive(const Message& message) {
    if (view_ == nullptr) return;
    if (message.GetKind() == kMessageHud) {
        const auto& hud = static_cast<const HudMessage&>(message);
        if (hud.GetHudKind() == kHudDisplay) {
            const DisplayFields d = DecodeDisplay(static_cast<const DisplayMessage&>(hud));
            // A target can address several sub-units: 0x05 reaches the cockpit (0x01) and the
            // notices (0x04). All 32 layer bits of the chosen mask change together.
            if ((d.target & traits_.displayBit) != 0)
                view_->GetDisplayMasks().Set(d.mask, d.visible, 0xFFFFFFFFu);
            // Display messages for other sub-units end here too, so OnMessage never sees one.
            return;
        }
    }
    OnMessage(message);
}

void SubUnit::BindResources(const BattleSetup& setup) {
    // A repeated bind keeps the existing view; after a null result, the next call tries again.
    if (view_ != nullptr) return;
    view_ = MakeView(setup);
}

void SubUnit::RegisterTasks() {
    if (view_ == nullptr) return;
    AddTask(0, traits_.updatePriority, traits_.updateFlags, traits_.taskName, &updateTask_, this,
            &SubUnit::OnUpdate);
    AddTask(1, traits_.renderPriority, kHudTaskFlags, traits_.taskName, &renderTask_, this,
            &SubUnit::OnRender);
    if (StartsWithTasks()) view_->StartView();
    OnTasksRegistered();
}

// Stops the view but keeps it; only Terminate releases it. Null handles are skipped, so this also
// works when no tasks were registered.
void SubUnit::UnregisterTasks() {
    if (view_ != nullptr) view_->StopView();
    if (!updateTask_.IsNull()) updateTask_.Kill();
    if (!renderTask_.IsNull()) renderTask_.Kill();
}

void SubUnit::Terminate() {
    view_.reset();
}

void SubUnit::OnUpdate(Eva::EmTaskHandle*) {
    // A task that outlives Terminate finds no view and does nothing.
    if (view_ != nullptr) UpdateDisplay();
}

void SubUnit::OnRender(Eva::EmTaskHandle*) {
    if (view_ != nullptr) RenderDisplay();
}

}  // namespace Prelk::Game::Battle::Hud
