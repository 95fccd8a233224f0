// Flash UI manager state.
#include "ui/gfx_manager.h"

namespace Prelk::GFx {

Manager* Manager::GetInstance() {
    static Manager instance;
    return &instance;
}

void Manager::CreateUiSystem(const UiSystemParams&, Afx::CommandArena*) {
    uiSystem_ = true;
}

void Manager::HandleKeyEvent(uint32_t message, uintptr_t wParam) {
    keyEvents_.push_back(KeyEvent{message, wParam});
}

void Manager::RegisterCallback(const char* name, Callback callback) {
    if (name == nullptr) return;
    callbacks_.emplace_back(name, std::move(callback));
}

bool Manager::HasCallback(const std::string& name) const {
    for (const auto& c : callbacks_) {
        if (c.first == name) return true;
    }
    return false;
}

void Manager::Finalize() {
    uiSystem_ = false;
    callbacks_.clear();
    keyEvents_.clear();
}

}  // namespace Prelk::GFx
